// Work done beside the caller on the process's helper threads: a few threads
// started on first use and asleep between jobs, so that handing out a piece
// of work costs no thread start. For work the caller shares out itself (each
// helper and the caller take pieces until none is left), where a helper that
// starts late or never simply finds nothing to do.
#pragma once
#include <functional>
#include <memory>

class HelperJob {
public:
    static constexpr int kMaxHelpers = 4;

    HelperJob();
    ~HelperJob();  // wait()
    HelperJob(const HelperJob&) = delete;
    HelperJob& operator=(const HelperJob&) = delete;

    int start(std::function<void()> body, int helpers);
    // Hands body to up to helpers (at most kMaxHelpers) helper threads, each
    // of which runs it once. Answers how many it was handed to: fewer, or 0,
    // when no more threads can be started. A helper busy with another job
    // takes it once that is done, unless wait() came first. body must not
    // throw; it may run at the same time on several helpers. One start per
    // job: a second one answers 0.

    void wait();
    // Returns once no helper is running body and none will start it: a
    // helper that has not yet taken it never does.

private:
    std::shared_ptr<struct HelperJobState> state_;
};
