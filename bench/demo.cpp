// The demo's whole drawing sequence on the scripted backend, from opening the
// window to the wait for a key (which a key queued beforehand ends at once),
// against the baseline of writing the same 160,000 pattern pixels straight
// into memory. Compare the two times of one run: sequence / baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "demo/demo.h"
#include "platform/backend_script.h"
#include "platform/files.h"

namespace {

void BM_PatternIntoMemory(benchmark::State& state) {
    std::vector<uint32_t> pixels(size_t(kDemoWidth) * kDemoHeight);
    for (auto _ : state) {
        for (int32_t x = 0; x < kDemoWidth; ++x)
            for (int32_t y = 0; y < kDemoHeight; ++y) pixels[size_t(y) * kDemoWidth + x] = demoPatternColour(x, y);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDemoWidth * kDemoHeight);
}
BENCHMARK(BM_PatternIntoMemory);

void BM_DemoSequence(benchmark::State& state) {
    for (auto _ : state) {
        ScriptBackend backend;
        backend.setCloseWhenDry(false);
        backend.wait(0).type("q");
        benchmark::DoNotOptimize(runDemo(&backend));
    }
    state.SetItemsProcessed(state.iterations() * kDemoWidth * kDemoHeight);
}
BENCHMARK(BM_DemoSequence);

}  // namespace

int main(int argc, char** argv) {
    // The demo finds its sample fonts relative to the current directory.
    if (!changeDirectory(BFM_DEMO_FONT_DIR)) {
        std::fprintf(stderr, "cannot enter %s\n", BFM_DEMO_FONT_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
