// Memory for large pixel buffers: laid on whole 2 MiB pages where the system
// offers them, so that filling one takes a few page faults instead of one
// per 4 KiB, and is written from end to end without walking the page
// tables every few rows. Smaller buffers start on a 64-byte cache line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

uint8_t* allocatePages(size_t size, size_t* allocated);
void freePages(uint8_t* buffer);
// A buffer of at least size bytes, or null when memory runs out (never
// throws). *allocated gets the usable bytes: buffers of 2 MiB and more are
// rounded up to whole such pages. The bytes are not cleared. Free it with
// freePages (or hold it in a PageBuffer), which first waits for a page
// helper (PagePopulator) still at work on a piece of memory.

struct PageFree {
    void operator()(uint8_t* buffer) const { freePages(buffer); }
};
using PageBuffer = std::unique_ptr<uint8_t[], PageFree>;

// Faults in the pages of a fresh buffer on helper threads while the caller
// does other work, so that the kernel's clearing of new pages (about a
// millisecond for each dozen megabytes) is not spent on the caller's time
// when it comes to write the buffer. Two helpers serve the whole process,
// started on first use and asleep between buffers.
class PagePopulator {
public:
    PagePopulator() = default;
    PagePopulator(const PagePopulator&) = delete;
    PagePopulator& operator=(const PagePopulator&) = delete;
    ~PagePopulator() { finish(); }

    void start(uint8_t* buffer, size_t size);
    // Makes the whole pages of buffer[0, size) present, from its end
    // towards its start, without changing a byte of it: the caller may read
    // and write the buffer meanwhile, best from its start. Nothing happens
    // where the system cannot populate pages, no helper thread can be
    // started, or the helpers are busy with another buffer (the caller's own
    // writes then fault the pages in, as they would anyway).
    void finish();
    // Stops the work on this buffer: no further piece is started. A piece
    // still in progress (up to 2 MiB) is not waited for here, where a helper
    // the system has set aside would hold the caller up, but by freePages,
    // so the buffer (memory from allocatePages) may be freed at any time.
    // Also when nothing was started.

private:
    bool started_ = false;
};
