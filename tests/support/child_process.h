// Running a piece of a test in a forked child, under an address-space and a
// time limit, for inputs that would take all memory or block for ever if
// our code did not stop them.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// AddressSanitizer reserves terabytes of shadow memory at start, so no
// address-space limit can hold a sanitizer build: rows that need one run in
// the normal build only.
#if defined(__SANITIZE_ADDRESS__)
#define BFM_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BFM_UNDER_ASAN 1
#endif
#endif
#ifdef BFM_UNDER_ASAN
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif

struct ChildResult {
    int status = -1;     // exit status, or -signal when killed
    long maxRssKib = 0;  // peak resident size
};

// Runs body in a forked child under an address-space limit (0: none) and a
// time limit in seconds (SIGALRM when it runs out); body's answer is the
// child's exit status.
inline ChildResult inChild(rlim_t addressSpace, int seconds, const std::function<int()>& body) {
    ChildResult r;
    const pid_t pid = fork();
    if (pid == 0) {
        if (addressSpace != 0) {
            const rlimit limit{addressSpace, addressSpace};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(90);
        }
        alarm(static_cast<unsigned>(seconds));
        _exit(body());
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.maxRssKib = usage.ru_maxrss;
    return r;
}
