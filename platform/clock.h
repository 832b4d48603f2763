// Time from the screen's backend (the scripted backend's clock is virtual).
#pragma once
#include <cstdint>

// Seconds since a fixed start, as a real number.
double timerSeconds();
// Presents a dirty frame, then sleeps ms milliseconds.
void sleepMilliseconds(int32_t ms);
