// What the program knows of itself: its own folder, and whether stderr is a
// terminal (a pseudo-terminal, a pipe and a file in its place).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/process.h"

namespace {

TEST(Process, ProgramFolderIsWhereThisTestProgramLies) {
    // The test programs of this folder are built into the build tree's tests/platform.
    char real[PATH_MAX];
    ASSERT_NE(realpath(BFM_BINARY_DIR "/tests/platform", real), nullptr);
    EXPECT_EQ(programFolder(), std::string(real));
}

// Puts fd in place of stderr for one question, then puts stderr back.
bool askWithStderrAs(int fd) {
    const int saved = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    const bool answer = stderrIsTerminal();
    dup2(saved, STDERR_FILENO);
    close(saved);
    return answer;
}

TEST(Process, StderrIsATerminalOnlyWhenItIsOne) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int follower = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(follower, 0);
    EXPECT_TRUE(askWithStderrAs(follower));
    close(follower);
    close(terminal);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_FALSE(askWithStderrAs(pipeFds[1]));
    close(pipeFds[0]);
    close(pipeFds[1]);

    const int devNull = open("/dev/null", O_WRONLY);
    ASSERT_GE(devNull, 0);
    EXPECT_FALSE(askWithStderrAs(devNull));
    close(devNull);
}

}  // namespace
