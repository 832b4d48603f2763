// The helper threads: one pool for the process, a queue of tickets (one per
// helper a job asked for) under one lock.
#include "platform/helper_threads.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>

#include "platform/threads.h"

struct HelperJobState {
    std::function<void()> body;
    int queued = 0, running = 0;  // tickets not yet taken, helpers in body
};

namespace {

class Pool {
public:
    // Queues up to helpers tickets for job; answers how many.
    int hand(const std::shared_ptr<HelperJobState>& job, int helpers) {
        std::lock_guard<std::mutex> lock(mutex_);
        while (threads_ < helpers && threads_ < HelperJob::kMaxHelpers &&
               thread_[threads_].start([this] { serve(); }))
            ++threads_;
        const int handed = std::min(helpers, threads_);
        for (int k = 0; k < handed; ++k) tickets_.push_back(job);
        job->queued += handed;
        work_.notify_all();
        return handed;
    }
    void withdraw(const std::shared_ptr<HelperJobState>& job) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (job->queued > 0) {
            tickets_.erase(std::remove(tickets_.begin(), tickets_.end(), job), tickets_.end());
            job->queued = 0;
        }
        done_.wait(lock, [&] { return job->running == 0; });
    }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return !tickets_.empty(); });
            const std::shared_ptr<HelperJobState> job = std::move(tickets_.front());
            tickets_.pop_front();
            --job->queued;
            ++job->running;
            lock.unlock();
            job->body();
            lock.lock();
            --job->running;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<std::shared_ptr<HelperJobState>> tickets_;
    SystemThread thread_[HelperJob::kMaxHelpers];
    int threads_ = 0;
};

// Null only when there was no memory for it; never destroyed, as its
// threads wait on it for the whole process.
Pool* pool() {
    static Pool* const p = new (std::nothrow) Pool;
    return p;
}

}  // namespace

HelperJob::HelperJob() = default;

HelperJob::~HelperJob() { wait(); }

int HelperJob::start(std::function<void()> body, int helpers) {
    if (state_ != nullptr || helpers < 1 || pool() == nullptr) return 0;
    state_.reset(new (std::nothrow) HelperJobState);
    if (state_ == nullptr) return 0;
    state_->body = std::move(body);
    return pool()->hand(state_, helpers);
}

void HelperJob::wait() {
    if (state_ != nullptr) pool()->withdraw(state_);
}
