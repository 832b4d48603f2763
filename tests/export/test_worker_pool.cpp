// The kept threads: every id of a job runs once, also when jobs overlap or
// nest, and work set aside is done by the time it is waited for.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "export/worker_pool.h"

namespace {

// Runs a job of `count` ids and returns how often each id ran.
std::vector<int> runCounting(size_t count) {
    std::vector<std::atomic<int>> runs(count);
    runOnWorkers(count, [&](size_t id) { runs.at(id).fetch_add(1); });
    std::vector<int> out;
    for (auto& r : runs) out.push_back(r.load());
    return out;
}

TEST(WorkerPool, EveryIdRunsOnceWhateverTheCount) {
    for (size_t count : {1u, 2u, 3u, 7u, 16u, 40u, 3u, 1u}) {
        const std::vector<int> runs = runCounting(count);
        EXPECT_EQ(runs, std::vector<int>(count, 1)) << count << " ids";
    }
}

TEST(WorkerPool, IdsRunAtTheSameTime) {
    // Four ids that each wait for all four to have started: this ends only
    // if they run on four threads at once.
    std::atomic<int> started{0};
    runOnWorkers(4, [&](size_t) {
        started.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started.load() < 4 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    });
    EXPECT_EQ(started.load(), 4);
}

TEST(WorkerPool, OverlappingAndNestedJobsRunEveryIdOnce) {
    std::vector<std::atomic<int>> outer(6), inner(6 * 5);
    std::thread other([&] {
        for (int k = 0; k < 50; ++k) EXPECT_EQ(runCounting(9), std::vector<int>(9, 1));
    });
    for (int k = 0; k < 20; ++k) {
        runOnWorkers(6, [&](size_t id) {
            outer[id].fetch_add(1);
            runOnWorkers(5, [&](size_t sub) { inner[id * 5 + sub].fetch_add(1); });
        });
    }
    other.join();
    for (auto& r : outer) EXPECT_EQ(r.load(), 20);
    for (auto& r : inner) EXPECT_EQ(r.load(), 20);
}

TEST(WorkerPool, AsideWorkIsDoneWhenWaitedFor) {
    for (bool runInline : {false, true}) {
        std::atomic<bool> done{false};
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id ranOn;
        AsideTask task(
            [&] {
                ranOn = std::this_thread::get_id();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                done = true;
            },
            runInline);
        if (runInline) {
            EXPECT_TRUE(done.load());
            EXPECT_EQ(ranOn, caller);
        }
        task.wait();
        EXPECT_TRUE(done.load()) << (runInline ? "inline" : "aside");
        task.wait();  // a second wait returns at once
    }
}

TEST(WorkerPool, SecondAsideTaskRunsAtOnceWhileTheFirstIsBusy) {
    std::atomic<bool> release{false}, first{false}, second{false};
    AsideTask busy(
        [&] {
            while (!release.load()) std::this_thread::yield();
            first = true;
        },
        false);
    {
        AsideTask next([&] { second = true; }, false);
        EXPECT_TRUE(second.load());  // done in the constructor, not queued behind the busy one
    }
    EXPECT_FALSE(first.load());
    release = true;
    busy.wait();
    EXPECT_TRUE(first.load());
}

// Running out of memory on any thread comes back to the caller as
// std::bad_alloc, only once nothing of the job runs any more, and leaves the
// threads fit for the next job.
TEST(WorkerPool, WhatWorkThrowsReachesTheCallerAfterTheRest) {
    struct Row {
        const char* what;
        size_t count;
        size_t thrower;  // the id that throws
    };
    const Row rows[] = {
        {"the caller's own id", 6, 0},
        {"an id of a kept thread", 6, 5},
        {"one of many ids", 40, 17},
    };
    for (const Row& row : rows) {
        std::atomic<int> running{0}, ranAfter{0};
        std::atomic<bool> returned{false};
        bool threw = false;
        try {
            runOnWorkers(row.count, [&](size_t id) {
                running.fetch_add(1);
                if (id == row.thrower) {
                    running.fetch_sub(1);
                    throw std::bad_alloc();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (returned.load()) ranAfter.fetch_add(1);
                running.fetch_sub(1);
            });
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        returned = true;
        EXPECT_TRUE(threw) << row.what;
        EXPECT_EQ(running.load(), 0) << row.what;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ranAfter.load(), 0) << row.what;
        EXPECT_EQ(runCounting(row.count), std::vector<int>(row.count, 1)) << row.what;
    }
    // A job nested in a busy pool runs on threads of its own: the same holds.
    bool nestedThrew = false;
    runOnWorkers(3, [&](size_t id) {
        if (id != 1) return;
        try {
            runOnWorkers(4, [](size_t sub) {
                if (sub == 2) throw std::bad_alloc();
            });
        } catch (const std::bad_alloc&) {
            nestedThrew = true;
        }
    });
    EXPECT_TRUE(nestedThrew);
}

TEST(WorkerPool, AsideAndThreadTaskFailuresComeOutOfWait) {
    for (bool runInline : {false, true}) {
        bool threw = false;
        try {
            AsideTask task([] { throw std::bad_alloc(); }, runInline);
            task.wait();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        EXPECT_TRUE(threw) << (runInline ? "inline" : "aside");
    }
    {
        // Unwaited, the failure ends with the task and the next one is clean.
        AsideTask dropped([] { throw std::bad_alloc(); }, false);
    }
    AsideTask clean([] {}, false);
    EXPECT_NO_THROW(clean.wait());

    ThreadTask thread;
    std::atomic<int> pieces{0};
    thread.start([&] { pieces.fetch_add(1); });
    EXPECT_TRUE(thread.running());
    thread.wait();
    EXPECT_FALSE(thread.running());
    thread.start([] { throw std::bad_alloc(); });
    EXPECT_THROW(thread.wait(), std::bad_alloc);
    thread.start([&] { pieces.fetch_add(1); });
    EXPECT_NO_THROW(thread.wait());
    EXPECT_EQ(pieces.load(), 2);
}

// The process's address space in bytes, as the kernel counts it for
// RLIMIT_AS (0 when unknown).
uint64_t addressSpaceBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    return 0;
}

// With no room left for another thread's stack, every piece of work still
// runs: on the threads there are, or on the caller. Exits 0 when it did.
[[noreturn]] void runWithoutRoomForThreads() {
    std::vector<std::atomic<int>> runs(8);
    std::atomic<int> aside{0}, task{0};
    // Room for the calls' own small needs, none for a stack.
    const uint64_t now = addressSpaceBytes();
    const rlim_t room = static_cast<rlim_t>(now + threadStackBytes() / 2);
    const rlimit tight{room, room};
    if (now == 0 || setrlimit(RLIMIT_AS, &tight) != 0) std::exit(3);
    {
        SystemThread probe;
        if (probe.start([] {})) std::exit(4);  // the limit did not bite
    }
    runOnWorkers(8, [&](size_t id) { runs[id].fetch_add(1); });
    AsideTask set([&] { aside = 1; }, false);
    set.wait();
    ThreadTask thread;
    thread.start([&] { task = 1; });
    thread.wait();
    for (auto& r : runs)
        if (r.load() != 1) std::exit(5);
    std::exit(aside.load() == 1 && task.load() == 1 ? 0 : 6);
}

#if defined(__SANITIZE_ADDRESS__)
#define POOL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_UNDER_ASAN 1
#endif
#endif

TEST(WorkerPool, WorkRunsWhenNoThreadCanStart) {
#ifdef POOL_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot hold AddressSanitizer's shadow memory";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no kept threads yet
    EXPECT_EXIT(runWithoutRoomForThreads(), ::testing::ExitedWithCode(0), "");
}

TEST(WorkerPool, WorkerCountFollowsTheAskAndTheUnits) {
    EXPECT_EQ(workerCount(4, 100), 4u);
    EXPECT_EQ(workerCount(4, 2), 2u);
    EXPECT_EQ(workerCount(3, 0), 1u);
    EXPECT_EQ(workerCount(0, 1), 1u);
    EXPECT_EQ(workerCount(0, 100000), static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency())));
}

}  // namespace
