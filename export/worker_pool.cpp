// The kept threads: each waits for a new job, takes ids from it until none
// are left, and waits again. What a piece of work throws (running out of
// memory) is caught where it ran and thrown again on the thread that asked
// for the work, once nothing of it runs any more.
#include "export/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace {

// The first exception of a job, kept for its caller.
class FirstFailure {
public:
    // Runs work, keeping what it throws; false when it threw.
    template <typename Work>
    bool run(Work&& work) {
        try {
            work();
            return true;
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            return false;
        }
    }
    void rethrow() {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    std::mutex mutex_;
    std::exception_ptr failure_;
};

class Pool {
public:
    // Runs the job on the kept threads; false when the pool is already in
    // use, so that the caller can do it another way.
    bool run(size_t count, const std::function<void(size_t)>& work) {
        bool idle = false;
        if (!busy_.compare_exchange_strong(idle, true)) return false;
        struct Release {
            std::atomic<bool>& flag;
            ~Release() { flag = false; }
        } release{busy_};
        FirstFailure failure;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Threads beyond the ones a job can use would only wake up and
            // find nothing to do. When no more can start, the ones there
            // are, and the caller, take every id.
            try {
                while (threads_.size() + 1 < count) {
                    auto thread = std::make_unique<SystemThread>();
                    if (!thread->start([this] { serve(); })) break;
                    threads_.push_back(std::move(thread));
                }
            } catch (const std::bad_alloc&) {
            }
            job_ = &work;
            failure_ = &failure;
            ids_ = count;
            next_ = 1;
            ++generation_;
        }
        // Only as many as the job has ids for: waking every kept thread
        // for a small job costs more than the job. A job for all of them
        // wakes them at once: on a busy machine a thread woken one at a
        // time can take this one's processor, and the rest would wait for
        // it to get one back (milliseconds, a scheduler tick each).
        if (count > threads_.size()) {
            wake_.notify_all();
        } else {
            for (size_t k = 1; k < count; ++k) wake_.notify_one();
        }
        if (!failure.run([&] { work(0); })) stopHandingOut();
        // Ids nobody has woken up for yet are the caller's.
        for (;;) {
            size_t id;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ >= ids_) break;
                id = next_++;
            }
            if (!failure.run([&] { work(id); })) stopHandingOut();
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return running_ == 0; });
            job_ = nullptr;
            failure_ = nullptr;
        }
        failure.rethrow();
        return true;
    }

private:
    // After a failure the ids left are not worth starting.
    void stopHandingOut() {
        std::lock_guard<std::mutex> lock(mutex_);
        next_ = ids_;
    }

    void serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen && next_ < ids_; });
            seen = generation_;
            while (next_ < ids_) {
                const size_t id = next_++;
                const std::function<void(size_t)>* job = job_;
                FirstFailure* failure = failure_;
                ++running_;
                lock.unlock();
                const bool ok = failure->run([&] { (*job)(id); });
                lock.lock();
                if (!ok) next_ = ids_;
                if (--running_ == 0) done_.notify_all();
            }
        }
    }

    std::atomic<bool> busy_{false};  // set by the one job at a time
    std::mutex mutex_;  // guards everything below
    std::condition_variable wake_, done_;
    std::vector<std::unique_ptr<SystemThread>> threads_;
    const std::function<void(size_t)>* job_ = nullptr;
    FirstFailure* failure_ = nullptr;
    uint64_t generation_ = 0;
    size_t ids_ = 0, next_ = 0, running_ = 0;
};

// Never destroyed: its threads wait until the process ends.
Pool& pool() {
    static Pool* kept = new Pool;
    return *kept;
}

// Threads of the call's own, ended when it returns.
void runOnOwnThreads(size_t count, const std::function<void(size_t)>& work) {
    FirstFailure failure;
    std::vector<std::unique_ptr<SystemThread>> threads;
    size_t started = 1;
    try {
        threads.reserve(count - 1);
        for (; started < count; ++started) {
            auto thread = std::make_unique<SystemThread>();
            if (!thread->start([&, started] { failure.run([&] { work(started); }); })) break;
            threads.push_back(std::move(thread));
        }
    } catch (const std::bad_alloc&) {
        // no thread to be had: the rest run here
    }
    failure.run([&] { work(0); });
    for (size_t id = started; id < count; ++id) failure.run([&] { work(id); });
    for (auto& t : threads) t->join();
    failure.rethrow();
}

// One kept thread for work aside, one piece at a time.
class Aside {
public:
    // The piece's number, or 0 when one is already under way (or no thread
    // can start).
    uint64_t start(const std::function<void()>& work) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) return 0;
        if (!thread_.running() && !thread_.start([this] { serve(); })) return 0;
        work_ = work;
        busy_ = true;
        wake_.notify_one();
        return ++started_;
    }
    // Returns when the piece is done, with what it threw; one the thread
    // has not taken up yet is done here, so waiting never costs more than
    // doing it.
    std::exception_ptr wait(uint64_t piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (work_ != nullptr && started_ == piece) {
            runWaiting(lock);
        } else {
            done_.wait(lock, [&] { return finished_ >= piece; });
        }
        return std::exchange(failure_, nullptr);
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return work_ != nullptr; });
            runWaiting(lock);
        }
    }

    // With the lock held and a piece waiting: takes it, runs it without the
    // lock and marks it done.
    void runWaiting(std::unique_lock<std::mutex>& lock) {
        std::function<void()> work = std::move(work_);
        work_ = nullptr;
        lock.unlock();
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr;
        lock.lock();
        failure_ = failure;
        busy_ = false;
        ++finished_;
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    SystemThread thread_;
    std::function<void()> work_;
    std::exception_ptr failure_;  // of the last piece, until waited for
    bool busy_ = false;
    uint64_t started_ = 0, finished_ = 0;
};

Aside& aside() {
    static Aside* kept = new Aside;
    return *kept;
}

}  // namespace

AsideTask::AsideTask(const std::function<void()>& work, bool runInline) {
    if (!runInline && (piece_ = aside().start(work)) != 0) return;
    work();
}

AsideTask::~AsideTask() {
    if (piece_ != 0) aside().wait(piece_);  // a failure is the waiter's, and there is none
}

void AsideTask::wait() {
    if (piece_ == 0) return;
    const std::exception_ptr failure = aside().wait(piece_);
    piece_ = 0;
    if (failure) std::rethrow_exception(failure);
}

ThreadTask::~ThreadTask() { thread_.join(); }

void ThreadTask::start(const std::function<void()>& work) {
    wait();
    failure_ = nullptr;
    std::function<void()> body = [this, work] {
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
        }
    };
    if (!thread_.start(std::move(body))) work();
}

bool ThreadTask::running() const { return thread_.running(); }

void ThreadTask::wait() {
    thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void runOnWorkers(size_t count, const std::function<void(size_t)>& work) {
    if (count == 0) return;
    if (count == 1) {
        work(0);
        return;
    }
    if (!pool().run(count, work)) runOnOwnThreads(count, work);
}

size_t workerCount(int workers, size_t units) {
    static const size_t cores = std::max(1u, std::thread::hardware_concurrency());  // read from /sys each time
    const size_t wanted = workers > 0 ? static_cast<size_t>(workers) : cores;
    return std::max<size_t>(1, std::min(units, wanted));
}
