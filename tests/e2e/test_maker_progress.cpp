// Progress of long work in the info line. The scripted clock moves only when
// the program sleeps, and nothing sleeps during a render; the backend here
// lets it move on by a fixed step at every reading while the work runs, so
// that the work takes a known virtual time. Every frame presented meanwhile
// is checked for what the info line shows.
#include <cstdio>
#include <string>
#include <vector>

#include "gadgets/text_field.h"
#include "gadgets/theme.h"
#include "maker/progress_line.h"
#include "tests/e2e/maker_script.h"

using namespace maker_script;

namespace {

constexpr double kTick = 0.004;  // virtual seconds per clock reading while the work runs

// The info field's text origin; the field is greyed, so its text is checked
// by shape: every glyph pixel in one colour, every other pixel of the cells
// in another.
constexpr int32_t kInfoTextX = 23, kInfoTextY = 323;

bool infoTextShows(const std::string& text) {
    uint32_t ink = 0, paper = 0;
    bool inkSeen = false, paperSeen = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t* rows = builtinGlyph(16, static_cast<uint8_t>(text[i]));
        for (int32_t r = 0; r < 16; ++r)
            for (int32_t k = 0; k < 8; ++k) {
                const uint32_t c = rgb(kInfoTextX + 8 * static_cast<int32_t>(i) + k, kInfoTextY + r);
                const bool glyph = (rows[r] & (0x80 >> k)) != 0;
                uint32_t& want = glyph ? ink : paper;
                bool& seen = glyph ? inkSeen : paperSeen;
                if (!seen) {
                    want = c;
                    seen = true;
                } else if (c != want) {
                    return false;
                }
            }
    }
    return inkSeen && paperSeen && ink != paper;
}

struct Shown {
    double at;  // virtual seconds
    std::string text;
    bool onScreen;
};

class TickingBackend : public ScriptBackend {
public:
    bool ticking = false;
    double extra = 0;
    std::vector<Shown> frames;  // presented while ticking

    double virtualNow() { return ScriptBackend::seconds() + extra; }
    double seconds() override {
        if (ticking) extra += kTick;
        return virtualNow();
    }
    void present(const Image& frame) override {
        ScriptBackend::present(frame);
        if (!ticking) return;
        const std::string text = textFieldGetText(win().infoField);
        frames.push_back({virtualNow(), text, infoTextShows(text)});
    }
};

// Frames whose info line starts with label.
std::vector<Shown> showing(const std::vector<Shown>& frames, const std::string& label) {
    std::vector<Shown> out;
    for (const Shown& f : frames)
        if (f.text.rfind(label, 0) == 0) out.push_back(f);
    return out;
}

TEST(MakerProgress, LongRenderShowsCodesDoneAtMostEveryTenthOfASecond) {
    RenderSettings all;
    all.firstChar = 0;
    all.lastChar = 255;
    Reference ref{all};
    TickingBackend b;
    b.gap(2);
    openFont(b);
    // A short render first: the clock stands still, nothing is shown.
    clickAt(b, Render);
    double started = 0;
    b.wait(20).call([&] {
        EXPECT_TRUE(b.frames.empty());
        EXPECT_EQ(textFieldGetText(win().infoField), win().infoLine);
    });
    setField(b, RangeFrom, "0");
    setField(b, RangeTo, "255");
    // 256 codes, one clock reading each: about a second of virtual time.
    b.move(Render.x, Render.y).press().release().call([&] {
        b.ticking = true;
        started = b.virtualNow();
    });
    b.wait(20).call([&] {
        b.ticking = false;
        const std::vector<Shown> shown = showing(b.frames, "Rendering ");
        ASSERT_GE(shown.size(), 3u);
        int32_t lastDone = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(shown[i].text);
            int32_t done = -1, total = -1;
            char rest = 0;
            ASSERT_EQ(std::sscanf(shown[i].text.c_str(), "Rendering %d/%d%c", &done, &total, &rest), 2);
            EXPECT_EQ(total, 256);
            EXPECT_GT(done, lastDone);
            EXPECT_LE(done, 256);
            lastDone = done;
            EXPECT_TRUE(shown[i].onScreen);
            if (i == 0) EXPECT_GE(shown[i].at - started, 0.5);
            else EXPECT_GE(shown[i].at - shown[i - 1].at, 0.1 - 1e-9);
        }
        // Afterwards the line reads the result, as after any render.
        MakerWindow& w = win();
        EXPECT_EQ(w.infoLine, "DejaVuSans/" + std::to_string(ref.font.sheetWidth) + "x" +
                                  std::to_string(ref.font.sheetHeight) + "px/0-255");
        EXPECT_EQ(textFieldGetText(w.infoField), w.infoLine);
        EXPECT_TRUE(infoTextShows(w.infoLine));
        EXPECT_TRUE(previewShows(ref.font, 0, 0));
    });
    runToEnd(b);
}

TEST(MakerProgress, SaveListenerShowsWholePercentsAndGivesTheInfoLineBack) {
    // The save flow's listener, fed as saveFont feeds it: bytes written out
    // of the total.
    TickingBackend b;
    b.gap(2);
    openFont(b);
    clickAt(b, Render);
    b.wait(20).call([&] {
        MakerWindow& w = win();
        const std::string result = w.infoLine;
        ProgressLine line;
        b.ticking = true;
        startProgressLine(line, w, "Saving", true);
        const double started = b.virtualNow();
        constexpr int64_t kTotal = 7777;
        std::vector<int64_t> doneAtFrame;
        for (int64_t done = 0; done <= kTotal; done += 7) {
            const size_t before = b.frames.size();
            reportProgress(&line.progress, done, kTotal);
            if (b.frames.size() > before) doneAtFrame.push_back(done);
        }
        endProgressLine(line);
        b.ticking = false;
        const std::vector<Shown> shown = showing(b.frames, "Saving ");
        ASSERT_GE(shown.size(), 3u);
        ASSERT_GE(doneAtFrame.size(), shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, "Saving " + std::to_string(doneAtFrame[i] * 100 / kTotal) + " %");
            EXPECT_TRUE(shown[i].onScreen) << shown[i].text;
            if (i == 0) EXPECT_GE(shown[i].at - started, 0.5);
            else EXPECT_GE(shown[i].at - shown[i - 1].at, 0.1 - 1e-9);
        }
        EXPECT_EQ(textFieldGetText(w.infoField), result);
    });
    runToEnd(b);
}

}  // namespace
