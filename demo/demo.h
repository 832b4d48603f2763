// bitmapfont-demo: one straight sequence that draws a sample sentence three
// ways with fonts written by bitmapfont-maker, then waits for a key.
#pragma once
#include <cstdint>
#include <string>

#include "platform/backend.h"

// The fonts, relative to the current directory, and what is drawn with them.
constexpr const char* kDemoBlendingFont = "Leipzig Fraktur Heavy/Leipzig Fraktur Heavy.bmp";
constexpr const char* kDemoLibraryFont = "LFH_DrawStringOpti/LFH_DrawStringOpti.bmp";
constexpr const char* kDemoSampleText =
    "Franz jagt im komplett verwahrlosten Taxi quer durch Bayern 0123456789";
constexpr int32_t kDemoWidth = 800, kDemoHeight = 200;

// Where each sample goes and in which colours.
constexpr int32_t kDemoTextX = 5;
constexpr int32_t kDemoSample1Y = 10, kDemoSample2Y = 50, kDemoSample3Y = 90;
constexpr uint32_t kDemoSample1Pen = 0xFFFF00;
constexpr uint32_t kDemoSample2Pen = 0xCC0044, kDemoSample2Box = 0x00FFD0;

// The background pattern: pixel (x, y) holds the colour x XOR y.
inline uint32_t demoPatternColour(int32_t x, int32_t y) { return static_cast<uint32_t>(x ^ y); }

// Runs the whole demo on backend (not owned; it must outlive the call):
// opens the 800 x 200 screen, draws the XOR pattern and the three samples,
// waits for a key (one pressed while drawing counts) and closes the screen.
// Missing fonts are not reported: samples 1 and 2 then show nothing and
// sample 3 falls back to the built-in font. Answers the exit status: 0, or
// 1 when the window could not be opened.
int32_t runDemo(Backend* backend, const std::string& title = "bitmapfont-demo");
