// computeKerningFromBytes on a font taken from the input: whatever its GPOS
// and kern tables hold, the pairs come back sorted, once each, with no zero
// amount and only for the characters asked for, and a damaged font gives no
// pairs and a warning.
#include <algorithm>
#include <string>
#include <vector>

#include "export/kerning.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    KerningRequest request;
    // 1 to 64 pixels, in 26.6 steps of a quarter pixel.
    request.scale = 16 + (in.u8() & 0xFF) * 16;
    request.workers = 1 + (in.u8() & 1);
    for (uint32_t c = 32; c <= 126; ++c) request.codePoints.push_back(c);
    for (uint32_t c = 0xC0; c <= 0xFF; ++c) request.codePoints.push_back(c);
    for (uint32_t c = 0x410; c <= 0x44F; ++c) request.codePoints.push_back(c);
    const std::string font = in.rest();

    const KerningResult r = computeKerningFromBytes(font, request);
    FUZZ_CHECK(!r.damaged || (r.pairs.empty() && !r.warning.empty()));
    FUZZ_CHECK(r.pairs.empty() || r.warning.empty());
    for (size_t i = 0; i < r.pairs.size(); ++i) {
        const KerningPair& p = r.pairs[i];
        FUZZ_CHECK(p.amount != 0);
        FUZZ_CHECK(std::binary_search(request.codePoints.begin(), request.codePoints.end(), p.first));
        FUZZ_CHECK(std::binary_search(request.codePoints.begin(), request.codePoints.end(), p.second));
        if (i > 0) {
            const KerningPair& q = r.pairs[i - 1];
            FUZZ_CHECK(q.first < p.first || (q.first == p.first && q.second < p.second));
        }
    }
    return 0;
}
