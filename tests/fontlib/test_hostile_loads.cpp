// Font files from outside that lie or misbehave, each with its defined
// result: absurd descriptors and metrics, a sheet file that lies, special
// files, files too large for memory or growing while read, and what a
// killed save left behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "platform/bmp.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "tests/fontlib/hostile_fixture.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The largest sheet loads only where memory allows its file as well; under
// a limit that holds the sheet but not the file the load fails cleanly
// instead of aborting on std::bad_alloc.
TEST(HostileMemory, LoadingPastTheMemoryLimitFails) {
#ifdef BFM_UNDER_ASAN
    GTEST_SKIP() << "RLIMIT_AS cannot hold AddressSanitizer's shadow memory; this row runs in the "
                    "normal build only";
#else
    const TempFolder folder("hostile");
    ASSERT_TRUE(folder.made());
    const fs::path dir = folder.path();
    fs::create_directory(dir / "F");
    // A 16384 x 16384 sheet (the largest) and a sparse sheet file of its size.
    ASSERT_TRUE(writeWholeFile((dir / "F/F.descriptor").string(), "16384,16384,1,0,65,65\r\n65,0,1,1,1,0,0\r\n"));
    Image* corner = createImage(1, 1, 0);
    std::string header = bytesOf(encodeBmp(corner)).substr(0, 54);
    destroyImage(corner);
    for (int i = 0; i < 2; ++i) header.replace(18 + 4 * i, 4, std::string("\x00\x40\x00\x00", 4));
    const uint32_t data = uint32_t(16384) * 16384 * 4;
    for (int k = 0; k < 4; ++k) header[34 + k] = static_cast<char>((data >> (8 * k)) & 255);
    ASSERT_TRUE(writeWholeFile((dir / "F/F.bmp").string(), header));
    ASSERT_EQ(truncate((dir / "F/F.bmp").c_str(), off_t(54) + data), 0);

    const ChildResult r = inChild(rlim_t(3) << 29, 60, [&] {
        if (!changeDirectory(dir.string())) return 10;
        BitmapFont font;
        initFont(font);
        std::string name = "F/F.bmp";
        const bool loaded = loadFont(font, name);
        // The sheet fits, its file does not: the font keeps its blank sheet.
        const bool blankSheet = font.sheet != nullptr;
        destroyFont(font);
        return loaded ? 1 : blankSheet ? 0 : 2;
    });
    EXPECT_EQ(r.status, 0) << "1: loaded; 2: not even the sheet fit; negative: killed by that signal "
                              "(SIGABRT 6: bad_alloc escaped)";
#endif
}

// ---- Descriptors ---------------------------------------------------------------

TEST_F(Hostile, DescriptorsWithAbsurdNumbersAreRefusedOrClipped) {
    saveSmallFont("F");
    const std::string goodBmp = fileBytes("F/F.bmp");
    struct Row {
        const char* descriptor;
        bool loads;      // loadFont's answer
        int32_t width;   // sheetWidth after loadFont (-1: no sheet could be made)
        int32_t first;   // firstChar after loadFont (0 after a reset)
        bool library;    // loadLibraryFont gives an image
    } rows[] = {
        {"4,4,1,0,65,66\r\n65,0,2,2,4,0,0\r\n66,2,2,2,4,0,0\r\n", true, 4, 65, true},
        {"-5,4,1,0,65,66\r\n", false, -1, 65, false},
        {"4,-2147483648,1,0,65,66\r\n", false, -1, 65, false},
        {"2147483647,2147483647,1,0,65,66\r\n", false, -1, 65, false},
        {"99999999999999999999,3,1,0,65,66\r\n", false, -1, 65, false},
        {"16385,16385,1,0,65,66\r\n", false, -1, 65, false},  // one pixel a row past the limit
        {"4,4,1,0,-1,66\r\n", false, 0, 0, false},
        {"4,4,1,0,65,300\r\n", false, 0, 0, false},
        {"4,4,1,0,-2147483648,2147483647\r\n", false, 0, 0, false},
        {"4,4,1,0,0,255\r\n", true, 4, 0, false},  // 259 header bytes cannot fit in one row
        {"5,4,1,0,65,66\r\n", false, 0, 0, false},  // a pair that does not match: reset
        {"4,4,1,0,200,100\r\n", true, 4, 200, true},  // last below first: no metric lines
        {"4,4,7,0,65,66\r\n", true, 4, 65, false},    // no such style
        {"4e0,4.4,1,0,65.5,66.5\r\n", true, 4, 66, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.descriptor);
        ASSERT_TRUE(writeWholeFile("F/F.descriptor", row.descriptor));
        ASSERT_TRUE(writeWholeFile("F/F.bmp", goodBmp));
        std::string name = "F/F.bmp";
        EXPECT_EQ(loadFont(font_, name), row.loads);
        EXPECT_EQ(font_.sheetWidth, row.width);
        EXPECT_EQ(font_.firstChar, row.first);
        EXPECT_EQ(font_.sheet != nullptr, row.width > 0);
        if (font_.sheet == nullptr) {
            EXPECT_EQ(font_.sheetPixels, nullptr);
        }
        drawFontText(font_, 0, 0, "AB\xC8");  // must stay inside sheet and screen

        name = "F/F.bmp";
        Image* lib = loadLibraryFont(name);
        EXPECT_EQ(lib != nullptr, row.library);
        destroyImage(lib);
    }
}

// Glyph pixels outside the sheet count as coverage 0: only the part of a
// glyph rectangle that lies inside the sheet is drawn, at its own place.
TEST_F(Hostile, MetricsReachingOutsideTheSheetDrawOnlyTheirInsidePart) {
    saveSmallFont("F");
    struct Row {
        const char* metrics;  // the line of code 65, style 3
        std::vector<int32_t> inkColumns;  // screen columns of row 5 that get ink
    } rows[] = {
        {"65,-2,4,4,1,0,0", {12, 13}},           // starts two columns left of the sheet
        {"65,2,4,6,1,0,0", {10, 11}},            // runs two columns past its right edge
        {"65,0,4,4,1,-2147483648,0", {}},        // offset far to the left
        {"65,0,4,4,1,0,2147483647", {}},         // offset far below
        {"65,-2147483648,4,2147483647,2147483647,0,0", {}},  // everything outside
        {"65,2147483647,4,2147483647,1,2147483647,0", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.metrics);
        ASSERT_TRUE(writeWholeFile("F/F.descriptor", std::string("4,4,3,0,65,65\r\n") + row.metrics + "\r\n"));
        std::string name = "F/F.bmp";
        ASSERT_TRUE(loadFont(font_, name));
        font_.penColour = 0x00123456;
        drawFilledRectangle(screen(), 0, 0, 63, 39, 0x00000000);
        drawFontText(font_, 10, 5, "A");
        std::vector<int32_t> ink;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const uint32_t p = getPixel(screen(), x, y);
                if (p == 0) continue;
                EXPECT_EQ(y, 5) << "x " << x;
                EXPECT_EQ(p, 0xFF123456u);  // full cover: the pen colour, alpha = coverage
                ink.push_back(x);
            }
        EXPECT_EQ(ink, row.inkColumns);
    }
}

// A sheet file whose header claims more rows than it holds leaves a loaded
// font with its zero sheet and its metrics.
TEST_F(Hostile, LyingSheetFileLeavesTheZeroSheetAndTheMetrics) {
    Image* source = createImage(4, 3, 0x80000077u);
    std::string lying = bytesOf(encodeBmp(source));
    destroyImage(source);
    lying.replace(22, 4, std::string("\xE8\x03\x00\x00", 4));  // 1000 rows
    saveSmallFont("F");
    ASSERT_TRUE(writeWholeFile("F/F.bmp", lying));
    std::string name = "F/F.bmp";
    loadFont(font_, name);
    ASSERT_NE(font_.sheet, nullptr);
    EXPECT_EQ(font_.glyphs[66].sheetX, 2);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(getPixel(font_.sheet, x, y), 0u);
}

// A descriptor that is a pipe or a device is not a file to read: it reads
// as a missing one, at once, instead of blocking or filling memory.
TEST_F(Hostile, SpecialFilesReadAsMissingWithoutBlocking) {
    saveSmallFont("F");
    struct Row {
        const char* what;
        std::function<bool()> make;
    } rows[] = {
        {"named pipe", [] { return mkfifo("F/F.descriptor", 0600) == 0; }},
#ifndef BFM_UNDER_ASAN  // needs the memory limit below, which ASan cannot run under
        {"endless device", [] { return symlink("/dev/zero", "F/F.descriptor") == 0; }},
#endif
        {"directory", [] { return makeDirectory("F/F.descriptor"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::error_code ec;
        fs::remove_all("F/F.descriptor", ec);
        ASSERT_TRUE(row.make());
        // Without the fix the device would be read until memory runs out.
        const rlim_t limit = kUnderAsan ? 0 : rlim_t(2) << 30;
        EXPECT_EQ(inChild(limit, 20, [] {
            std::string bytes;
            return readWholeFile("F/F.descriptor", bytes) ? 1 : 0;
        }).status, 0);
        const ChildResult r = inChild(limit, 20, [] {
            BitmapFont font;
            initFont(font);
            std::string name = "F/F.bmp";
            const bool ok = loadFont(font, name);
            // As a missing descriptor: all zero, no sheet.
            return !ok && font.sheet == nullptr && font.sheetWidth == -1 && font.firstChar == 0 ? 0 : 1;
        });
        EXPECT_EQ(r.status, 0) << "negative: killed by that signal (SIGALRM 14: it blocked)";
        EXPECT_TRUE(fileReadable("F/F.bmp"));
    }
}

// A sheet file or descriptor that is huge (sparse, so it costs no disk) or
// that grows while it is read: loadFont ends at once, within a memory
// limit, instead of reading it all or forever.
TEST_F(Hostile, HugeAndGrowingFontFilesEndCleanly) {
    saveSmallFont("F");
    const std::string goodBmp = fileBytes("F/F.bmp");
    const std::string goodDescriptor = fileBytes("F/F.descriptor");
    struct Row {
        const char* what;
        const char* file;
        bool grows;  // a writer keeps appending while the font loads
        bool loads;
    } rows[] = {
        {"2 GB sparse sheet file", "F/F.bmp", false, false},
        {"2 GB sparse descriptor", "F/F.descriptor", false, false},
        {"growing sheet file", "F/F.bmp", true, false},
        {"growing descriptor", "F/F.descriptor", true, false},  // past the largest descriptor at open
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(writeWholeFile("F/F.bmp", goodBmp));
        ASSERT_TRUE(writeWholeFile("F/F.descriptor", goodDescriptor));
        pid_t writer = -1;
        if (row.grows) {
            writer = fork();
            ASSERT_GE(writer, 0);
            if (writer == 0) {
                const int fd = open(row.file, O_WRONLY | O_APPEND);
                const std::string junk(65536, ' ');  // blanks: the descriptor reads the same
                while (fd >= 0 && write(fd, junk.data(), junk.size()) > 0) {}
                _exit(0);
            }
            while (fs::file_size(row.file) < 1 << 20) std::this_thread::yield();
        } else {
            ASSERT_EQ(truncate(row.file, off_t(2) << 30), 0);
        }
        const rlim_t limit = kUnderAsan ? 0 : rlim_t(1) << 30;
        const ChildResult r = inChild(limit, 20, [&] {
            BitmapFont font;
            initFont(font);
            std::string name = "F/F.bmp";
            const bool loaded = loadFont(font, name);
            destroyFont(font);
            name = "F/F.bmp";
            destroyImage(loadLibraryFont(name));
            return loaded == row.loads ? 0 : 1;
        });
        EXPECT_EQ(r.status, 0) << "1: wrong answer; negative: killed by that signal (SIGALRM 14: it never ended)";
        if (!kUnderAsan) {
            EXPECT_LT(r.maxRssKib, 200 * 1024) << "the file was read into memory";
        }
        if (row.grows) {
            // A whole-file read too ends, at the size the file had when opened.
            EXPECT_EQ(inChild(0, 20, [&] {
                std::string bytes;
                return readWholeFile(row.file, bytes) && bytes.size() >= (1u << 20) ? 0 : 1;
            }).status, 0);
        }
        if (writer > 0) {
            kill(writer, SIGKILL);
            waitpid(writer, nullptr, 0);
        }
    }
}

// What a killed save leaves is removed by the next load or save of that
// font, committed work finished first; the user's files, other fonts'
// temporaries and directories that only look like ours stay.
TEST_F(Hostile, StaleTemporariesAreRemovedAndNothingElse) {
    saveSmallFont("F");
    const std::string bmp = fileBytes("F/F.bmp");
    const std::vector<std::string> ours = {"F.bmp~Stale001", "F.descriptor~Stale001", "F.bmp~Stale002",
                                           "F.commit~Stale003-0000ABCD", "F.commit~Stale001-00000001"};
    const std::vector<std::string> theirs = {"F.bmp.bak", "F.bmp~short", "F.bmp~Stale00!", "G.bmp~Stale001", "F.commit~Stale001-0000abcd",
                                             "notes.txt", "F.bmp.tmp"};
    for (const std::string& n : ours) ASSERT_TRUE(writeWholeFile("F/" + n, "half a save"));
    for (const std::string& n : theirs) ASSERT_TRUE(writeWholeFile("F/" + n, "the user's"));
    ASSERT_TRUE(makeDirectory("F/F.bmp~StaleDir"));  // a folder is never ours
    ASSERT_TRUE(writeWholeFile("F/F.bmp~StaleDir/inside", "kept"));

    std::string name = "F/F.bmp";
    EXPECT_TRUE(loadFont(font_, name));
    std::vector<std::string> expected = theirs;
    expected.insert(expected.end(), {"F.bmp", "F.bmp~StaleDir", "F.bmp~StaleDir/inside", "F.descriptor"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree(dir_ / "F"), expected);
    for (const std::string& n : theirs) EXPECT_EQ(fileBytes("F/" + n), "the user's") << n;
    EXPECT_EQ(fileBytes("F/F.bmp"), bmp);

    // A committed save killed after its sheet moved in: the descriptor
    // still waits under its temporary name, and the load finishes the move.
    saveSmallFont("C");
    BitmapFont wide;
    initFont(wide);
    ASSERT_TRUE(createSheet(wide, 6, 4, 0xFF000000u));
    int64_t size = 0;
    imageInfo(wide.sheet, wide.sheetWidth, wide.sheetHeight, wide.bytesPerPixel, wide.sheetPitch,
              wide.sheetPixels, size);
    wide.firstChar = wide.lastChar = 65;
    wide.glyphs[65] = {0, 6, 6, 4, 0, 0};
    name = "W.bmp";
    ASSERT_TRUE(saveFont(wide, name));
    destroyFont(wide);
    ASSERT_EQ(rename("W/W.bmp", "C/C.bmp"), 0);
    ASSERT_EQ(rename("W/W.descriptor", "C/C.descriptor~Commit01"), 0);
    struct stat sheet{};
    ASSERT_EQ(stat("C/C.bmp", &sheet), 0);
    char marker[64];
    std::snprintf(marker, sizeof marker, "C/C.commit~Commit01-%08X", static_cast<unsigned>(sheet.st_ino & 0xFFFFFFFFu));
    ASSERT_TRUE(writeWholeFile(marker, ""));
    name = "C/C.bmp";
    ASSERT_TRUE(loadFont(font_, name));
    EXPECT_EQ(font_.sheetWidth, 6);
    EXPECT_EQ(font_.glyphs[65].advance, 6);
    EXPECT_EQ(tree(dir_ / "C"), (std::vector<std::string>{"C.bmp", "C.descriptor"}));
}

}  // namespace
