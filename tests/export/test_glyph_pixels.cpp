// Glyph pixel buffers carved from a worker's arena: each keeps its own bytes,
// and the arena lasts as long as any buffer taken from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "export/glyph_pixels.h"

namespace {

TEST(GlyphPixels, BuffersFromOneArenaKeepTheirOwnBytesAndOutliveTheirMaker) {
    std::vector<GlyphPixels> buffers;
    {
        const ArenaAllocator<uint8_t> pixels(std::make_shared<PixelArena>());
        // Sizes across several blocks, one larger than a block and empty ones.
        for (size_t i = 0; i < 600; ++i) {
            const size_t size = i == 300 ? size_t{200} << 10 : (i * 37) % 1500;
            buffers.emplace_back(size, static_cast<uint8_t>(i), pixels);
        }
    }
    for (size_t i = 0; i < buffers.size(); ++i) {
        const GlyphPixels& b = buffers[i];
        ASSERT_EQ(b.size(), i == 300 ? size_t{200} << 10 : (i * 37) % 1500) << i;
        if (!b.empty()) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % 16, 0u) << i;
        }
        for (uint8_t v : b) ASSERT_EQ(v, static_cast<uint8_t>(i)) << i;
    }
    // A copy takes heap memory of its own: it stays when the arena goes.
    GlyphPixels copy = buffers[7];
    EXPECT_EQ(copy.get_allocator().arena, nullptr);
    buffers.clear();
    ASSERT_EQ(copy.size(), 7u * 37);
    for (uint8_t v : copy) EXPECT_EQ(v, 7);
}

}  // namespace
