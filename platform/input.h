// Input from the screen's backend. Each poll first presents a dirty frame.
#pragma once
#include <cstdint>
#include <string>

constexpr uint8_t kExtendedKey = 255;  // first byte of a special key
// Second byte of the special keys.
constexpr uint8_t kKeyUp = 72, kKeyDown = 80, kKeyLeft = 75, kKeyRight = 77, kKeyHome = 71,
                  kKeyEnd = 79, kKeyPageUp = 73, kKeyPageDown = 81, kKeyInsert = 82,
                  kKeyDelete = 83, kKeyF1 = 59, kKeyF10 = 68, kKeyClose = 107;
constexpr uint8_t kKeyEnter = 13, kKeyBackspace = 8, kKeyTab = 9, kKeyEscape = 27;

constexpr int32_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

// Pointer position (negative outside the window) and button bits.
// With no screen open: -1, -1, 0.
void pollPointer(int32_t& x, int32_t& y, int32_t& buttons);

// One key per call: "", one byte (printable text as Latin-1), or 255 + code.
std::string pollKey();

// Presents a dirty frame, then blocks until input may have arrived or maxMs
// have passed, whichever comes first; true on input (the next poll may still
// find none). Without a screen it sleeps maxMs and returns false.
bool waitForInput(int32_t maxMs);

// Waits until a key has been registered (one pressed earlier included),
// checking every 50 ms; the key is consumed.
void waitForKey();
