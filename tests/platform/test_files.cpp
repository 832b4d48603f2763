// The file system: current directory, listing by pattern and attribute mask,
// the readable test and whole-file reads and writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {
using Names = std::vector<std::string>;

// Runs each test inside a fresh temporary directory and comes back after.
struct FilesTest : ::testing::Test {
    std::string home, dir;
    // A value of -1 means that the test opened no socket, and TearDown then has nothing to close.
    int socketFd = -1;
    void SetUp() override {
        // The directory must be noted before the change below, because TearDown goes back to it.
        home = currentDirectory();
        char tmpl[] = "/tmp/bfm_files_XXXXXX";
        // mkdtemp writes the real name over the X characters, so the template has to be a writable
        // array and dir can only be taken from it afterwards.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_TRUE(changeDirectory(dir));
    }
    void TearDown() override {
        if (socketFd >= 0) close(socketFd);
        // The process leaves the directory before it is deleted. If this fails, the function
        // returns here and the removal does not run.
        ASSERT_TRUE(changeDirectory(home));
        // The removal covers whatever the tests leave behind, such as pipes, the socket's entry
        // and read-only files. Links are removed themselves and not followed.
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // A failed assertion in here ends only this helper, and the calling test goes on with its next
    // line.
    static void touch(const std::string& name) { ASSERT_TRUE(writeWholeFile(name, "x")); }
};
}  // namespace

TEST_F(FilesTest, ListingFollowsAttributesAndByteOrder) {
    // The names cover a leading dot, capitals and small letters, and a first byte above 127. By
    // bytes the dot sorts first, then capitals, then small letters, and 0xC3 last.
    for (const char* f : {"b.txt", "a.bmp", "B.bmp", "Z.txt", "\xC3\xA4.txt", ".hidden", "locked.bmp"})
        touch(f);
    // Being read-only does not hide a file: locked.bmp is expected even with a mask of 0.
    ASSERT_EQ(chmod("locked.bmp", 0444), 0);
    ASSERT_TRUE(makeDirectory("sub"));
    ASSERT_TRUE(makeDirectory(".hdir"));
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = dir + "/sock";
    // The address was cleared and the path must be shorter than the array, so a zero byte remains
    // after the copied characters, which copy itself does not add.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    sockPath.copy(addr.sun_path, sockPath.size());
    // Binding is what creates the directory entry; the socket never has to listen. The handle
    // stays open until TearDown.
    ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Links are sorted by what they lead to: linkdir is listed among the directories and linkfile
    // among the files, while dangling leads nowhere and counts as a system entry.
    ASSERT_EQ(symlink("sub", "linkdir"), 0);
    ASSERT_EQ(symlink("a.bmp", "linkfile"), 0);
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);

    struct Case {
        const char* pattern;
        int32_t mask;
        Names expected;
    };
    // With the directory bit set, ordinary files drop out of the answer even when the hidden and
    // system bits are set too.
    const int32_t dirs = kAttrDirectory | kAttrHidden | kAttrSystem;
    // The directory bit switches from files to directories, while the hidden and system bits add
    // to whichever kind is listed. So kAttrSystem alone gives the files plus pipe, sock and
    // dangling, but not .hidden. Patterns tell case apart: "[ab]*" finds a.bmp but not B.bmp.
    const std::vector<Case> cases = {
        // Files: archive is allowed whenever the mask lacks the directory bit.
        {"*", kAttrHidden, {".hidden", "B.bmp", "Z.txt", "a.bmp", "b.txt", "linkfile", "locked.bmp", "\xC3\xA4.txt"}},
        {"*", 0, {"B.bmp", "Z.txt", "a.bmp", "b.txt", "linkfile", "locked.bmp", "\xC3\xA4.txt"}},
        // Directories, hidden ones and system entries (pipe, socket, dangling link).
        {"*", dirs, {".hdir", "dangling", "linkdir", "pipe", "sock", "sub"}},
        {"*", kAttrDirectory, {"linkdir", "sub"}},
        {"*", kAttrSystem, {"B.bmp", "Z.txt", "a.bmp", "b.txt", "dangling", "linkfile", "locked.bmp", "pipe", "sock",
                            "\xC3\xA4.txt"}},
        {"*.bmp", kAttrHidden, {"B.bmp", "a.bmp", "locked.bmp"}},
        {"?.txt", 0, {"Z.txt", "b.txt"}},
        {"[ab]*", kAttrHidden, {"a.bmp", "b.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(listDirectory(c.pattern, c.mask), c.expected) << c.pattern << " " << c.mask;
}

TEST_F(FilesTest, DirectoryChangesAndFailedChangeKeepsDirectory) {
    const std::string start = currentDirectory();
    // Only the part after "/tmp/" is compared, which is the last dir.size() - 5 characters of
    // start. The same start is used for the later comparisons, so they hold even if /tmp resolves
    // to another path.
    EXPECT_EQ(start.substr(start.size() - dir.size() + 5), dir.substr(5));  // /tmp may be a link
    ASSERT_TRUE(makeDirectory("inner"));
    // The same name a second time is a failure, so true means that the directory was newly made.
    EXPECT_FALSE(makeDirectory("inner"));
    EXPECT_FALSE(makeDirectory(""));
    ASSERT_TRUE(changeDirectory("inner"));
    EXPECT_EQ(currentDirectory(), start + "/inner");
    EXPECT_FALSE(changeDirectory("no such folder"));
    EXPECT_FALSE(changeDirectory(""));
    // Neither the missing folder nor the empty name may move the process, not even to a parent
    // directory.
    EXPECT_EQ(currentDirectory(), start + "/inner");
    touch("plain");
    EXPECT_FALSE(changeDirectory("plain"));
    EXPECT_EQ(currentDirectory(), start + "/inner");
    ASSERT_TRUE(changeDirectory(".."));
    EXPECT_EQ(currentDirectory(), start);
}

// Each failure says why: the causes callers tell apart and the system's words.
TEST_F(FilesTest, FailedDirectoryCallsSayWhy) {
    ASSERT_TRUE(makeDirectory("inner"));
    touch("plain");
    // The usual limit for one name is 255 bytes, so 300 is refused whatever the directory holds.
    const std::string tooLong(300, 'n');
    // The row with the NUL byte passes its length, 3, explicitly. Cut off at the NUL the name
    // would be "a", a valid one, and the call would make that folder.
    const struct {
        const char* what;
        bool change;  // changeDirectory, else makeDirectory
        std::string path;
        FileFailure::Kind kind;
    } cases[] = {
        {"change to nothing", true, "no such folder", FileFailure::Missing},
        {"change to a file", true, "plain", FileFailure::NotAFolder},
        {"change below a file", true, "plain/x", FileFailure::NotAFolder},
        {"change, name too long", true, tooLong, FileFailure::NameTooLong},
        {"change to no name", true, "", FileFailure::Unknown},
        {"make where a folder is", false, "inner", FileFailure::Exists},
        {"make where a file is", false, "plain", FileFailure::Exists},
        {"make below nothing", false, "none/x", FileFailure::Missing},
        {"make below a file", false, "plain/x", FileFailure::NotAFolder},
        {"make, name too long", false, tooLong, FileFailure::NameTooLong},
        {"make with a NUL byte", false, std::string("a\0b", 3), FileFailure::Unknown},
    };
    const std::string start = currentDirectory();
    for (const auto& c : cases) {
        FileFailure why;
        // No row expects Other, so a call that fails without setting the kind is noticed.
        why.kind = FileFailure::Other;
        EXPECT_FALSE(c.change ? changeDirectory(c.path, &why) : makeDirectory(c.path, &why)) << c.what;
        EXPECT_EQ(why.kind, c.kind) << c.what;
        // In these rows Unknown goes with an empty text, and every other kind carries the system's
        // words.
        EXPECT_EQ(why.text.empty(), c.kind == FileFailure::Unknown) << c.what << ": " << why.text;
        EXPECT_EQ(currentDirectory(), start) << c.what;
    }
    FileFailure why;
    ASSERT_FALSE(changeDirectory("no such folder", &why));
    EXPECT_EQ(why.text, "No such file or directory");
}

// Every file call that fails says why through its result, in words a
// message can show; errno is nobody's business outside the platform.
TEST_F(FilesTest, FailedFileCallsSayWhyInTheirResult) {
    ASSERT_TRUE(makeDirectory("inner"));
    // The file holds five bytes, one more than the bound of 4 that a row below reads it with.
    ASSERT_TRUE(writeWholeFile("plain", "12345"));
    // Nobody writes to this pipe. An ordinary blocking open for reading would wait for a writer
    // and the test would hang, so the calls have to find out what it is without waiting.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    FolderHandle here;
    ASSERT_TRUE(openFolder(here, ".", false, false));
    std::string bytes;
    NewFile file;
    bool exchanged = false;
    // The calls take different arguments, so each is wrapped to need only the failure pointer.
    // They capture bytes, file, exchanged and here by reference, and here therefore stays open
    // until the loop has ended.
    const struct {
        const char* what;
        std::function<bool(FileFailure*)> call;
        FileFailure::Kind kind;
        const char* text;  // "" for ours, nullptr: any of the system's
    } cases[] = {
        {"read nothing", [&](FileFailure* w) { return readWholeFile("none", bytes, w); }, FileFailure::Missing,
         "No such file or directory"},
        {"read a folder", [&](FileFailure* w) { return readWholeFile("inner", bytes, w); }, FileFailure::Folder, ""},
        {"read a pipe", [&](FileFailure* w) { return readWholeFile("pipe", bytes, w); }, FileFailure::NotAFile, ""},
        {"read past the bound", [&](FileFailure* w) { return readFileAtMost("plain", 4, bytes, w); },
         FileFailure::TooLarge, ""},
        {"readable: a folder", [&](FileFailure* w) { return fileReadable("inner", w); }, FileFailure::Folder, ""},
        {"write below nothing", [&](FileFailure* w) { return writeWholeFile("none/x", "x", w); },
         FileFailure::Missing, nullptr},
        {"write a folder", [&](FileFailure* w) { return writeWholeFile("inner", "x", w); }, FileFailure::Folder,
         "Is a directory"},
        {"rename nothing", [&](FileFailure* w) { return renameFile("none", "x", w); }, FileFailure::Missing, nullptr},
        {"remove nothing", [&](FileFailure* w) { return removeFile("none", w); }, FileFailure::Missing, nullptr},
        {"open a file as a folder", [&](FileFailure* w) {
             // The handle lives only inside the call: opening has to fail, so nothing is left to
             // close.
             FolderHandle f;
             return openFolder(f, "plain", false, false, w);
         },
         FileFailure::NotAFolder, "Not a directory"},
        {"create over a file", [&](FileFailure* w) { return createNewFile(here, "plain", file, w); },
         FileFailure::Exists, "File exists"},
        {"create a path, not a name", [&](FileFailure* w) { return createNewFile(here, "inner/x", file, w); },
         FileFailure::Unknown, nullptr},
        {"move nothing", [&](FileFailure* w) { return moveEntry(here, "none", "plain", exchanged, w); },
         FileFailure::Missing, nullptr},
        {"swap with nothing", [&](FileFailure* w) { return swapEntries(here, "plain", "none", w); },
         FileFailure::Missing, nullptr},
        {"remove a folder's entry", [&](FileFailure* w) { return removeEntry(here, "inner", w); },
         FileFailure::Folder, nullptr},
        {"read a folder's pipe", [&](FileFailure* w) { return readFolderFile(here, "pipe", 100, bytes, w); },
         FileFailure::NotAFile, ""},
    };
    for (const auto& c : cases) {
        FileFailure why;
        why.kind = FileFailure::Other;
        EXPECT_FALSE(c.call(&why)) << c.what;
        EXPECT_EQ(why.kind, c.kind) << c.what << ": " << why.text;
        // With a null text only the kind is checked, and the wording is left to the system. An
        // empty text is a real expectation: the platform code refused by itself and there are no
        // system words to pass on.
        if (c.text != nullptr) {
            EXPECT_EQ(why.text, c.text) << c.what;
        }
        // A message can be shown in every case, even for the kinds whose text is empty.
        EXPECT_FALSE(failureText(why).empty()) << c.what;
    }
    closeFolder(here);

    // A file's failed writes and close keep their cause until it is finished.
    ASSERT_TRUE(openFileForWriting("/dev/full", file));
    // Writing to this device fails for lack of space, but the error may come from the write or
    // from the finish, so the two are judged together. If the write fails, the finish is skipped.
    EXPECT_FALSE(writeNewFile(file, "x", 1) && finishNewFile(file, false));
    // This finishes the file in the case where the line above stopped at the write.
    if (file.isOpen()) finishNewFile(file, false);
    // The cause can still be read after the file was finished, and finishing did not replace it
    // with a later one.
    EXPECT_EQ(file.failure().text, "No space left on device");
    EXPECT_FALSE(file.isOpen());

    // Out of file handles is said as such, not as a missing file: the
    // limit is set to the lowest free handle, so the next open fails.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // The system hands out the lowest free handle, so opening and closing a file shows which
    // number comes next. If 0 to 2 are in use this is 3, and a limit of 3 allows only 0 to 2.
    const int lowest = open("plain", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    FileFailure why;
    const bool read = readWholeFile("plain", bytes, &why);
    // The old limit is put back before the result is looked at, so a failed check cannot leave the
    // later tests without file handles.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_FALSE(read);
    EXPECT_EQ(why.text, "Too many open files");
}

// Paths that name one entry resolve alike; a link as the last part names
// itself.
TEST_F(FilesTest, ResolvedPathsNameTheEntryWhateverTheSpelling) {
    ASSERT_TRUE(makeDirectory("inner"));
    ASSERT_EQ(symlink("inner", "alias"), 0);
    // A link's target is read from the link's own folder, so this one points to inner/inner/f,
    // which does not exist. Following it could not give the path expected below.
    ASSERT_EQ(symlink("inner/f", "inner/link"), 0);
    const std::string f = dir + "/inner/f";
    // The file does not exist yet. Only the folder part has to exist, which is why "none/f" gives
    // an empty string further down.
    EXPECT_EQ(resolvedPath("inner/f"), f);
    EXPECT_EQ(resolvedPath("./inner/../inner/f"), f);
    EXPECT_EQ(resolvedPath("alias/f"), f);
    EXPECT_EQ(resolvedPath(dir + "//inner/./f"), f);
    EXPECT_EQ(resolvedPath("inner/link"), dir + "/inner/link");
    EXPECT_EQ(resolvedPath("inner/.."), dir);
    EXPECT_EQ(resolvedPath("none/f"), "");
    EXPECT_TRUE(isFolder("alias"));
    EXPECT_FALSE(isFolder("inner/f"));
    ASSERT_TRUE(writeWholeFile("inner/f", "123"));
    uint64_t size = 0;
    // The size is asked through the alias, so the folder link is followed and the three bytes of
    // inner/f are found.
    EXPECT_TRUE(fileSize("alias/f", size));
    EXPECT_EQ(size, 3u);
    EXPECT_FALSE(fileSize("none", size));
}

TEST_F(FilesTest, OnlyAnEmptyDirectoryIsRemoved) {
    ASSERT_TRUE(makeDirectory("empty"));
    ASSERT_TRUE(makeDirectory("full"));
    touch("full/x");
    touch("plain");
    // A refused removal must leave the contents in place, which the next line checks.
    EXPECT_FALSE(removeEmptyDirectory("full"));
    EXPECT_TRUE(fileReadable("full/x"));
    // A plain file is refused as well and stays; removeFile is the call for those.
    EXPECT_FALSE(removeEmptyDirectory("plain"));
    EXPECT_TRUE(fileReadable("plain"));
    EXPECT_FALSE(removeEmptyDirectory(""));
    EXPECT_TRUE(removeEmptyDirectory("empty"));
    // Failing to enter the folder shows that it is really gone and that the call did not just
    // answer true.
    EXPECT_FALSE(changeDirectory("empty"));
}

TEST_F(FilesTest, ReadableTestAndWholeFiles) {
    // The length is given because a NUL would otherwise end the string after "a". The line ending
    // and the byte 0xFF would show any conversion of text on the way.
    const std::string bytes("a\0b\r\n\xFF", 6);
    ASSERT_TRUE(writeWholeFile("data.bin", bytes));
    std::string back = "junk";
    ASSERT_TRUE(readWholeFile("data.bin", back));
    EXPECT_EQ(back, bytes);
    ASSERT_TRUE(writeWholeFile("data.bin", "shorter"));  // replaces, not appends
    ASSERT_TRUE(readWholeFile("data.bin", back));
    EXPECT_EQ(back, "shorter");

    EXPECT_TRUE(fileReadable("data.bin"));
    EXPECT_FALSE(fileReadable("missing.bin"));
    ASSERT_TRUE(makeDirectory("folder"));
    EXPECT_FALSE(fileReadable("folder"));  // a directory is no file to open
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    EXPECT_FALSE(fileReadable("pipe"));  // would block whoever reads it
    // The string is filled again so that the check after the failed read proves it was cleared: a
    // failed read leaves no old contents.
    back = "junk";
    EXPECT_FALSE(readWholeFile("missing.bin", back));
    EXPECT_TRUE(back.empty());
    EXPECT_FALSE(readWholeFile("folder", back));
    EXPECT_FALSE(writeWholeFile("no such folder/x.bin", "x"));
    EXPECT_FALSE(writeWholeFile("folder", "x"));

    ASSERT_TRUE(writeWholeFile("new.bin", "new"));
    // The target exists, and the rename replaces it without a separate removal.
    ASSERT_TRUE(renameFile("new.bin", "data.bin"));
    ASSERT_TRUE(readWholeFile("data.bin", back));
    EXPECT_EQ(back, "new");
    EXPECT_FALSE(fileReadable("new.bin"));
    EXPECT_FALSE(renameFile("new.bin", "other.bin"));
    EXPECT_TRUE(removeFile("data.bin"));
    EXPECT_FALSE(removeFile("data.bin"));
    // removeFile refuses directories, just as removeEmptyDirectory refuses files.
    EXPECT_FALSE(removeFile("folder"));
}

TEST_F(FilesTest, BoundedReadsStopAtTheLimitAndTheSizeAtOpen) {
    ASSERT_TRUE(writeWholeFile("ten.bin", "0123456789"));
    std::string back = "junk";
    // The limit is inclusive: ten bytes pass with a limit of 10. With 9 the read fails and gives
    // an empty string, not the first nine bytes.
    EXPECT_TRUE(readFileAtMost("ten.bin", 10, back));
    EXPECT_EQ(back, "0123456789");
    EXPECT_FALSE(readFileAtMost("ten.bin", 9, back));
    EXPECT_TRUE(back.empty());
    ASSERT_TRUE(makeDirectory("d"));
    EXPECT_FALSE(readFileAtMost("d", 100, back));
}

// Files made in a folder by handle: created only where nothing is, a link
// never followed, and swapped or replaced in one step.
TEST_F(FilesTest, FolderFilesAreCreatedAnewAndMovedInOneStep) {
    ASSERT_TRUE(makeDirectory("f"));
    ASSERT_TRUE(writeWholeFile("outside", "keep"));
    // Link targets count from the folder that holds the link, so this one leads to the file
    // "outside" next to f.
    ASSERT_EQ(symlink("../outside", "f/link"), 0);
    ASSERT_EQ(symlink("../nowhere", "f/dangling"), 0);
    ASSERT_TRUE(writeWholeFile("f/old", "old"));
    ASSERT_EQ(symlink("f", "linkdir"), 0);

    FolderHandle folder;
    EXPECT_FALSE(openFolder(folder, "linkdir", true, false));  // a link at the end
    ASSERT_TRUE(openFolder(folder, "linkdir", false, true));
    closeFolder(folder);
    ASSERT_TRUE(openFolder(folder, "f", true, true));

    NewFile file;
    // All three names are taken, the dangling link too. Creating through it would make the file
    // "nowhere" outside the folder, which is checked for below.
    for (const char* taken : {"link", "dangling", "old"}) EXPECT_FALSE(createNewFile(folder, taken, file)) << taken;
    // The name must be a single entry of the folder; a path that leads out of it is refused.
    EXPECT_FALSE(createNewFile(folder, "../escape", file));
    std::string back;
    ASSERT_TRUE(readWholeFile("outside", back));
    EXPECT_EQ(back, "keep");
    EXPECT_FALSE(fileReadable("nowhere"));

    ASSERT_TRUE(createNewFile(folder, "new", file));
    // The number identifies the file itself and not its name. It is still there after the file is
    // finished, and the lookup by name below must find the same one.
    EXPECT_NE(file.fileId(), 0u);
    EXPECT_TRUE(writeNewFile(file, "new", 3));
    EXPECT_TRUE(finishNewFile(file, true));
    EXPECT_EQ(folderEntry(folder, "new").fileId, file.fileId());
    EXPECT_TRUE(folderEntry(folder, "new").regularFile);
    EXPECT_FALSE(folderEntry(folder, "link").regularFile);  // the link itself
    EXPECT_TRUE(folderEntry(folder, "link").exists);

    // Over an existing file: swapped where the file system can, so the old
    // file waits under the other name.
    bool exchanged = false;
    ASSERT_TRUE(moveEntry(folder, "new", "old", exchanged));
    ASSERT_TRUE(readWholeFile("f/old", back));
    EXPECT_EQ(back, "new");
    // Without a swap the old contents are gone and the name "new" no longer exists, so there is
    // nothing more to check. With one, the swap is undone and "new" removed, so both ways leave
    // just "old" for the moves that follow.
    if (exchanged) {
        ASSERT_TRUE(readWholeFile("f/new", back));
        EXPECT_EQ(back, "old");
        EXPECT_TRUE(swapEntries(folder, "new", "old"));
        ASSERT_TRUE(readWholeFile("f/old", back));
        EXPECT_EQ(back, "old");
        EXPECT_TRUE(removeEntry(folder, "new"));
    }
    ASSERT_TRUE(moveEntry(folder, "old", "fresh", exchanged));  // nothing to swap with
    EXPECT_FALSE(exchanged);
    // The entry "old" was moved away by the call before, so there is no source any more.
    EXPECT_FALSE(moveEntry(folder, "old", "fresh", exchanged));

    ASSERT_TRUE(makeDirectory("f/sub"));
    EXPECT_FALSE(removeEntry(folder, "sub"));
    // Only the link is removed; the file it leads to still holds "keep".
    EXPECT_TRUE(removeEntry(folder, "link"));
    ASSERT_TRUE(readWholeFile("outside", back));
    EXPECT_EQ(back, "keep");
    EXPECT_TRUE(syncFolder(folder));
    std::vector<std::string> names = folderEntries(folder);
    // The names are sorted here, so the comparison does not depend on the order in which the
    // folder gives them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{"dangling", "fresh", "sub"}));
    closeFolder(folder);
    // A closed handle gives an empty list. The folder still holds three entries, so the emptiness
    // comes from the handle.
    EXPECT_TRUE(folderEntries(folder).empty());
}
