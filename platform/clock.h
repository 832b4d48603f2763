// Time from the screen's backend (the scripted backend's clock is virtual),
// and the machine's own steady clock for work that runs without a window.
#pragma once
#include <cstdint>

double timerSeconds();
// Seconds since a fixed start, as a real number.
void sleepMilliseconds(int32_t ms);
// Presents a dirty frame, then sleeps ms milliseconds.

int64_t steadyMicroseconds();
// Microseconds on the machine's steady clock since a fixed start, whatever
// the screen's backend: only differences mean anything. Never goes back.
