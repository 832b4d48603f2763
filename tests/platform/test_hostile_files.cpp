// Hostile files and folders from outside: BMP headers that lie, long names
// and names of any bytes, and folders that vanish while they are listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/bmp.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/image.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The string is built from a range, so zero bytes, which BMP headers are full of, are kept and do
// not end it.
std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Each test in a new folder of its own, which is the working directory.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.made()); }
    TempFolder folder_{"hostile", true};
    // Members are initialised in the order they are declared, so this must stay below folder_,
    // whose path it reads.
    const fs::path dir_ = folder_.path();
};

// ---- BMP files ------------------------------------------------------------------

TEST_F(Hostile, BmpHeadersThatLieAreRefusedOrReadOnlyAsFarAsTheFileGoes) {
    // Each pixel holds its column in bits 16 to 23 and its row in bits 8 to 15, so swapped rows,
    // columns or channels all give a different value.
    Image* source = createImage(4, 3, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) *pixelAddress(source, x, y) = 0x80000000u | (x << 16) | (y << 8) | 0x77;
    const std::string good = bytesOf(encodeBmp(source));
    // Works on a copy of the good file and overwrites four bytes, lowest first, so each row has
    // one lie unless it adds another. For example, 1000 at offset 22 is written as E8 03 00 00.
    auto with32 = [&](size_t at, uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
        return b;
    };
    // The offsets are those of the BMP headers: 2 file size, 10 start of the pixels, 14 length of
    // the information header, 18 width, 22 height and 34 image size. A wrong size field alone does
    // no harm, while sides or a pixel start that the real bytes cannot satisfy make the load fail.
    struct Row {
        const char* what;
        std::string bytes;
        bool loads;
    } rows[] = {
        {"file size field far too large", with32(2, 0x7FFFFFFF), true},
        {"file size field zero", with32(2, 0), true},
        {"image size field a lie", with32(34, 123456789), true},
        {"more rows than the file holds", with32(22, 1000), false},
        {"wider than the file holds", with32(18, 1000), false},
        {"width and height at the 32-bit limit", with32(18, 0x7FFFFFFF).replace(22, 4, "\xFF\xFF\xFF\x7F", 4), false},
        {"height -2^31", with32(22, 0x80000000u), false},
        {"pixels start past the end", with32(10, 0xFFFFFFF0u), false},
        {"pixels start inside the header", with32(10, 20), false},
        {"information header longer than the file", with32(14, 0xFFFFFFFFu), false},
        {"one byte short", good.substr(0, good.size() - 1), false},
        {"header only", good.substr(0, 54), false},
        {"cut inside the header", good.substr(0, 30), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A refused file must leave the target untouched, so every pixel is compared with this
        // colour afterwards.
        Image* target = createImage(4, 3, 0x0BADF00Du);
        // Through a file too, as fonts are loaded.
        ASSERT_TRUE(writeWholeFile("t.bmp", row.bytes));
        EXPECT_EQ(loadBmp(target, "t.bmp"), row.loads);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(getPixel(target, x, y), row.loads ? getPixel(source, x, y) : 0x0BADF00Du)
                    << x << "," << y;
        destroyImage(target);
    }
    destroyImage(source);
}

// ---- Directory entries ------------------------------------------------------------

TEST_F(Hostile, LongAndHighByteNamesAreListedExactly) {
    const std::string longFile(255, 'f');
    // The name is 255 bytes long, the usual limit, and ends in a byte that is not valid UTF-8 by
    // itself.
    const std::string longDir = std::string(254, 'd') + "\xE9";
    const std::vector<std::string> files = {"a\x80z", "caf\xE9", "\xC3\xA9t\xC3\xA9", "\xFF\xFE", longFile};
    for (const std::string& f : files) ASSERT_TRUE(writeWholeFile(f, "x")) << f.size();
    ASSERT_TRUE(makeDirectory(longDir));
    ASSERT_TRUE(makeDirectory("\xD0\x9F"));

    // Byte order, bytes above 127 after the ASCII ones (std::string compares
    // its bytes as unsigned).
    std::vector<std::string> sortedFiles = files;
    std::sort(sortedFiles.begin(), sortedFiles.end());
    ASSERT_EQ(sortedFiles.front(), "a\x80z");
    EXPECT_EQ(listDirectory("*", kAttrHidden), sortedFiles);
    // Already in byte order, since 'd' is 0x64 and the other name starts with 0xD0.
    const std::vector<std::string> dirs = {longDir, "\xD0\x9F"};
    EXPECT_EQ(listDirectory("*", kAttrDirectory | kAttrHidden | kAttrSystem), dirs);
    for (const std::string& f : files) EXPECT_TRUE(fileReadable(f));
    // The question mark stands for one byte, 0xE9 here, although it is no complete UTF-8
    // character.
    EXPECT_EQ(listDirectory("caf?", kAttrHidden), std::vector<std::string>{"caf\xE9"});

    ASSERT_TRUE(changeDirectory(longDir));
    EXPECT_EQ(fs::path(currentDirectory()).filename().string(), longDir);
    ASSERT_TRUE(changeDirectory(".."));
}

TEST_F(Hostile, DirectoryThatDisappearsIsListedAsEmptyOrInPart) {
    // The working directory itself removed: nothing to list, no path.
    ASSERT_TRUE(makeDirectory("gone"));
    ASSERT_TRUE(writeWholeFile("gone/file", "x"));
    ASSERT_TRUE(changeDirectory("gone"));
    fs::remove_all(dir_ / "gone");
    EXPECT_TRUE(listDirectory("*", kAttrDirectory | kAttrHidden | kAttrSystem).empty());
    EXPECT_TRUE(listDirectory("*", kAttrHidden).empty());
    EXPECT_EQ(currentDirectory(), "");
    EXPECT_FALSE(fileReadable("file"));
    // The absolute path is needed, because the removed directory offers no way back through "..".
    ASSERT_TRUE(changeDirectory(dir_.string()));

    // Entries removed while the listing runs: every answer is a sorted
    // subset of what was there, and files never turn into directories.
    ASSERT_TRUE(makeDirectory("busy"));
    ASSERT_TRUE(changeDirectory("busy"));
    std::vector<std::string> all;
    for (int i = 0; i < 300; ++i) {
        // The zero padding makes the order of creation the sorted order, f000 to f299, which
        // std::includes below requires of both ranges.
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        all.push_back(name);
        ASSERT_TRUE(writeWholeFile(name, "x"));
    }
    std::atomic<bool> done{false};
    const fs::path busy = dir_ / "busy";
    std::thread remover([&] {
        for (const std::string& n : all) {
            std::error_code ec;
            // The form with an error code does not throw for a file system error; an exception
            // leaving the thread would end the whole program.
            fs::remove(busy / n, ec);
        }
        done = true;
    });
    int rounds = 0;
    // At least two rounds run, even if the remover has finished before the first listing.
    while (!done || rounds < 2) {
        ++rounds;
        const std::vector<std::string> files = listDirectory("*", kAttrHidden);
        EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
        EXPECT_TRUE(std::includes(all.begin(), all.end(), files.begin(), files.end()));
        // An entry can vanish between being read and being examined. It must then be left out, not
        // taken for a directory.
        EXPECT_TRUE(listDirectory("*", kAttrDirectory | kAttrHidden).empty());
    }
    // The thread uses the local variables by reference, so it has to end before they do. After it
    // the folder must be empty.
    remover.join();
    EXPECT_TRUE(listDirectory("*", kAttrHidden).empty());
}

}  // namespace
