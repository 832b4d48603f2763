// blendColour per call: the table it uses against the long double formula
// it stands for (the baseline).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fontlib/bitmap_font.h"

namespace {

// One blend to time. The channel bytes are read at shifts 0, 8 and 16, so the top byte of
// background and pen plays no part.
struct Input {
    uint32_t background, pen, coverage;
};

// Built once from a fixed seed, so both benchmarks blend the same 4096 triples in the same order.
// Coverage is the top byte of a generator step, giving 0 to 255; the low bits of such a generator
// repeat after short periods.
const std::vector<Input>& inputs() {
    static const std::vector<Input> list = [] {
        std::vector<Input> v;
        uint32_t s = 12345;
        for (int i = 0; i < 4096; ++i) {
            s = s * 1664525u + 1013904223u;
            const uint32_t b = s;
            s = s * 1664525u + 1013904223u;
            const uint32_t p = s;
            s = s * 1664525u + 1013904223u;
            v.push_back({b, p, s >> 24});
        }
        return v;
    }();
    return list;
}

// Puts the low byte of coverage in the top byte of the result, then blends each channel by the
// formula: coverage 128 gives 0x80 there.
uint32_t blendDirect(uint32_t background, uint32_t pen, uint32_t coverage) {
    uint32_t out = (coverage & 255u) << 24;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= uint32_t(blendChannelExact(uint8_t(background >> shift), uint8_t(pen >> shift), coverage))
               << shift;
    return out;
}

void BM_BlendDirectFormula(benchmark::State& state) {
    const auto& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index because 4096 is a power of two: i = 4096 reads entry 0 again.
        const Input& x = in[i++ & 4095];
        benchmark::DoNotOptimize(blendDirect(x.background, x.pen, x.coverage));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlendDirectFormula);

void BM_BlendColourTable(benchmark::State& state) {
    const auto& in = inputs();
    blendColour(0, 0, 0);  // build the table outside the timing
    size_t i = 0;
    for (auto _ : state) {
        const Input& x = in[i++ & 4095];
        benchmark::DoNotOptimize(blendColour(x.background, x.pen, x.coverage));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlendColourTable);

}  // namespace

BENCHMARK_MAIN();
