#include "platform/page_memory.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLineBytes = 64;
}  // namespace

uint8_t* allocatePages(size_t size, size_t* allocated) {
    const size_t align = size >= kHugePage ? kHugePage : kLineBytes;
    if (size > SIZE_MAX - align) return nullptr;
    const size_t rounded = (size + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded);
    if (p == nullptr) return nullptr;
#ifdef __linux__
    if (align == kHugePage) madvise(p, rounded, MADV_HUGEPAGE);  // only advice: a refusal changes nothing
#endif
    if (allocated != nullptr) *allocated = rounded;
    return static_cast<uint8_t*>(p);
}

void freePages(uint8_t* buffer) { std::free(buffer); }
