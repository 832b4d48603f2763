// Helper jobs: the body runs on as many helpers as start answers, beside the
// caller, and wait returns only once every run has ended; a ticket that no
// helper has taken by then is withdrawn and never runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/helper_threads.h"

namespace {

TEST(HelperJob, WaitReturnsOnceEveryRunHasEnded) {
    for (int asked : {1, 2, HelperJob::kMaxHelpers, HelperJob::kMaxHelpers + 3}) {
        SCOPED_TRACE(asked);
        std::atomic<int> began{0}, ended{0};
        HelperJob job;
        const int handed = job.start(
            [&] {
                began.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ended.fetch_add(1);
            },
            asked);
        EXPECT_GE(handed, 1);
        EXPECT_LE(handed, std::min(asked, HelperJob::kMaxHelpers));
        EXPECT_EQ(job.start([] {}, 1), 0);  // one start per job
        while (began.load() < handed) std::this_thread::yield();  // idle helpers take every ticket
        job.wait();
        EXPECT_EQ(ended.load(), handed);
        job.wait();  // twice is harmless
    }
}

TEST(HelperJob, TicketsNoHelperTookAreWithdrawnByWait) {
    // Every helper held by a job that waits for a signal.
    std::mutex mutex;
    std::condition_variable signal;
    bool released = false;
    std::atomic<int> holding{0};
    HelperJob busy;
    const int handed = busy.start(
        [&] {
            holding.fetch_add(1);
            std::unique_lock<std::mutex> lock(mutex);
            signal.wait(lock, [&] { return released; });
        },
        HelperJob::kMaxHelpers);
    if (handed < HelperJob::kMaxHelpers) GTEST_SKIP() << "the system started only " << handed << " helpers";
    while (holding.load() < handed) std::this_thread::yield();

    std::atomic<int> ran{0};
    {
        HelperJob queued;
        EXPECT_EQ(queued.start([&] { ran.fetch_add(1); }, 2), 2);  // queued behind the busy job
        queued.wait();  // returns at once: no helper is free to take them
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    signal.notify_all();
    busy.wait();
    // The helpers are free again and serve the next job.
    HelperJob next;
    std::atomic<int> served{0};
    ASSERT_GE(next.start([&] { served.fetch_add(1); }, 1), 1);
    while (served.load() == 0) std::this_thread::yield();
    next.wait();
    EXPECT_EQ(ran.load(), 0);
}

}  // namespace
