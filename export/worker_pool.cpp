// The kept threads: each waits for a new job, takes ids from it until none
// are left, and waits again.
#include "export/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Threads beyond the ones a job can use would only wake up and
            // find nothing to do.
            try {
                while (threads_.size() + 1 < count) threads_.emplace_back([this] { serve(); });
            } catch (const std::exception&) {
                // no more threads to be had: the ones there are, and the
                // caller, take every id
            }
            job_ = &work;
            ids_ = count;
            next_ = 1;
            ++generation_;
        }
        // Only as many as the job has ids for: waking every kept thread
        // for a small job costs more than the job.
        for (size_t k = 1; k < count; ++k) wake_.notify_one();
        work(0);
        // Ids nobody has woken up for yet are the caller's.
        for (;;) {
            size_t id;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ >= ids_) break;
                id = next_++;
            }
            work(id);
        }
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return running_ == 0; });
        job_ = nullptr;
        return true;
    }

private:
    void serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen && next_ < ids_; });
            seen = generation_;
            while (next_ < ids_) {
                const size_t id = next_++;
                const std::function<void(size_t)>* job = job_;
                ++running_;
                lock.unlock();
                (*job)(id);
                lock.lock();
                if (--running_ == 0) done_.notify_all();
            }
        }
    }

    std::atomic<bool> busy_{false};  // set by the one job at a time
    std::mutex mutex_;  // guards everything below
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    const std::function<void(size_t)>* job_ = nullptr;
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
    std::vector<std::thread> threads;
    threads.reserve(count > 0 ? count - 1 : 0);
    size_t started = 1;
    try {
        for (; started < count; ++started) threads.emplace_back(work, started);
    } catch (const std::exception&) {
        // no thread to be had: the rest run here
    }
    work(0);
    for (size_t id = started; id < count; ++id) work(id);
    for (std::thread& t : threads) t.join();
}

// One kept thread for work aside, one piece at a time.
class Aside {
public:
    // The piece's number, or 0 when one is already under way (or no thread
    // can start).
    uint64_t start(const std::function<void()>& work) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) return 0;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { serve(); });
            } catch (const std::exception&) {
                return 0;
            }
        }
        work_ = work;
        busy_ = true;
        wake_.notify_one();
        return ++started_;
    }
    // Returns when the piece is done; one the thread has not taken up yet
    // is done here, so waiting never costs more than doing it.
    void wait(uint64_t piece) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (work_ != nullptr && started_ == piece) {
            runWaiting(lock);
            return;
        }
        done_.wait(lock, [&] { return finished_ >= piece; });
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
        work();
        work = nullptr;
        lock.lock();
        busy_ = false;
        ++finished_;
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::thread thread_;
    std::function<void()> work_;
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

AsideTask::~AsideTask() { wait(); }

void AsideTask::wait() {
    if (piece_ == 0) return;
    aside().wait(piece_);
    piece_ = 0;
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
