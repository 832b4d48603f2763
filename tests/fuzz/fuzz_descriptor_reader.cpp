// The descriptor item reader on arbitrary bytes, and on numbers written the
// way saveFont writes them, which must read back exactly.
#include <cstdint>
#include <string>
#include <vector>

#include "fontlib/descriptor_reader.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Arbitrary bytes: every item moves forward or is past the end, and past
    // the end every item reads 0.
    DescriptorReader reader;
    openDescriptorBytes(reader, std::string(reinterpret_cast<const char*>(data), size));
    size_t last = 0;
    for (size_t n = 0; n <= size + 2; ++n) {
        const int32_t v = readDescriptorItem(reader);
        FUZZ_CHECK(reader.pos <= size);
        if (reader.pos == last) {
            FUZZ_CHECK(v == 0);
            if (reader.pos == size) break;
            FUZZ_CHECK(!"no progress before the end");
        }
        last = reader.pos;
    }
    FUZZ_CHECK(readDescriptorItem(reader) == 0 && reader.pos == size);

    // The same bytes as 32-bit values in lines of seven, "%d" with commas
    // and CR LF, as saveFont writes a descriptor.
    std::vector<int32_t> values;
    for (size_t i = 0; i + 4 <= size; i += 4)
        values.push_back(static_cast<int32_t>(data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                                              (uint32_t{data[i + 3]} << 24)));
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        text += std::to_string(values[i]);
        text += (i % 7 == 6 || i + 1 == values.size()) ? "\r\n" : ",";
    }
    openDescriptorBytes(reader, text);
    for (int32_t v : values) FUZZ_CHECK(readDescriptorItem(reader) == v);
    FUZZ_CHECK(readDescriptorItem(reader) == 0);
    return 0;
}
