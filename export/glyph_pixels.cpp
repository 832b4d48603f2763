// Glyph pixel blocks.
#include "export/glyph_pixels.h"

namespace {

// A block holds about sixty glyphs of 32 px: few enough blocks that their
// allocation never queues, small enough that a worker's last, part-used
// block wastes little.
constexpr size_t kBlock = size_t{64} << 10;

}  // namespace

void* PixelArena::take(size_t bytes) {
    const size_t rounded = (bytes + 15) / 16 * 16;
    const std::lock_guard<std::mutex> hold(lock_);
    // A buffer too large to share a block gets one of its own; the block
    // being carved stays the one to carve from.
    if (rounded > kBlock / 4) {
        blocks_.emplace_back(new uint8_t[rounded]);
        return blocks_.back().get();
    }
    if (current_ == nullptr || rounded > kBlock - used_) {
        blocks_.emplace_back(new uint8_t[kBlock]);
        current_ = blocks_.back().get();
        used_ = 0;
    }
    void* p = current_ + used_;
    used_ += rounded;
    return p;
}
