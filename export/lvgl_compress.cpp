// The encoder mirrors the decoder's three states (single values, a row of
// repeat bits, a counted repeat), so that every value it writes is read
// back where it was.
#include "export/lvgl_compress.h"

namespace {

// Bits from the high end of each byte, gathered a byte at a time.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // The low `bits` (at most 8) of value.
    void put(uint32_t value, int bits) {
        pending_ = pending_ << bits | (value & ((1u << bits) - 1));
        count_ += bits;
        if (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<uint8_t>(pending_ >> count_));
        }
    }
    // The last bits, padded with zeros to a byte.
    void finish() {
        if (count_ > 0) out_.push_back(static_cast<uint8_t>(pending_ << (8 - count_)));
        count_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint32_t pending_ = 0;  // its low count_ bits are not written yet
    int count_ = 0;
};

constexpr int kRepeatBits = 10;  // 1 bits before the 11th, which takes a count
constexpr uint32_t kMaxCount = 63;  // the count's 6 bits

}  // namespace

void appendLvglCompressed(const std::vector<uint8_t>& values, int32_t width, int32_t height, int bpp,
                          std::vector<uint8_t>& out) {
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> v(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
    for (size_t i = n; i-- > static_cast<size_t>(width);) v[i] ^= v[i - static_cast<size_t>(width)];

    BitWriter bits(out);
    size_t i = 0;
    while (i < n) {
        // A value read as a single one; the first repeat of it switches the
        // decoder to repeat bits.
        bits.put(v[i], bpp);
        const uint8_t previous = v[i];
        ++i;
        if (i >= n || v[i] != previous) continue;
        bits.put(v[i], bpp);
        ++i;
        // Repeat bits: one per further equal value, up to ten.
        int repeats = 0;
        while (i < n && v[i] == previous && repeats < kRepeatBits) {
            bits.put(1, 1);
            ++i;
            ++repeats;
        }
        if (i >= n) break;
        if (v[i] != previous) {
            bits.put(0, 1);  // and the new value as a single one, below
            // A value read after a 0 bit is compared with the next one as
            // the decoder's single state does: the loop's top does that.
            continue;
        }
        // The 11th repeat: a count of the repeats from here (it included),
        // then a new value that the decoder reads as a single one.
        uint32_t run = 0;
        while (i + run < n && v[i + run] == previous && run < kMaxCount) ++run;
        bits.put(1, 1);
        bits.put(run, 6);
        i += run;
    }
    bits.finish();
}
