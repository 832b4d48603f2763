// Files replaced together in one folder: a commit over earlier files with
// stale ones to remove, a move that fails and swaps every earlier one back,
// and a commit a process left half done, finished or undone by the next
// settle. The interrupted states are made by a child process that stops
// where a kill would (no destructors), and by moves undone by hand.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/staged_files.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// ".set.TOKEN.N" for the files, ".set.TOKEN.commit" for the marker.
struct TestNames : StagedNames {
    std::string temporary(const std::string& token, size_t index, const std::string&) const override {
        return ".set." + token + "." + std::to_string(index);
    }
    std::string marker(const std::string& token, uint64_t) const override { return ".set." + token + ".commit"; }
    Parsed parse(const std::string& entry) const override {
        Parsed p;
        if (entry.rfind(".set.", 0) != 0 || entry.size() < 5 + 8 + 2 || entry[13] != '.') return p;
        const std::string rest = entry.substr(14);
        if (rest == "commit") {
            p.kind = Parsed::Marker;
        } else if (!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos) {
            p.kind = Parsed::Temporary;
        } else {
            return p;
        }
        p.token = entry.substr(5, 8);
        return p;
    }
    std::string tokenPrefix(const std::string& token) const override { return ".set." + token + "."; }
};

// Every entry of the folder with its bytes ("<folder>" for a folder).
using Listing = std::map<std::string, std::string>;
Listing listing(const TempFolder& dir) {
    Listing out;
    for (const auto& e : fs::directory_iterator(dir.path()))
        out[e.path().filename()] = e.is_directory() ? "<folder>" : readBytes(e.path());
    return out;
}

// Runs body in a child process that then ends at once, as a killed one
// would: nothing of its sets is tidied up.
void inChildThatStops(const std::function<bool()>& body) {
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's part failed";
}

struct StagedFilesTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir_.made());
        ASSERT_TRUE(openFolder(folder_, dir_.str(), true, false));
    }
    void TearDown() override { closeFolder(folder_); }
    void put(const std::string& name, const std::string& bytes) { ASSERT_TRUE(writeBytes(dir_ / name, bytes)); }
    // The earlier files: a and b, and c, which the new set leaves stale.
    void earlier() {
        put("a", "old a");
        put("b", "old b");
        put("c", "old c");
        put("other", "not ours");
    }
    // A set writing new versions of a and b and a new file d.
    bool stage(StagedSet& set) {
        std::string why;
        for (const char* f : {"a", "b", "d"})
            if (!set.write(f, std::string("new ") + f, why)) return false;
        return true;
    }
    TempFolder dir_{"bfm-staged"};
    FolderHandle folder_;
    TestNames names_;
};

const Listing kEarlier = {{"a", "old a"}, {"b", "old b"}, {"c", "old c"}, {"other", "not ours"}};
const Listing kCommitted = {{"a", "new a"}, {"b", "new b"}, {"d", "new d"}, {"other", "not ours"}};

TEST_F(StagedFilesTest, ACommitReplacesTheFilesAndRemovesOnlyTheStaleOnes) {
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "with sync" : "without sync");
        for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
        earlier();
        StagedSet set(folder_, names_, sync);
        ASSERT_TRUE(stage(set));
        EXPECT_EQ(listing(dir_).size(), kEarlier.size() + 3) << "three temporaries beside the earlier files";
        std::string why;
        // "other" is not asked for; a stale name that is one of the set's
        // files, or a path, is never removed.
        ASSERT_TRUE(set.commit({"c", "a", "../x"}, why)) << why;
        EXPECT_EQ(listing(dir_), kCommitted);
        EXPECT_EQ(set.finals(), (std::vector<std::string>{"a", "b", "d"}));
    }
    // Into an empty folder (nothing to swap with).
    for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
    StagedSet set(folder_, names_, false);
    ASSERT_TRUE(stage(set));
    std::string why;
    ASSERT_TRUE(set.commit({}, why)) << why;
    EXPECT_EQ(listing(dir_), (Listing{{"a", "new a"}, {"b", "new b"}, {"d", "new d"}}));
}

// The entry of the set's index-th temporary ("" when there is none).
std::string temporaryOf(const TempFolder& dir, size_t index) {
    const std::string end = "." + std::to_string(index);
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename();
        if (name.rfind(".set.", 0) == 0 && name.size() > end.size() &&
            name.compare(name.size() - end.size(), end.size(), end) == 0)
            return name;
    }
    return "";
}

// The index-th temporary of the set that made temporary.
std::string sameToken(const std::string& temporary, size_t index) {
    return temporary.substr(0, temporary.rfind('.') + 1) + std::to_string(index);
}

TEST_F(StagedFilesTest, ASetThatCannotCommitLeavesTheEarlierFilesAsTheyWere) {
    struct Row {
        const char* what;
        std::function<void(StagedFilesTest&, StagedSet&)> before;  // between staging and the commit
        bool placed;                                                 // place() itself succeeds
        std::function<void(StagedSet&)> after;                       // after a successful place()
    };
    const Row rows[] = {
        {"a folder at a new file's name", [](StagedFilesTest& t, StagedSet&) { fs::create_directory(t.dir_ / "d"); },
         false, nullptr},
        {"a folder at an earlier file's name",
         [](StagedFilesTest& t, StagedSet&) {
             fs::remove(t.dir_ / "b");
             fs::create_directory(t.dir_ / "b");
         },
         false, nullptr},
        // The second file cannot move: the first, already swapped in, goes back.
        {"the second temporary gone before it moves",
         [](StagedFilesTest& t, StagedSet&) { fs::remove(t.dir_ / temporaryOf(t.dir_, 1)); }, false, nullptr},
        {"a file begun but never finished",
         [](StagedFilesTest&, StagedSet& set) {
             NewFile file;
             std::string why;
             ASSERT_TRUE(set.create("e", file, why)) << why;
             writeNewFile(file, "half", 4);
         },
         false, nullptr},
        {"placed, then put back", nullptr, true, [](StagedSet& set) { EXPECT_TRUE(set.putBack()); }},
        {"placed, then given up without completing", nullptr, true, [](StagedSet&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
        earlier();
        Listing expected = listing(dir_);
        {
            StagedSet set(folder_, names_, false);
            ASSERT_TRUE(stage(set));
            if (row.before) row.before(*this, set);
            expected = listing(dir_);
            for (auto it = expected.begin(); it != expected.end();)
                it = it->first[0] == '.' ? expected.erase(it) : std::next(it);
            std::string why;
            EXPECT_EQ(set.place({"c"}, why), row.placed) << why;
            if (!row.placed) {
                EXPECT_FALSE(why.empty());
            } else {
                EXPECT_EQ(listing(dir_).at("a"), "new a");
                row.after(set);
            }
        }
        EXPECT_EQ(listing(dir_), expected) << "every earlier file back, no temporary left";
    }
}

// A commit interrupted at each stage, settled by the next writer.
TEST_F(StagedFilesTest, ASettleFinishesAnInterruptedCommitOrRemovesWhatNeverBegan) {
    const auto stageOnly = [this] {
        StagedSet* set = new StagedSet(folder_, names_, false);  // never destroyed: the process stops
        return stage(*set);
    };
    const auto stageAndPlace = [this] {
        StagedSet* set = new StagedSet(folder_, names_, false);
        std::string why;
        return stage(*set) && set->place({"c"}, why);
    };
    struct Row {
        const char* what;
        std::function<bool()> child;
        std::function<void(StagedFilesTest&)> then;  // what the kill left, changed by hand
        const Listing& settled;
    };
    const Row rows[] = {
        {"stopped before the marker", stageOnly, nullptr, kEarlier},
        {"stopped once every file had moved", stageAndPlace, nullptr, kCommitted},
        // b and d swapped back by hand: the kill came before they moved.
        {"stopped after the first file moved", stageAndPlace,
         [](StagedFilesTest& t) {
             ASSERT_TRUE(swapEntries(t.folder_, temporaryOf(t.dir_, 1), "b"));
             ASSERT_TRUE(renameEntry(t.folder_, "d", sameToken(temporaryOf(t.dir_, 0), 2)));
         },
         kCommitted},
        {"stopped before any file moved", stageAndPlace,
         [](StagedFilesTest& t) {
             ASSERT_TRUE(swapEntries(t.folder_, temporaryOf(t.dir_, 0), "a"));
             ASSERT_TRUE(swapEntries(t.folder_, temporaryOf(t.dir_, 1), "b"));
             ASSERT_TRUE(renameEntry(t.folder_, "d", sameToken(temporaryOf(t.dir_, 0), 2)));
         },
         kCommitted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
        earlier();
        inChildThatStops(row.child);
        if (row.then) row.then(*this);
        EXPECT_GT(listing(dir_).size(), kEarlier.size()) << "the stopped set left its files";
        EXPECT_TRUE(settleStaged(folder_, names_, false));
        EXPECT_EQ(listing(dir_), row.settled);
        // A second settle finds nothing to do.
        EXPECT_TRUE(settleStaged(folder_, names_, false));
        EXPECT_EQ(listing(dir_), row.settled);
    }
}

}  // namespace
