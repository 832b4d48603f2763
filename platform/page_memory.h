// Memory for large pixel buffers: laid on whole 2 MiB pages where the system
// offers them, so that filling one takes a few page faults instead of one
// per 4 KiB, and is written from end to end without walking the page
// tables every few rows. Smaller buffers start on a 64-byte cache line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

// A buffer of at least size bytes, or null when memory runs out (never
// throws). *allocated gets the usable bytes: buffers of 2 MiB and more are
// rounded up to whole such pages. The bytes are not cleared. Free it with
// freePages (or hold it in a PageBuffer).
uint8_t* allocatePages(size_t size, size_t* allocated);
void freePages(uint8_t* buffer);

struct PageFree {
    void operator()(uint8_t* buffer) const { freePages(buffer); }
};
using PageBuffer = std::unique_ptr<uint8_t[], PageFree>;
