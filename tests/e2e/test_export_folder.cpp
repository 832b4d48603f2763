// bitmapfont-export --format folder against the maker itself: the same
// settings typed into the window and saved there, and given on the command
// line, give the same two files byte for byte, in each layout.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/command_line.h"
#include "export/folder_format.h"
#include "platform/files.h"
#include "tests/e2e/maker_script.h"
#include "tests/e2e/read_only_mount.h"

using namespace maker_script;
namespace fs = std::filesystem;

namespace {

int exportProgram(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"bitmapfont-export"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return runExportProgram(static_cast<int>(argv.size()), argv.data(), false);
}

struct Case {
    const char* style;   // 1, 2 or 3
    Point option;        // its option button in the window
    const char *pt, *dpi, *from, *to, *space, *pen, *background;
};

TEST(ExportFolder, FilesEqualWhatTheMakerSavesInEachLayout) {
    const Case cases[] = {
        {"1", OptimizedOption, "20", "96", "32", "127", "3", "FF102030", "FFFFFF"},
        {"2", OriginalOption, "14", "120", "65", "90", "1", "0", "80FF00FF"},
        {"3", CondensedOption, "25", "72", "200", "40", "1", "C0C0C0", "0"},  // reversed range
    };
    const std::string home = currentDirectory();
    const TempFolder folder("bfm_export_folder");
    ASSERT_TRUE(folder.made());
    const std::string dir = folder.str();
    fs::create_directory(dir + "/maker");
    fs::create_directory(dir + "/cli");

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("style ") + c.style);
        const std::string name = std::string("Style") + c.style;
        std::filesystem::remove(settingsFile());  // each run from the window's first start
        ScriptBackend b;
        b.gap(2);
        openFont(b);
        setField(b, FontHeight, c.pt);
        setField(b, Resolution, c.dpi);
        setField(b, RangeFrom, c.from);
        setField(b, RangeTo, c.to);
        setField(b, Space, c.space);  // before the layout: only the first one keeps the field usable
        clickAt(b, c.option);
        setField(b, Pen, c.pen);
        setField(b, Background, c.background);
        clickAt(b, Render);
        saveAs(b, dir + "/maker", name + ".bmp");
        b.wait(10);
        runToEnd(b);
        changeDirectory(home);

        const std::string range = std::string(c.from) + "-" + c.to;
        ASSERT_EQ(exportProgram({"--format", "folder", "--font", kDejaVuDir + "/" + kDejaVuFile, "--pt", c.pt,
                                 "--dpi", c.dpi, "--chars", range, "--style", c.style, "--space", c.space,
                                 "--pen", c.pen, "--background", c.background, "--output",
                                 dir + "/cli/" + name}),
                  0);
        for (const char* ext : {".bmp", ".descriptor"}) {
            const std::string made = readBytes(dir + "/cli/" + name + "/" + name + ext);
            EXPECT_FALSE(made.empty()) << ext;
            EXPECT_TRUE(made == readBytes(dir + "/maker/" + name + "/" + name + ext)) << ext << " differs";
        }
        EXPECT_EQ(fs::directory_iterator(dir + "/cli/" + name) != fs::directory_iterator(), true);
    }
    changeDirectory(home);
}

// Refusals: options of the other formats, a range past 255 or of several
// parts, colours too long (exit 2); a range without ink, a size FreeType
// past the size limit and a missing folder (exit 1, nothing left behind).
TEST(ExportFolder, WrongOptionsAndFailedRendersLeaveNothing) {
    const TempFolder folder("bfm_export_folder");
    ASSERT_TRUE(folder.made());
    const std::string dir = folder.str(), font = kDejaVuDir + "/" + kDejaVuFile;
    const std::string out = dir + "/F";
    struct Row {
        std::vector<std::string> extra;
        int status;
    } rows[] = {
        {{"--size", "20"}, 2},
        {{"--padding", "1,1,1,1"}, 2},
        {{"--chars", "32-300"}, 2},
        {{"--chars", "32-64,70"}, 2},
        {{"--pen", "123456789"}, 2},
        {{"--style", "4"}, 2},
        {{"--font", font}, 2},               // a second font
        {{"--chars", "32-32"}, 1},                   // a space has no ink
        {{"--pt", "1536", "--chars", "0-255"}, 1},   // past the sheet limit
    };
    for (const Row& r : rows) {
        std::vector<std::string> args{"--format", "folder", "--font", font, "--output", out, "--quiet"};
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        EXPECT_EQ(exportProgram(args), r.status) << args[args.size() - 2] << " " << args.back();
        EXPECT_TRUE(fs::is_empty(dir)) << "left behind after " << args.back();
    }
    EXPECT_EQ(exportProgram({"--format", "folder", "--font", font, "--output", dir + "/missing/F"}), 1);
    EXPECT_EQ(exportProgram({"--style", "2", "--font", font, "--output", out}), 2);  // a BMFont export
}

// A folder that cannot be made is named with the system's reason, not as a
// folder that is missing.
TEST(ExportFolder, AFolderThatCannotBeMadeSaysWhy) {
    const std::string home = currentDirectory();
    const TempFolder folder("bfm_export_folder");
    ASSERT_TRUE(folder.made());
    const std::string ro = folder.str() + "/readonly";
    ASSERT_TRUE(makeDirectory(ro));
    if (!mountReadOnly(ro)) GTEST_SKIP() << "no read-only file system can be made here";
    Unmount unmount{ro};
    ExportOptions options;
    options.fonts = {kDejaVuDir + "/" + kDejaVuFile};
    options.points = 20;
    options.output = ro + "/F";
    const ExportResult result = runFolderExport(options, FolderOptions{});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, ro + "/F: Read-only file system");
    EXPECT_EQ(currentDirectory(), home);
    changeDirectory(home);
}

}  // namespace
