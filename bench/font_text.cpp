// drawFontText of a 70-character line in a 30-pixel font, in blended pixels
// per second, against the baseline of a loop that writes the same pixels
// without blending. Compare the two pixels/s figures of one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "fontlib/bitmap_font.h"
#include "platform/backend_script.h"
#include "platform/screen.h"

namespace {

constexpr int32_t kCell = 16, kGlyphW = 14, kGlyphH = 30, kSheetH = 34;

struct Setup {
    ScriptBackend backend;
    BitmapFont font;
    std::string line;
    int64_t inked = 0;  // pixels with coverage in one drawing of line

    Setup() {
        openScreen(1200, 60, &backend);
        initFont(font);
        const int32_t count = 126 - 32 + 1;
        createSheet(font, count * kCell, kSheetH, 0);
        int64_t size = 0;
        imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
                  font.sheetPixels, size);
        font.style = LibraryOptimized;
        font.firstChar = 32;
        font.lastChar = 126;
        font.penColour = 0x00203040;
        // Glyph-like coverage: about two thirds of each glyph box inked, with
        // varied levels.
        for (int32_t c = 32; c <= 126; ++c) {
            font.glyphs[c] = {(c - 32) * kCell, kCell, kGlyphW, kGlyphH, 1, 2};
            for (int32_t y = 0; y < kGlyphH; ++y)
                for (int32_t x = 0; x < kGlyphW; ++x) {
                    const uint32_t v = uint32_t(x * 37 + y * 91 + c * 13) % 384;
                    *pixelAddress(font.sheet, (c - 32) * kCell + 1 + x, 2 + y) = (v < 256 ? v : 0) << 24;
                }
        }
        for (int i = 0; i < 70; ++i) line += char(33 + (i * 7) % 94);
        for (unsigned char c : line) {
            const GlyphMetrics& m = font.glyphs[c];
            for (int32_t y = 0; y < m.height; ++y)
                for (int32_t x = 0; x < m.width; ++x)
                    inked += (*pixelAddress(font.sheet, m.sheetX + m.offsetX + x, m.offsetY + y) >> 24) != 0;
        }
    }
    ~Setup() {
        destroyFont(font);
        closeScreen();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_DrawFontText(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        drawFontText(s.font, 4, 10, s.line);
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] =
        benchmark::Counter(double(s.inked) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawFontText);

// Baseline: the same walk over the same glyph pixels, writing the pen colour
// where there is ink instead of blending.
void BM_PlainWriteBaseline(benchmark::State& state) {
    Setup& s = setup();
    Image* scr = screen();
    for (auto _ : state) {
        lockScreen();
        int64_t pen = 4;
        for (unsigned char c : s.line) {
            const GlyphMetrics& m = s.font.glyphs[c];
            for (int32_t r = 0; r < m.height; ++r) {
                const uint32_t* src = reinterpret_cast<const uint32_t*>(
                    s.font.sheetPixels + int64_t(m.offsetY + r) * s.font.sheetPitch);
                uint32_t* dst = reinterpret_cast<uint32_t*>(scr->pixels + int64_t(10 + m.offsetY + r) * scr->pitch);
                for (int32_t k = 0; k < m.width; ++k) {
                    const uint32_t a = src[m.sheetX + m.offsetX + k] >> 24;
                    if (a != 0) dst[pen + m.offsetX + k] = s.font.penColour | a << 24;
                }
            }
            pen += m.advance;
        }
        unlockScreen();
        benchmark::ClobberMemory();
    }
    state.counters["pixels/s"] =
        benchmark::Counter(double(s.inked) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainWriteBaseline);

}  // namespace

BENCHMARK_MAIN();
