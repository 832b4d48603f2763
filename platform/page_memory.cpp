#include "platform/page_memory.h"

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLineBytes = 64;

uintptr_t pageSize() {
#ifdef __linux__
    static const long size = sysconf(_SC_PAGESIZE);
    if (size > 0) return static_cast<uintptr_t>(size);
#endif
    return 4096;
}

// Makes [start, start + size) present as if written, leaving what it holds;
// false where the system has no such call.
bool populate(uint8_t* start, size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    return madvise(start, size, MADV_POPULATE_WRITE) == 0;
#else
    (void)start;
    (void)size;
    return false;
#endif
}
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


namespace {

// The process's populating threads and the buffer they work on. Two, so
// that the pages are done while the owner still draws its outlines even when
// the machine is busy and each thread gets only part of a core. Pieces are
// taken under the lock, so once the owner has stopped no further piece of
// its buffer is started; one still in progress is waited for only when
// memory is freed, so that an owner never waits on a helper the system has
// set aside.
class Populating {
public:
    // False when no helper can start or they hold another buffer.
    bool begin(uintptr_t first, uintptr_t end) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_ || !startThread()) return false;
        first_ = first;
        top_ = end;
        busy_ = true;
        ++job_;
        wake_.notify_all();
        return true;
    }
    void end() {
        std::lock_guard<std::mutex> lock(mutex_);
        top_ = first_;  // no further piece
        busy_ = false;
    }
    // Returns once no piece is in progress.
    void quiet() {
        std::unique_lock<std::mutex> lock(mutex_);
        pieceDone_.wait(lock, [this] { return inPiece_ == 0; });
    }

private:
    bool startThread() {
        for (; threads_ < kHelpers; ++threads_) {
            try {
                std::thread([this] { serve(); }).detach();  // lives as long as the process
            } catch (const std::exception&) {  // std::system_error, std::bad_alloc
                break;
            }
        }
        return threads_ > 0;
    }
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return busy_ && top_ > first_; });
            // One huge page at a time from the end, so that the caller,
            // writing from the start, meets the pages done here as late as
            // possible and a stop waits for little.
            const uintptr_t top = top_;
            const uintptr_t from = std::max((top - 1) & ~uintptr_t{kHugePage - 1}, first_);
            top_ = from;  // taken
            const uint64_t job = job_;
            ++inPiece_;
            lock.unlock();
            const bool ok = populate(reinterpret_cast<uint8_t*>(from), top - from);
            lock.lock();
            --inPiece_;
            if (!ok && job == job_) top_ = first_;  // the system cannot: the rest is the owner's
            pieceDone_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, pieceDone_;
    static constexpr int kHelpers = 2;
    int threads_ = 0, inPiece_ = 0;
    bool busy_ = false;
    uint64_t job_ = 0;
    uintptr_t first_ = 0, top_ = 0;  // what is left to do: [first_, top_)
};

// Null only when there was no memory for it.
Populating* populating() {
    static Populating* const helper = new (std::nothrow) Populating;  // never destroyed: its threads may still wait on it
    return helper;
}

}  // namespace

void PagePopulator::start(uint8_t* buffer, size_t size) {
    finish();
    if (buffer == nullptr || size == 0) return;
    const uintptr_t page = pageSize();
    const uintptr_t first = (reinterpret_cast<uintptr_t>(buffer) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(page - 1);
    if (end > first && populating() != nullptr) started_ = populating()->begin(first, end);
}

void PagePopulator::finish() {
    if (started_) populating()->end();
    started_ = false;
}

void freePages(uint8_t* buffer) {
    if (buffer == nullptr) return;
    if (populating() != nullptr) populating()->quiet();  // a helper may still be at work on these pages
    std::free(buffer);
}
