// Threads of a bounded stack.
//
// A thread started the standard way reserves a stack as large as the
// process's stack limit (8 MB by default) in address space. The export's
// workers need far less, and a machine of many cores with two sets of them
// at once would spend a limit such as ulimit -v 1000000 on stacks alone.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

size_t threadStackBytes();
// The stack each such thread gets: enough for FreeType, HarfBuzz and zlib
// with room to spare (more under the sanitizers, whose frames are larger).

class SystemThread {
public:
    SystemThread();
    ~SystemThread();
    // Waits for a thread still running.
    SystemThread(const SystemThread&) = delete;
    SystemThread& operator=(const SystemThread&) = delete;

    bool start(std::function<void()> body);
    // Runs body on a new thread. False, with body not run, when the system
    // cannot start one (out of memory, of threads or of address space) or
    // a thread is still running here. body must not throw.

    bool running() const;
    // True from a successful start until join.

    void join();
    // Waits for the thread to end; at once when none is running.

private:
    struct State;
    std::unique_ptr<State> state_;
};
