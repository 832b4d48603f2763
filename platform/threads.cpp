// Threads of a bounded stack, through POSIX threads.
#include "platform/threads.h"

#include <pthread.h>

#include <new>

// Held through a pointer so that body keeps one address while the new thread calls it.
struct SystemThread::State {
    pthread_t thread{};
    bool running = false;
    std::function<void()> body;
};

namespace {
// Calls the function in place, not a copy, so body must stay untouched until the thread has been
// joined.
void* runBody(void* state) {
    static_cast<std::function<void()>*>(state)->operator()();
    return nullptr;
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define THREADS_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define THREADS_UNDER_SANITIZER 1
#endif
#endif

size_t threadStackBytes() {
#ifdef THREADS_UNDER_SANITIZER
    return size_t{8} << 20;
#else
    return size_t{2} << 20;
#endif
}

SystemThread::SystemThread() = default;

// Joining first keeps State from being freed under a running thread.
SystemThread::~SystemThread() { join(); }

bool SystemThread::start(std::function<void()> body) {
    if (running()) return false;
    if (state_ == nullptr) {
        state_.reset(new (std::nothrow) State);
        if (state_ == nullptr) return false;
    }
    // Stored before pthread_create, because the new thread may call it at once.
    state_->body = std::move(body);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    bool started = pthread_attr_setstacksize(&attr, threadStackBytes()) == 0 &&
                   pthread_create(&state_->thread, &attr, runBody, &state_->body) == 0;
    pthread_attr_destroy(&attr);
    // Drops whatever the function captured, since no thread will run it.
    if (!started) state_->body = nullptr;
    state_->running = started;
    return started;
}

bool SystemThread::running() const { return state_ != nullptr && state_->running; }

void SystemThread::join() {
    if (!running()) return;
    pthread_join(state_->thread, nullptr);
    state_->running = false;
    // Cleared only after pthread_join, when the thread can no longer be using it; the object can
    // then be started again and reuses its State.
    state_->body = nullptr;
}
