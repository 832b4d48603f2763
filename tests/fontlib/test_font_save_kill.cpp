// A save killed at any moment: a child saves two different fonts in turn
// over one folder and is killed with SIGKILL at random moments. After each
// kill loadFont must give one whole pair, either font exactly, and leave the
// folder holding nothing but the pair and what the user keeps there.
//
// Most moments are counted in system calls: the steps between two of them
// (one rename and the next, say) last microseconds, and random times seldom
// land there. The child runs under ptrace and is stopped at the entry of
// its k-th system call in one save, k over every call of the save in random
// order, and killed there; this reaches every step of a save in both
// directions. The other moments are random times while the child saves the
// two fonts in turn, which land inside long writes and flushes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "tests/fontlib/fontlib_fixture.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Two fonts that differ in every part: sheet size, pixels, style, range and
// metrics, so a sheet of one with the descriptor of the other shows.
void makeFont(BitmapFont& font, int which) {
    initFont(font);
    const int32_t w = which == 0 ? 300 : 700, h = which == 0 ? 40 : 90;
    giveSheet(font, w, h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) sheetAt(font, x, y) = uint32_t(x * 7 + y * 131 + which) * 2654435761u;
    font.style = which == 0 ? LibraryOptimized : Condensed;
    font.baseline = which == 0 ? 30 : 70;
    font.firstChar = which == 0 ? 32 : 65;
    font.lastChar = which == 0 ? 126 : 90;
    for (int32_t c = font.firstChar; c <= font.lastChar; ++c)
        font.glyphs[c] = {c * 2, c % 9 + which, 3 + which, 10 + c % 5, -which, c % 3};
}

bool sameFont(const BitmapFont& a, const BitmapFont& b) {
    if (a.sheet == nullptr || b.sheet == nullptr || a.sheetWidth != b.sheetWidth ||
        a.sheetHeight != b.sheetHeight || a.style != b.style || a.baseline != b.baseline ||
        a.firstChar != b.firstChar || a.lastChar != b.lastChar)
        return false;
    for (int c = 0; c < 256; ++c)
        if (std::memcmp(&a.glyphs[c], &b.glyphs[c], sizeof(GlyphMetrics)) != 0) return false;
    for (int32_t y = 0; y < a.sheetHeight; ++y)
        if (std::memcmp(pixelAddress(a.sheet, 0, y), pixelAddress(b.sheet, 0, y), size_t(a.sheetWidth) * 4) != 0)
            return false;
    return true;
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Saves the two fonts in turn until killed.
[[noreturn]] void saveForever(BitmapFont (&fonts)[2]) {
    for (int i = 0;; ++i) {
        std::string n = "K.bmp";
        saveFont(fonts[i % 2], n);
    }
}

// Under ptrace from the start, saves font once and ends.
[[noreturn]] void saveOnceTraced(BitmapFont& font) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
    raise(SIGSTOP);
    std::string n = "K.bmp";
    _exit(saveFont(font, n) ? 0 : 4);
}

enum class Traced { Killed, EndedFirst, Refused };

// Lets the traced child run to the entry of its call-th system call, then
// kills it there. Stops alternate between a call's entry and its exit.
Traced killAtSystemCall(pid_t pid, int call) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return Traced::Refused;
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        return Traced::Refused;
    int stops = 0, deliver = 0;
    while (stops < 2 * call - 1) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) return Traced::Refused;
        if (waitpid(pid, &status, 0) != pid) return Traced::Refused;
        if (WIFEXITED(status)) return Traced::EndedFirst;
        const int sig = WSTOPSIG(status);
        deliver = 0;
        if (sig == (SIGTRAP | 0x80)) ++stops;
        else if (sig != SIGTRAP && sig != SIGSTOP) deliver = sig;
    }
    kill(pid, SIGKILL);
    return Traced::Killed;
}

using SaveKill = InTempDir;

// After a kill: loadFont gives one of the two fonts whole, and the folder
// holds the pair and the user's file only.
void expectOneWholePair(BitmapFont (&fonts)[2]) {
    BitmapFont loaded;
    initFont(loaded);
    std::string path = "K/K.bmp";
    EXPECT_TRUE(loadFont(loaded, path));
    EXPECT_TRUE(sameFont(loaded, fonts[0]) || sameFont(loaded, fonts[1]))
        << "a " << loaded.sheetWidth << " x " << loaded.sheetHeight << " font of style " << loaded.style;
    destroyFont(loaded);
    EXPECT_EQ(entriesOf("K"), (std::vector<std::string>{"K.bmp", "K.descriptor", "notes.txt"}));
}

TEST_F(SaveKill, AKilledSaveLeavesOneWholePair) {
    BitmapFont fonts[2];
    makeFont(fonts[0], 0);
    makeFont(fonts[1], 1);
    std::string name = "K.bmp";
    ASSERT_TRUE(saveFont(fonts[0], name));
    writeBytes("K/notes.txt", "the user's own file");
    std::mt19937 rng(20261221);
    int kills = 0, leftUnfinished = 0;
    const auto start = Clock::now();

    // 2 x 40 moments counted in system calls (a save makes about 35).
    bool tracing = true;
    for (int to = 0; to < 2 && tracing; ++to) {
        std::vector<int> calls(40);
        for (int k = 0; k < 40; ++k) calls[k] = k + 1;
        std::shuffle(calls.begin(), calls.end(), rng);
        for (int call : calls) {
            SCOPED_TRACE(testing::Message() << "font " << to << " killed at system call " << call);
            name = "K.bmp";
            ASSERT_TRUE(saveFont(fonts[1 - to], name));
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) saveOnceTraced(fonts[to]);
            const Traced t = killAtSystemCall(pid, call);
            if (t == Traced::Refused) kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            if (t == Traced::Refused) {
                tracing = false;
                break;
            }
            if (t == Traced::Killed) ++kills;
            if (entriesOf("K").size() > 3) ++leftUnfinished;
            expectOneWholePair(fonts);
            if (HasFailure()) return;
        }
    }
    if (!tracing) std::printf("  ptrace refused here: every moment is a random time\n");

    // The rest at random times, over a few saves' worth of time.
    const auto t0 = Clock::now();
    for (int i = 0; i < 4; ++i) {
        name = "K.bmp";
        ASSERT_TRUE(saveFont(fonts[i % 2], name));
    }
    const auto window = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0) * 3 / 4;
    while (kills < 100) {
        SCOPED_TRACE(testing::Message() << "kill " << kills << " at a random time");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) saveForever(fonts);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % (window.count() + 1)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;
        if (entriesOf("K").size() > 3) ++leftUnfinished;
        expectOneWholePair(fonts);
        if (HasFailure()) return;
        ASSERT_LT(Clock::now() - start, std::chrono::seconds(25)) << "kills take too long";
    }
    // The moments must have hit saves at work, not only the gaps between.
    EXPECT_GT(leftUnfinished, 0);
    EXPECT_EQ(readBytes("K/notes.txt"), "the user's own file");
    destroyFont(fonts[0]);
    destroyFont(fonts[1]);
}

}  // namespace
