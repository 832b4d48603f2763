// Input from the screen's backend. Each poll first presents a dirty frame.
#pragma once
#include <cstdint>
#include <string>

constexpr uint8_t kExtendedKey = 255;  // first byte of a special key
// Second byte of the special keys.
constexpr uint8_t kKeyUp = 72, kKeyDown = 80, kKeyLeft = 75, kKeyRight = 77, kKeyHome = 71,
                  kKeyEnd = 79, kKeyPageUp = 73, kKeyPageDown = 81, kKeyInsert = 82,
                  kKeyDelete = 83, kKeyF1 = 59, kKeyF10 = 68, kKeyShiftTab = 15,
                  kKeyClose = 107;
constexpr uint8_t kKeySelectAll = 1;  // Ctrl+A
constexpr uint8_t kKeyEnter = 13, kKeyBackspace = 8, kKeyTab = 9, kKeyEscape = 27;

constexpr int32_t kLeftButton = 1, kRightButton = 2, kMiddleButton = 4;

void pollPointer(int32_t& x, int32_t& y, int32_t& buttons);
// Pointer position (negative outside the window) and button bits.
// With no screen open: -1, -1, 0.
// A button already down when the pointer comes (back) into the window reads
// as up until it has been released: only a press that starts inside counts.

void holdBackButtons();
// The buttons down at the last pointer poll read as up until they are
// released. A modal pass (message box, file dialog) starts with it, so the
// press that opened it (the second press of a double click) does not turn
// into a press inside it whose release would answer it.

void pollWheel(int32_t& across, int32_t& down);
// Wheel notches reached by the pointer polls so far, each handed out once:
// across > 0 to the right, down > 0 towards the end (the wheel turned
// towards the user). A wheel turn ends a pointer poll, so the position just
// read is where it turned; Shift turns a vertical notch into one across.
// With no screen open: 0, 0.

std::string pollKey();
// One key per call: "", one byte, or 255 + code. Typed text arrives as the
// code page 437 byte of each character, "?" for a character code page 437
// lacks (lastKeyTyped has the character itself). The keypad gives the main
// block's codes with NumLock off; Shift+Tab is 255 15; Ctrl+A is byte 1.

std::string lastKeyTyped();
// The character the key of the last pollKey was typed as, UTF-8; "" for a
// special key, a control byte or no key. File names typed with letters code
// page 437 lacks are kept from this.

bool waitForInput(int32_t maxMs);
// Presents a dirty frame, then blocks until input may have arrived or maxMs
// have passed, whichever comes first; true on input (the next poll may still
// find none). Without a screen it sleeps maxMs and returns false.

void waitForKey();
// Waits until a key has been registered (one pressed earlier included); the
// key is consumed. Blocks between inputs as waitForInput does, so a program
// waiting for its key costs nothing; pointer and wheel input meanwhile is
// dropped.
