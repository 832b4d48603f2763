// Progress of long work (a render, a save), reported to whoever shows it.
#pragma once
#include <cstdint>

// report(context, done, total) is called as the work advances, with
// 0 <= done <= total; it may be called often, so the receiver decides how
// often to draw. A null report means nobody listens.
struct Progress {
    void (*report)(void* context, int64_t done, int64_t total) = nullptr;
    void* context = nullptr;
};

inline void reportProgress(const Progress* progress, int64_t done, int64_t total) {
    // Calls progress->report when there is a listener.
    if (progress != nullptr && progress->report != nullptr) progress->report(progress->context, done, total);
}
