// Shared by the font library tests: a fresh working directory per test and
// small helpers for fonts and files.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fontlib/bitmap_font.h"
#include "platform/image.h"
#include "tests/support/temp_folder.h"

// Each test runs in its own new directory under the system temp folder and
// leaves nothing behind.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.made()); }
    TempFolder folder_{"fontlib", true};
};

// Gives the font a sheet of width x height filled with fill, with the
// geometry fields taken from imageInfo as the maker and loadFont do.
inline void giveSheet(BitmapFont& font, int32_t width, int32_t height, uint32_t fill) {
    ASSERT_TRUE(createSheet(font, width, height, fill));
    int64_t size = 0;
    imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
              font.sheetPixels, size);
}

inline uint32_t& sheetAt(BitmapFont& font, int32_t x, int32_t y) { return *pixelAddress(font.sheet, x, y); }
