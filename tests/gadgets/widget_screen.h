// Test support for the widget tests: a 600 x 560 scripted screen with the
// maker's theme (16-pixel cells, contrast 128, veil alpha 191), a Gui, a
// script runner and exact checks of built-in-font text on the screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gadgets/event_pass.h"
#include "gadgets/gui.h"
#include "gadgets/theme.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "tests/support/gadget_loop.h"

class WidgetScreen : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_unique<ScriptBackend>();
        ASSERT_TRUE(openScreen(600, 560, backend.get()));
        setTextGrid(75, 35);
        contrast = 128;
        themeLocked = 0;
        disabledAlpha = 191;
        initTheme(1);
        ASSERT_EQ(cellHeight, 16);
        gui = createGui();
        ASSERT_NE(gui, nullptr);
    }
    void TearDown() override {
        destroyGui(gui);
        gui = nullptr;
        closeScreen();
        backend.reset();
    }
    // A new screen, script and Gui, for one row of a table of scripted cases.
    void fresh() {
        TearDown();
        SetUp();
    }

    // The maker's main loop until the script has run dry and sent the close
    // button; answers every gadget that fired.
    std::vector<Gadget*> runScript() { return runMainLoop(gui); }

    // Every screen pixel, row after row: compare two to see the screen put back.
    std::vector<uint32_t> snapshot() {
        const Image* s = screen();
        std::vector<uint32_t> all;
        for (int32_t y = 0; y < s->height; ++y)
            for (int32_t x = 0; x < s->width; ++x) all.push_back(getPixel(s, x, y));
        return all;
    }

    std::unique_ptr<ScriptBackend> backend;
    Gui* gui = nullptr;
};

// The pixel the window shows at (x, y), RGB only.
inline uint32_t rgb(int32_t x, int32_t y) { return getPixel(screen(), x, y) & 0xFFFFFFu; }

// Every glyph pixel of text drawn at (x, y) shows colour; with
// exclusive, no other pixel of the text's cells does, so a text one
// pixel off fails.
inline ::testing::AssertionResult textAt(int32_t x, int32_t y, const std::string& text,
                                         uint32_t colour, bool exclusive = true) {
    colour &= 0xFFFFFFu;
    int wrong = 0;
    std::string first;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = builtinGlyph(cellHeight, static_cast<uint8_t>(text[i]));
        if (!rows) return ::testing::AssertionFailure() << "no built-in glyphs";
        for (int32_t r = 0; r < cellHeight; ++r)
            for (int32_t b = 0; b < 8; ++b) {
                const int32_t px = x + 8 * static_cast<int32_t>(i) + b, py = y + r;
                const bool ink = (rows[r] >> (7 - b)) & 1;
                const bool shows = rgb(px, py) == colour;
                if (ink != shows && (ink || exclusive)) {
                    if (wrong++ == 0)
                        first = "(" + std::to_string(px) + ", " + std::to_string(py) + ")";
                }
            }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " pixels of \"" << text << "\" wrong, first at " << first;
}
