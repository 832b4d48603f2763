// Shared by the tests of hostile font files: each test in a new folder of
// its own (the working directory is its subfolder "work") with a small
// headless screen to draw on, and a small saved font to spoil.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "platform/backend_script.h"
#include "platform/screen.h"
#include "tests/fontlib/fontlib_fixture.h"
#include "tests/support/temp_folder.h"

// Every entry below dir, as relative paths, sorted.
inline std::vector<std::string> tree(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        names.push_back(std::filesystem::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.made());
        std::filesystem::create_directory(dir_);
        std::filesystem::current_path(dir_);
        ASSERT_TRUE(openScreen(64, 40, &backend_));
        initFont(font_);
    }
    void TearDown() override {
        destroyFont(font_);
        closeScreen();
    }

    // A 4 x 4 style-1 font of codes 65..66 saved as B/B.*, every sheet pixel
    // full ink, so any stray read of the sheet shows on the screen.
    void saveSmallFont(const std::string& b, uint32_t colour = 0xFF000000u) {
        BitmapFont f;
        initFont(f);
        giveSheet(f, 4, 4, colour);
        f.style = LibraryOptimized;
        f.firstChar = 65;
        f.lastChar = 66;
        f.glyphs[65] = {0, 2, 2, 4, 0, 0};
        f.glyphs[66] = {2, 2, 2, 4, 0, 0};
        std::string name = b + ".bmp";
        ASSERT_TRUE(saveFont(f, name));
        destroyFont(f);
    }

    TempFolder folder_{"hostile", true};
    const std::filesystem::path top_ = folder_.path(), dir_ = top_ / "work";
    ScriptBackend backend_;
    BitmapFont font_;
};

inline std::string fileBytes(const std::string& path) { return readBytes(path); }
