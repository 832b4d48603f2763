// The one screen of the process: an Image shown in the window of a backend,
// with a text grid, current colours and a nesting lock.
#pragma once
#include <cstdint>
#include <string>
#include "platform/backend.h"
#include "platform/image.h"

bool openScreen(int32_t width, int32_t height, Backend* backend, const std::string& title = "");
// Opens the screen of width x height pixels on backend (not owned; it must
// outlive the screen). The text grid starts at width/8 x height/8 (8 x 8 cells),
// colours white (0xFFFFFF) on black, the screen cleared to 0. False when the
// backend cannot open or memory runs out; a second open closes the first.

void closeScreen();
// Presents any pending frame, closes the window, frees the screen image.

Image* screen();
// The screen image, or null when no screen is open.

void setTextGrid(int32_t columns, int32_t rows);
int32_t textGridColumns();
int32_t textGridRows();
int32_t builtinCellHeight();
// The text grid: columns x rows. The built-in font's cell height follows from
// r = screen height / rows: 16 when r >= 16, 14 when r is 14 or 15, else 8.

void setColours(uint32_t foreground, uint32_t background);
uint32_t foregroundColour();
uint32_t backgroundColour();

void clearScreen();
// Fills the whole screen with the background colour.

void lockScreen();
void unlockScreen();
// Nesting lock. The outermost unlock marks the frame dirty; a dirty frame is
// presented at most about once per 8 ms, and always before the program
// sleeps, waits or polls input.

void flushScreen();
// Presents the frame now if it is dirty.
