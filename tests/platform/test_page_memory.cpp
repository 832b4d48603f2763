// Page memory: a buffer whose pages are faulted in on the helper threads
// keeps every byte its owner writes, before, while and after, and nothing
// around it is touched, whatever its alignment and however many ask at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/page_memory.h"

namespace {

uint8_t patternA(size_t i) { return static_cast<uint8_t>(i * 7 + 1); }
uint8_t patternB(size_t i) { return static_cast<uint8_t>(i * 13 + 5); }

TEST(PagePopulator, BytesWrittenBeforeWhileAndAfterStayAsWritten) {
    struct Case {
        const char* what;
        size_t offset, size;  // the populated range within a larger buffer
    };
    const Case cases[] = {
        {"huge pages, whole", 0, size_t{16} << 20},
        {"starts and ends inside pages", 4096 + 100, (size_t{5} << 20) + 123},
        {"less than a page", 10, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr size_t kAround = 8192;  // untouched bytes on either side
        const size_t whole = kAround + c.offset + c.size + kAround;
        PageBuffer buffer(allocatePages(whole, nullptr));
        ASSERT_NE(buffer, nullptr);
        std::memset(buffer.get(), 0xEE, whole);
        uint8_t* const range = buffer.get() + kAround + c.offset;
        for (size_t i = 0; i < c.size / 2; ++i) range[i] = patternA(i);

        PagePopulator populator;
        populator.start(range, c.size);
        // A second buffer asked for meanwhile: the helpers are busy, or not.
        PageBuffer other(allocatePages(size_t{4} << 20, nullptr));
        ASSERT_NE(other, nullptr);
        std::memset(other.get(), 0x5A, size_t{4} << 20);
        PagePopulator second;
        second.start(other.get(), size_t{4} << 20);
        for (size_t i = c.size / 2; i < c.size; ++i) range[i] = patternB(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time to reach the first half
        second.finish();
        populator.finish();
        for (size_t i = 0; i < c.size / 4; ++i) range[i] = patternB(i);

        size_t wrong = 0;
        for (size_t i = 0; i < c.size; ++i) {
            const uint8_t want = i < c.size / 4 || i >= c.size / 2 ? patternB(i) : patternA(i);
            wrong += range[i] != want;
        }
        for (size_t i = 0; i < kAround + c.offset; ++i) wrong += buffer[i] != 0xEE;
        for (size_t i = kAround + c.offset + c.size; i < whole; ++i) wrong += buffer[i] != 0xEE;
        for (size_t i = 0; i < (size_t{4} << 20); ++i) wrong += other[i] != 0x5A;
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(PagePopulator, FinishingWhatNeverStartedOrTwiceIsHarmless) {
    PagePopulator idle;
    idle.finish();
    idle.start(nullptr, 100);
    idle.finish();
    PageBuffer buffer(allocatePages(size_t{2} << 20, nullptr));
    ASSERT_NE(buffer, nullptr);
    PagePopulator p;
    p.start(buffer.get(), 0);
    p.start(buffer.get(), size_t{2} << 20);  // the first start is finished first
    p.finish();
    p.finish();
    // The helpers serve the next buffer after this one.
    PagePopulator next;
    next.start(buffer.get(), size_t{2} << 20);
    std::memset(buffer.get(), 1, size_t{2} << 20);
    next.finish();
    size_t wrong = 0;
    for (size_t i = 0; i < (size_t{2} << 20); ++i) wrong += buffer[i] != 1;
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
