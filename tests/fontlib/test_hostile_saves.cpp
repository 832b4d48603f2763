// Saves that meet hostile folders: links planted where a save writes, names
// that cannot be saved, and failures in the middle of a save that must keep
// the earlier copy whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "platform/bmp.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "tests/fontlib/hostile_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/inode_flags.h"

namespace fs = std::filesystem;

namespace {

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A save writes only under fresh names of its own. Links planted at the
// names an older save used, at names of the save's own pattern and in place
// of the folder are never written through; the file they point to stays.
TEST_F(Hostile, PlantedLinksAreNeverWrittenThrough) {
    saveSmallFont("Keep");
    ASSERT_TRUE(writeWholeFile(top_ / "outside", "outside the folder"));
    const std::string outside = (top_ / "outside").string();
    const std::vector<std::string> planted = {
        "Keep/Keep.bmp.tmp",          "Keep/Keep.descriptor.tmp",          // an older save's names
        "Keep/Keep.bmp~AAAAAAAA",     "Keep/Keep.descriptor~AAAAAAAA",     // the save's own pattern
        "Keep/Keep.commit~AAAAAAAA-00000001",  "Keep/Keep.bmp~zzzzzzzz",
    };
    for (const std::string& p : planted) ASSERT_EQ(symlink(outside.c_str(), p.c_str()), 0) << p;
    BitmapFont f;
    initFont(f);
    ASSERT_TRUE(createSheet(f, 8, 2, 0xFF00FF00u));
    int64_t size = 0;
    imageInfo(f.sheet, f.sheetWidth, f.sheetHeight, f.bytesPerPixel, f.sheetPitch, f.sheetPixels, size);
    f.firstChar = f.lastChar = 65;
    std::string name = "Keep.bmp";
    EXPECT_TRUE(saveFont(f, name));
    EXPECT_EQ(fileBytes(outside), "outside the folder");
    for (const char* file : {"Keep/Keep.bmp", "Keep/Keep.descriptor"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
    EXPECT_EQ(fileBytes("Keep/Keep.bmp"), bytesOf(encodeBmp(f.sheet)));
    // Links of the save's own pattern were spent temporaries and are gone
    // (the links themselves, not what they point to); other names stay.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("Keep")) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Keep.bmp", "Keep.bmp.tmp", "Keep.descriptor", "Keep.descriptor.tmp"}));

    // A link in place of the folder: refused, nothing written where it points.
    fs::create_directory(top_ / "elsewhere");
    ASSERT_EQ(symlink((top_ / "elsewhere").c_str(), "Linked"), 0);
    name = "Linked.bmp";
    EXPECT_FALSE(saveFont(f, name));
    EXPECT_TRUE(fs::is_empty(top_ / "elsewhere"));
    destroyFont(f);
}

// ---- Saving: refusals write nothing, failures keep the earlier copy ---------------

TEST_F(Hostile, RefusedSavesWriteNothing) {
    saveSmallFont("Keep");
    const std::vector<std::string> before = tree(top_);
    ASSERT_TRUE(writeWholeFile("x", "precious"));
    const std::vector<std::string> withX = tree(top_);
    struct Row {
        const char* what;
        std::string name;
        bool sheet;
        std::string nameAfter;
    } rows[] = {
        {"no sheet", "Font.bmp", false, "Font.bmp"},
        {"other extension", "Font.png", true, "Font.png"},
        {"no extension", "bmp", true, "bmp"},
        {"empty name before the extension", ".bmp", true, ""},
        {"parent directory", "../Up.bmp", true, "../Up"},
        {"a path", "Keep/Inner.bmp", true, "Keep/Inner"},
        {"the current directory", "..bmp", true, "."},
        {"a NUL byte", std::string("x\0.bmp", 6), true, std::string("x\0", 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BitmapFont f;
        initFont(f);
        if (row.sheet) {
            ASSERT_TRUE(createSheet(f, 2, 2, 0xFF000000u));
        }
        std::string name = row.name;
        EXPECT_FALSE(saveFont(f, name));
        EXPECT_EQ(name, row.nameAfter);
        EXPECT_EQ(tree(top_), withX);
        EXPECT_EQ(fileBytes("x"), "precious");
        destroyFont(f);
    }
    EXPECT_FALSE(fs::exists("/.bmp") && fs::exists("/.descriptor")) << "a save escaped to the root";
    (void)before;
}

TEST_F(Hostile, FailedSaveKeepsTheEarlierCopyWhole) {
    saveSmallFont("Keep", 0xFF00FF00u);
    const std::string oldBmp = fileBytes("Keep/Keep.bmp");
    const std::string oldDescriptor = fileBytes("Keep/Keep.descriptor");
    ASSERT_FALSE(oldBmp.empty());
    ASSERT_FALSE(oldDescriptor.empty());

    // A bigger new font, so a size limit cuts its sheet file short.
    auto newFont = [](BitmapFont& f) {
        initFont(f);
        ASSERT_TRUE(createSheet(f, 64, 64, 0xFF0000FFu));
        int64_t size = 0;
        imageInfo(f.sheet, f.sheetWidth, f.sheetHeight, f.bytesPerPixel, f.sheetPitch, f.sheetPixels, size);
        f.style = Condensed;
        f.firstChar = 32;
        f.lastChar = 126;
    };
    struct Row {
        const char* what;
        std::function<bool()> before;  // false: the row cannot be set up here
        std::function<void()> after;
        bool viaChild;  // run the save in a child under a file size limit
    } rows[] = {
        // The sheet moves in first; the descriptor then refuses to be
        // replaced, and the old sheet must come back.
        {"immutable descriptor", [] { return setInodeFlag("Keep/Keep.descriptor", FS_IMMUTABLE_FL, true); },
         [] { setInodeFlag("Keep/Keep.descriptor", FS_IMMUTABLE_FL, false); }, false},
        {"append-only descriptor", [] { return setInodeFlag("Keep/Keep.descriptor", FS_APPEND_FL, true); },
         [] { setInodeFlag("Keep/Keep.descriptor", FS_APPEND_FL, false); }, false},
        {"immutable sheet", [] { return setInodeFlag("Keep/Keep.bmp", FS_IMMUTABLE_FL, true); },
         [] { setInodeFlag("Keep/Keep.bmp", FS_IMMUTABLE_FL, false); }, false},
        {"disk full while writing", [] { return true; }, [] {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.before()) {
            std::printf("  [ skipped row ] %s: the file system or user cannot set the flag\n", row.what);
            continue;
        }
        const std::vector<std::string> entries = tree(dir_);
        if (row.viaChild) {
            const ChildResult r = inChild(rlim_t(0), 20, [&] {
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{4000, 4000};  // the new sheet file needs 16438 bytes
                if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
                BitmapFont f;
                newFont(f);
                std::string name = "Keep.bmp";
                const bool saved = saveFont(f, name);
                destroyFont(f);
                return saved ? 1 : 0;
            });
            EXPECT_EQ(r.status, 0) << "1: a cut-short save answered true";
        } else {
            BitmapFont f;
            newFont(f);
            std::string name = "Keep.bmp";
            EXPECT_FALSE(saveFont(f, name));
            destroyFont(f);
        }
        EXPECT_EQ(tree(dir_), entries) << "no temporary file may be left";
        row.after();
        EXPECT_EQ(fileBytes("Keep/Keep.bmp"), oldBmp);
        EXPECT_EQ(fileBytes("Keep/Keep.descriptor"), oldDescriptor);
    }

    // A name whose files cannot exist (longer than 255 bytes with their
    // suffixes): false, and only the empty folder is left.
    const std::string b(250, 'n');
    BitmapFont f;
    newFont(f);
    std::string name = b + ".bmp";
    EXPECT_FALSE(saveFont(f, name));
    destroyFont(f);
    EXPECT_TRUE(fs::is_directory(b));
    EXPECT_TRUE(fs::is_empty(b));
}


}  // namespace
