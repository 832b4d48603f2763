// Threads kept for the life of the process, shared by the export's stages.
// Starting and ending threads costs more than rendering or compressing a
// small set: a thread's stack and its malloc arena are handed back to the
// system when it ends, and on a machine with many cores every such unmap
// interrupts each core the process ran on. Kept threads pay that once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

#include "platform/threads.h"

void runOnWorkers(size_t count, const std::function<void(size_t id)>& work);
// Runs work(id) for every id in 0..count-1 and returns when all have
// returned. Id 0 runs on the calling thread, which also takes ids no kept
// thread has picked up yet; each id runs exactly once, on one thread, and
// the ids may run in any order and at the same time. The pool grows to
// one thread less than the largest count asked for. A call made while
// another is running (from another thread, or from inside work) starts
// threads of its own for that call instead of waiting. When work throws
// (std::bad_alloc), no further ids are started, and the first exception is
// thrown again here once every id under way has returned. Threads that
// cannot start leave their ids to the others.

// Work done on a kept thread while the caller goes on with its own: from
// the constructor until wait() (or destruction) returns. When that thread
// is already busy, or with runInline true, the constructor itself runs the
// work; when it has not taken the work up by the time of wait(), wait()
// runs it. What work throws is thrown again by wait() (the destructor only
// waits); run in the constructor, it comes out of the constructor.
class AsideTask {
public:
    AsideTask(const std::function<void()>& work, bool runInline);
    ~AsideTask();
    AsideTask(const AsideTask&) = delete;
    AsideTask& operator=(const AsideTask&) = delete;
    void wait();

private:
    uint64_t piece_ = 0;  // the kept thread's piece; 0: none pending
};

// Work on a thread of its own while the caller goes on, one piece at a
// time: from start() until wait(). When no thread can start, start() does
// the work itself. wait() throws again what the work threw; the destructor
// only waits.
class ThreadTask {
public:
    ThreadTask() = default;
    ~ThreadTask();
    ThreadTask(const ThreadTask&) = delete;
    ThreadTask& operator=(const ThreadTask&) = delete;
    void start(const std::function<void()>& work);
    // Waits for the piece before, then starts this one.
    bool running() const;
    // True from start() until wait().
    void wait();

private:
    SystemThread thread_;
    std::exception_ptr failure_;
};

size_t workerCount(int workers, size_t units);
// Threads for work of `units` pieces: the given count (0 = one per core),
// at most units, at least 1.
