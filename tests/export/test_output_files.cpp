// The exporter's files over an earlier export of the same name: killed at
// every step of the commit and at random moments, two exports at once,
// files that cannot be replaced, interruptions, and links planted at every
// name the commit uses. The earlier export has more pages than the new
// one, so stale pages show.
//
// Kills during the commit are counted in system calls, as the maker's
// save test does: the program runs under ptrace, and from the entry of the
// call that makes the commit marker the k-th system call is where it dies.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "export/output_files.h"
#include "export_fixture.h"
#include "tests/support/inode_flags.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
// Every entry of a folder: a link, a folder, a page's size and a hash of
// its pixels (the compressed bytes of one page may differ from run to run),
// or a file's size and a hash of its bytes.
using Snapshot = std::map<std::string, std::string>;

// The earlier export: 7 small pages; the new one: 1 page, another font.
std::vector<std::string> earlierArgs(const std::string& out) {
    return {"--font", kSans, "--size", "24", "--page", "64x64", "--workers", "1", "--output", out};
}
std::vector<std::string> newerArgs(const std::string& out) {
    return {"--font", kSerif, "--size", "16", "--page", "256x256", "--workers", "1", "--output", out};
}

Snapshot snapshot(const fs::path& dir) {
    Snapshot s;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename();
        if (fs::is_symlink(e.symlink_status())) {
            s[name] = "link";
        } else if (fs::is_directory(e.status())) {
            s[name] = "folder";
        } else {
            const std::string bytes = readBytes(e.path());
            Rgba page;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && decodePng(bytes, page)) {
                s[name] = std::to_string(page.width) + "x" + std::to_string(page.height) + " pixels, hash " +
                          std::to_string(std::hash<std::string>()(std::string(page.px.begin(), page.px.end())));
            } else {
                s[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
            }
        }
    }
    return s;
}

// Makes dir hold exactly the files of from.
void restore(const fs::path& dir, const fs::path& from) {
    fs::remove_all(dir);
    fs::create_directory(dir);
    if (!from.empty())
        for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), dir / e.path().filename());
}

bool hasMarker(const Snapshot& s) {
    for (const auto& e : s)
        if (e.first[0] == '.' && e.first.size() > 7 && e.first.compare(e.first.size() - 7, 7, ".commit") == 0) return true;
    return false;
}

// The entries not hidden.
Snapshot visible(const Snapshot& s) {
    Snapshot v;
    for (const auto& e : s)
        if (e.first[0] != '.') v.insert(e);
    return v;
}

std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> v{const_cast<char*>(kProgram.c_str())};
    for (std::string& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

// Starts the program with its output thrown away; traced: under ptrace,
// stopped at its start.
pid_t start(std::vector<std::string> args, bool traced = false) {
    std::vector<char*> argv = argvOf(args);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// A string of the traced process.
std::string peekString(pid_t pid, unsigned long long address) {
    std::string s;
    for (int i = 0; i < 64; ++i) {
        errno = 0;
        const long word = ptrace(PTRACE_PEEKDATA, pid, address + 8 * i, nullptr);
        if (errno != 0) break;
        for (int b = 0; b < 8; ++b) {
            const char c = static_cast<char>((static_cast<unsigned long>(word) >> (8 * b)) & 0xFF);
            if (c == '\0') return s;
            s += c;
        }
    }
    return s;
}

enum class Traced { Killed, EndedFirst, Refused };

// Runs the traced program until `call` system calls after the entry of the
// one that creates the commit marker (0: that one), and kills it there.
Traced killInCommit(pid_t pid, int call) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return Traced::Refused;
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        return Traced::Refused;
    bool entry = false;
    int counted = -1, deliver = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0) return Traced::Refused;
        if (waitpid(pid, &status, 0) != pid) return Traced::Refused;
        if (WIFEXITED(status) || WIFSIGNALED(status)) return Traced::EndedFirst;
        const int sig = WSTOPSIG(status);
        deliver = 0;
        if (sig != (SIGTRAP | 0x80)) {
            if (sig != SIGTRAP && sig != SIGSTOP) deliver = sig;
            continue;
        }
        entry = !entry;
        if (!entry) continue;
        if (counted < 0) {
            user_regs_struct regs{};
            if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return Traced::Refused;
            if (regs.orig_rax != SYS_openat) continue;
            const std::string name = peekString(pid, regs.rsi);
            if (name.size() < 7 || name.compare(name.size() - 7, 7, ".commit") != 0) continue;
            counted = 0;
        } else {
            ++counted;
        }
        if (counted == call) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return Traced::Killed;
        }
    }
}

class OutputFilesTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        for (const char* ref : {"a", "b"}) fs::create_directory(dir_ / ref);
        ASSERT_EQ(runProgram(earlierArgs(path("a/f")), dir_.string()).code, 0);
        ASSERT_EQ(runProgram(newerArgs(path("b/f")), dir_.string()).code, 0);
        earlier_ = snapshot(dir_ / "a");
        newer_ = snapshot(dir_ / "b");
        ASSERT_GT(earlier_.size(), newer_.size() + 3) << "the earlier export must have more pages";
        out_ = dir_ / "out";
        restore(out_, dir_ / "a");
    }
    // After an interrupted export: either export whole, or a commit in
    // progress; then the next export leaves exactly its own files.
    void expectRecovered(const char* when) {
        SCOPED_TRACE(when);
        const Snapshot left = snapshot(out_);
        if (!hasMarker(left)) {
            EXPECT_TRUE(visible(left) == earlier_ || visible(left) == newer_)
                << "no commit marker, yet neither export is whole: " << testing::PrintToString(visible(left));
        }
        ASSERT_EQ(runProgram(newerArgs((out_ / "f").string()), dir_.string()).code, 0);
        EXPECT_EQ(snapshot(out_), newer_);
    }
    Snapshot earlier_, newer_;
    fs::path out_;
};

TEST_F(OutputFilesTest, AKilledExportIsWholeOrFinishedByTheNextOne) {
    int killed = 0, inProgress = 0;
    for (int call = 0; call < 40; ++call) {
        restore(out_, dir_ / "a");
        const pid_t pid = start(newerArgs((out_ / "f").string()), true);
        const Traced t = killInCommit(pid, call);
        if (t == Traced::Refused) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            std::printf("  ptrace refused here: only random moments\n");
            break;
        }
        if (t == Traced::EndedFirst) break;  // past the commit's last call
        ++killed;
        inProgress += hasMarker(snapshot(out_));
        expectRecovered(("killed at commit call " + std::to_string(call)).c_str());
        if (HasFailure()) return;
    }
    EXPECT_TRUE(killed == 0 || inProgress > 0) << "no kill landed inside a commit";

    // Random moments over a whole run, writing included.
    restore(out_, dir_ / "a");
    const auto t0 = Clock::now();
    ASSERT_EQ(waitFor(start(newerArgs((out_ / "f").string()))), 0);
    const auto run = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
    std::mt19937 rng(20261221);
    for (int round = 0; round < 40; ++round) {
        restore(out_, dir_ / "a");
        const pid_t pid = start(newerArgs((out_ / "f").string()));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % (run.count() + 1)));
        kill(pid, SIGKILL);
        waitFor(pid);
        expectRecovered(("random kill " + std::to_string(round)).c_str());
        if (HasFailure()) return;
    }
}

TEST_F(OutputFilesTest, TwoExportsToOneNameAtOnceLeaveOneWhole) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        restore(out_, round % 2 ? dir_ / "a" : fs::path());
        const pid_t a = start(earlierArgs((out_ / "f").string()));
        const pid_t b = start(newerArgs((out_ / "f").string()));
        EXPECT_EQ(waitFor(a), 0);
        EXPECT_EQ(waitFor(b), 0);
        const Snapshot s = snapshot(out_);
        EXPECT_TRUE(s == earlier_ || s == newer_) << s.size() << " entries, a mix";
        if (HasFailure()) return;
    }
}

// A descriptor that cannot be replaced fails the run after the pages and
// the preview were staged, and every earlier file stays as it was.
TEST_F(OutputFilesTest, ADescriptorThatCannotBeReplacedKeepsEveryEarlierFile) {
    const std::string fnt = (out_ / "f.fnt").string();
    struct Row {
        const char* what;
        std::function<bool()> before;
        std::function<void()> after;
    } rows[] = {
        {"immutable descriptor", [&] { return setInodeFlag(fnt, FS_IMMUTABLE_FL, true); },
         [&] { setInodeFlag(fnt, FS_IMMUTABLE_FL, false); }},
        {"a folder in its place",
         [&] {
             fs::remove(fnt);
             fs::create_directory(fnt);
             writeBytes(fnt + "/inside", "kept");
             return true;
         },
         [] {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        restore(out_, dir_ / "a");
        writeBytes((out_ / "preview.png").string(), "the earlier preview");
        if (!row.before()) {
            std::printf("  [ skipped row ] %s: the file system or user cannot set the flag\n", row.what);
            continue;
        }
        const Snapshot before = snapshot(out_);
        std::vector<std::string> args = newerArgs((out_ / "f").string());
        args.insert(args.end(), {"--preview", "Ab", (out_ / "preview.png").string()});
        const RunResult r = runProgram(args, dir_.string());
        const Snapshot after = snapshot(out_);
        row.after();
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("f.fnt"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(after, before);
        if (fs::is_directory(fnt)) {
            EXPECT_EQ(readBytes(fnt + "/inside"), "kept");
        }
    }
}

// SIGINT and SIGTERM before the commit remove the temporaries and end with
// 128 + the signal; during it they let it finish.
TEST_F(OutputFilesTest, InterruptionsLeaveNothingAndTheEarlierExportWhole) {
    // A run long enough to be caught while it renders and writes pages.
    const auto longer = [&](const std::string& out) {
        return std::vector<std::string>{"--font", kCjk, "--chars", "0x4E00-0x51FF", "--size", "40",
                                        "--page", "512x512", "--workers", "2", "--output", out};
    };
    restore(out_, fs::path());
    const auto t0 = Clock::now();
    ASSERT_EQ(waitFor(start(longer((out_ / "f").string()))), 0);
    const auto run = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0);
    const Snapshot whole = snapshot(out_);
    std::mt19937 rng(7);
    int interrupted = 0;
    for (int round = 0; round < 16; ++round) {
        const int sig = round % 2 ? SIGTERM : SIGINT;
        SCOPED_TRACE(testing::Message() << "round " << round << " signal " << sig);
        restore(out_, dir_ / "a");
        const pid_t pid = start(longer((out_ / "f").string()));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % (run.count() + 1)));
        kill(pid, sig);
        const int code = waitFor(pid);
        const Snapshot s = snapshot(out_);
        if (code == 0 || s == whole) {
            EXPECT_EQ(s, whole);  // finished first, or the commit was under way
            EXPECT_TRUE(code == 0 || code == 128 + sig) << code;
        } else {
            ++interrupted;
            EXPECT_EQ(code, 128 + sig);
            EXPECT_EQ(s, earlier_);
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(interrupted, 0);
}

// Links planted at the names the commit uses (the files' own, a stale
// page's, the lock file's, temporaries' and the marker's of the export's
// pattern) are never written through; what they point to stays.
TEST_F(OutputFilesTest, PlantedLinksAreNeverWrittenThrough) {
    const std::string outside = path("outside");
    writeBytes(outside, "outside the folder");
    const std::string key = outputKey("f");
    const std::vector<std::string> pattern = {"." + key + ".lock", "." + key + ".AAAAAAAA.0",
                                              "." + key + ".AAAAAAAA.1", "." + key + ".AAAAAAAA.commit"};
    // The pages' names, the stale page f_5.png among them, and the pattern's.
    std::vector<std::string> planted = {"f_0.png", "f_5.png"};
    planted.insert(planted.end(), pattern.begin(), pattern.end());
    // The descriptor's name: what it points to is no earlier descriptor, so
    // the earlier pages are not known to be stale and stay.
    std::vector<std::string> atDescriptor = {"f.fnt"};
    atDescriptor.insert(atDescriptor.end(), pattern.begin(), pattern.end());
    for (const auto& names : {planted, atDescriptor}) {
        SCOPED_TRACE(names.front());
        restore(out_, dir_ / "a");
        for (const std::string& p : names) {
            fs::remove(out_ / p);
            ASSERT_EQ(symlink(outside.c_str(), (out_ / p).c_str()), 0) << p;
        }
        Snapshot expected = newer_;
        if (names.front() == "f.fnt") {
            for (const auto& e : earlier_)
                if (newer_.count(e.first) == 0) expected.insert(e);
        }
        const RunResult r = runProgram(newerArgs((out_ / "f").string()), dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(readBytes(outside), "outside the folder");
        EXPECT_EQ(snapshot(out_), expected);
    }
}

}  // namespace
