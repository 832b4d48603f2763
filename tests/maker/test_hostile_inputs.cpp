// Hostile inputs from outside, each with its defined result: font files that
// are not fonts, absurd sizes under a memory limit, damaged descriptors and
// BMPs, odd directory entries, special files, and saves that fail or refuse
// without losing what was on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontlib/bitmap_font.h"
#include "gadgets/file_dialog.h"
#include "gadgets/gadget_state.h"
#include "gadgets/gui.h"
#include "gadgets/list_box.h"
#include "gadgets/theme.h"
#include "raster/rasteriser.h"
#include "platform/backend_script.h"
#include "platform/bmp.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "tests/support/fonts.h"
#include "tests/support/freetype_face.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define BFM_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BFM_UNDER_ASAN 1
#endif
#endif

namespace {

#ifdef BFM_UNDER_ASAN
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif


std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string fileBytes(const std::string& path) {
    std::string out;
    readWholeFile(path, out);
    return out;
}

// Every entry below dir, as relative paths, sorted.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A bitmap-only BDF face with one 8-pixel strike: 'A' (5 x 6) and '|' (1 x 8).
std::string bdfFace() {
    return "STARTFONT 2.1\nFONT -test-hostile-medium-r-normal--8-80-72-72-c-60-iso8859-1\n"
           "SIZE 8 72 72\nFONTBOUNDINGBOX 6 8 0 -2\nSTARTPROPERTIES 5\nPIXEL_SIZE 8\n"
           "FONT_ASCENT 6\nFONT_DESCENT 2\nCHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\n"
           "ENDPROPERTIES\nCHARS 2\n"
           "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 5 6 0 0\nBITMAP\n"
           "20\n50\n88\nF8\n88\n88\nENDCHAR\n"
           "STARTCHAR bar\nENCODING 124\nSWIDTH 500 0\nDWIDTH 3 0\nBBX 1 8 1 -2\nBITMAP\n"
           "80\n80\n80\n80\n80\n80\n80\n80\nENDCHAR\nENDFONT\n";
}

// Sets or clears an inode flag (chattr +i, +a); false where the file system
// or the user cannot.
bool setInodeFlag(const char* path, int flag, bool on) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

// Runs body in a forked child under an optional address-space limit and a
// time limit; answers the child's exit status (-signal when killed) and its
// peak resident size in KiB.
struct ChildResult {
    int status = -1;
    long maxRssKib = 0;
};
ChildResult inChild(rlim_t addressSpace, int seconds, const std::function<int()>& body) {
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

// Each test in a new folder of its own below the system temp folder, with a
// small headless screen; the folder is the working directory.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.made());
        fs::create_directory(dir_);
        fs::current_path(dir_);
        ASSERT_TRUE(openScreen(64, 40, &backend_));
        initFont(font_);
    }
    void TearDown() override {
        destroyFont(font_);
        closeScreen();
    }

    // A 4 x 4 style-1 font of codes 65..66 saved as B/B.*, every sheet pixel
    // full ink, so any stray read of the sheet shows on the screen.
    void saveSmallFont(const std::string& b, uint32_t colour = 0xFF000000u) {
        BitmapFont f;
        initFont(f);
        ASSERT_TRUE(createSheet(f, 4, 4, colour));
        int64_t size = 0;
        imageInfo(f.sheet, f.sheetWidth, f.sheetHeight, f.bytesPerPixel, f.sheetPitch, f.sheetPixels, size);
        f.style = LibraryOptimized;
        f.firstChar = 65;
        f.lastChar = 66;
        f.glyphs[65] = {0, 2, 2, 4, 0, 0};
        f.glyphs[66] = {2, 2, 2, 4, 0, 0};
        std::string name = b + ".bmp";
        ASSERT_TRUE(saveFont(f, name));
        destroyFont(f);
    }

    TempFolder folder_{"hostile", true};
    const fs::path top_ = folder_.path(), dir_ = top_ / "work";
    ScriptBackend backend_;
    BitmapFont font_;
};

// ---- Outline font files ------------------------------------------------------

TEST_F(Hostile, FontFilesThatAreNotFontsAreRefusedOrRenderIntoAConsistentFont) {
    ASSERT_NE(freetype(), nullptr);
    const std::string dejavu = fileBytes(kDejaVuSans);
    ASSERT_GT(dejavu.size(), 10000u) << "fonts-dejavu-core is needed";
    std::mt19937 rng(12345);
    std::string random(4096, '\0');
    for (char& c : random) c = static_cast<char>(rng());

    struct Row {
        const char* name;
        std::string bytes;
        bool opens;  // a font cut late still opens (its last tables gone); it must then render safely
    } rows[] = {
        {"empty.ttf", "", false},
        {"head.ttf", dejavu.substr(0, 64), false},
        {"random.ttf", random, false},
        {"half.ttf", dejavu.substr(0, dejavu.size() / 2), false},
        {"late-cut.ttf", dejavu.substr(0, dejavu.size() * 9 / 10), true},
        {"tail.ttf", dejavu.substr(dejavu.size() / 2), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(writeWholeFile(row.name, row.bytes));
        FT_Face face = nullptr;
        const FT_Error error = FT_New_Face(freetype(), row.name, 0, &face);
        if (!row.opens) {
            EXPECT_NE(error, 0);
            EXPECT_EQ(face, nullptr);
            continue;
        }
        // Without a face this row would check nothing of ours.
        ASSERT_EQ(error, 0) << "FreeType refuses the cut font: cut it later";
        RenderSettings s;
        s.firstChar = 32;
        s.lastChar = 126;
        EXPECT_TRUE(renderBitmapFont(face, s, font_));
        if (font_.sheet != nullptr) {
            EXPECT_EQ(font_.sheetWidth, font_.sheet->width);
            EXPECT_EQ(font_.sheetHeight, font_.sheet->height);
            for (int c = 32; c <= 126; ++c)
                EXPECT_LE(int64_t{font_.glyphs[c].height} + font_.glyphs[c].offsetY, font_.sheetHeight);
        }
        FT_Done_Face(face);
    }
}

TEST_F(Hostile, BitmapOnlyFaceRendersAtItsStrikeAndRefusesOtherSizes) {
    const std::string bdf = bdfFace();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(freetype(), reinterpret_cast<const FT_Byte*>(bdf.data()),
                                 static_cast<FT_Long>(bdf.size()), 0, &face), 0);
    RenderSettings s;
    s.pointSize = 8;
    s.dpi = 72;
    s.firstChar = 'A';
    s.lastChar = 'A';
    s.space = 1;
    ASSERT_TRUE(renderBitmapFont(face, s, font_));
    ASSERT_NE(font_.sheet, nullptr);
    // One cell: the ink width 5 plus the space; 6 rows from the baseline up.
    EXPECT_EQ(font_.sheetWidth, 6);
    EXPECT_EQ(font_.sheetHeight, 6);
    EXPECT_EQ(getPixel(font_.sheet, 2, 0), 0xFF000000u);  // top of the A, full ink in pen 0
    EXPECT_EQ(getPixel(font_.sheet, 0, 0), 0x00FFFFFFu);  // background as given

    s.pointSize = 30;  // no such strike
    EXPECT_FALSE(renderBitmapFont(face, s, font_));
    EXPECT_EQ(font_.sheet, nullptr);
    EXPECT_EQ(font_.firstChar, 'A');
    FT_Done_Face(face);
}

// Absurd sizes reach FreeType as they are; whatever it does, the rasteriser
// must end without a sheet and without taking more memory than the limit.
TEST(HostileMemory, HugePointSizeOrDpiGivesNoSheetWithinAMemoryLimit) {
#ifdef BFM_UNDER_ASAN
    GTEST_SKIP() << "RLIMIT_AS cannot hold AddressSanitizer's shadow memory; this row runs in the "
                    "normal build only";
#else
    ASSERT_NE(freetype(), nullptr);
    const rlim_t limit = rlim_t(3) << 30;
    struct Row {
        int32_t pointSize, dpi;
    } rows[] = {{100000, 96}, {30, 100000}, {100000, 100000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "point size " << row.pointSize << ", dpi " << row.dpi);
        const ChildResult r = inChild(limit, 120, [&] {
            ScriptBackend backend;
            if (!openScreen(64, 40, &backend)) return 10;
            FT_Face face = nullptr;
            if (FT_New_Face(freetype(), kDejaVuSans, 0, &face) != 0) return 11;
            BitmapFont font;
            initFont(font);
            RenderSettings s;
            s.pointSize = row.pointSize;
            s.dpi = row.dpi;
            s.firstChar = 'A';
            s.lastChar = 'B';
            renderBitmapFont(face, s, font);
            const bool noSheet = font.sheet == nullptr;
            destroyFont(font);
            closeScreen();
            return noSheet ? 0 : 12;
        });
        EXPECT_EQ(r.status, 0) << "12: a sheet was made; negative: killed by that signal";
        EXPECT_LT(r.maxRssKib, static_cast<long>(limit / 1024));
    }
#endif
}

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

// ---- BMP files ------------------------------------------------------------------

TEST_F(Hostile, BmpHeadersThatLieAreRefusedOrReadOnlyAsFarAsTheFileGoes) {
    Image* source = createImage(4, 3, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) *pixelAddress(source, x, y) = 0x80000000u | (x << 16) | (y << 8) | 0x77;
    const std::string good = bytesOf(encodeBmp(source));
    auto with32 = [&](size_t at, uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 255);
        return b;
    };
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

    // A lying sheet file leaves a loaded font with its zero sheet and metrics.
    saveSmallFont("F");
    ASSERT_TRUE(writeWholeFile("F/F.bmp", rows[3].bytes));
    std::string name = "F/F.bmp";
    loadFont(font_, name);
    ASSERT_NE(font_.sheet, nullptr);
    EXPECT_EQ(font_.glyphs[66].sheetX, 2);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(getPixel(font_.sheet, x, y), 0u);
}

// ---- Directory entries ------------------------------------------------------------

TEST_F(Hostile, LongAndHighByteNamesAreListedAndShownExactly) {
    const std::string longFile(255, 'f');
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
    const std::vector<std::string> dirs = {longDir, "\xD0\x9F"};
    EXPECT_EQ(listDirectory("*", kAttrDirectory | kAttrHidden | kAttrSystem), dirs);
    for (const std::string& f : files) EXPECT_TRUE(fileReadable(f));
    EXPECT_EQ(listDirectory("caf?", kAttrHidden), std::vector<std::string>{"caf\xE9"});

    ASSERT_TRUE(changeDirectory(longDir));
    EXPECT_EQ(fs::path(currentDirectory()).filename().string(), longDir);
    ASSERT_TRUE(changeDirectory(".."));

    // The file dialog's list: directories first, each as "<DIR> " + name,
    // shown as text ("?" for what code page 437 lacks, a byte that is not
    // UTF-8 read as Latin-1) with the exact names kept beside the items.
    setTextGrid(8, 5);
    initTheme(1);
    Gui* gui = createGui();
    Gadget* list = createListBox(gui, 0, 0, 6, 2);
    ASSERT_NE(list, nullptr);
    gadgetClearText(list);
    std::vector<std::string> names;
    fillDirectoryList(list, "D", &names);
    fillDirectoryList(list, "f", &names);
    std::vector<std::string> shown;
    for (int32_t n = 1; n <= gadgetLineCount(list); ++n) shown.push_back(gadgetGetLine(list, n));
    const std::vector<std::string> expected = {
        "<DIR> " + std::string(254, 'd') + "\x82", "<DIR> ?", "a?z", "caf\x82", longFile,
        "\x82t\x82", "\x98?"};
    EXPECT_EQ(shown, expected);
    std::vector<std::string> exact = dirs;
    exact.insert(exact.end(), sortedFiles.begin(), sortedFiles.end());
    EXPECT_EQ(names, exact);
    destroyGui(gui);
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
    ASSERT_TRUE(changeDirectory(dir_.string()));

    // Entries removed while the listing runs: every answer is a sorted
    // subset of what was there, and files never turn into directories.
    ASSERT_TRUE(makeDirectory("busy"));
    ASSERT_TRUE(changeDirectory("busy"));
    std::vector<std::string> all;
    for (int i = 0; i < 300; ++i) {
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
            fs::remove(busy / n, ec);
        }
        done = true;
    });
    int rounds = 0;
    while (!done || rounds < 2) {
        ++rounds;
        const std::vector<std::string> files = listDirectory("*", kAttrHidden);
        EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
        EXPECT_TRUE(std::includes(all.begin(), all.end(), files.begin(), files.end()));
        EXPECT_TRUE(listDirectory("*", kAttrDirectory | kAttrHidden).empty());
    }
    remover.join();
    EXPECT_TRUE(listDirectory("*", kAttrHidden).empty());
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
