// bitmapfont-export as users run it: exit codes, the one-line messages,
// bad input of every kind, and a failed run leaving nothing new behind.
#include <sys/stat.h>
#include <unistd.h>

#include "export/command_line.h"
#include "export_fixture.h"

namespace {

class Program : public InTempDir {};

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST_F(Program, UsageErrorsExitTwoOnOneLineNamingTheOption) {
    const std::string out = path("f");
    struct Row {
        std::vector<std::string> args;
        std::string named;  // in the first line
    };
    const std::vector<Row> rows = {
        {{"--font", kSans, "--output", out, "--bogus"}, "--bogus"},
        {{"--output", out}, "--font"},
        {{"--font", kSans}, "--output"},
        {{"--font", kSans, "--output", out, "--size"}, "--size"},
        {{"--font", kSans, "--output", out, "--size", "0"}, "--size"},
        {{"--font", kSans, "--output", out, "--size", "-5"}, "--size"},
        {{"--font", kSans, "--output", out, "--size", "100000"}, "--size"},
        {{"--font", kSans, "--output", out, "--size", "2049"}, "--size"},
        {{"--font", kSans, "--output", out, "--workers", "0"}, "--workers"},
        {{"--font", kSans, "--output", out, "--workers", "257"}, "--workers"},
        {{"--font", kSans, "--output", out, "--size", "12px"}, "--size"},
        {{"--font", kSans, "--output", out, "--pt", "0"}, "--pt"},
        {{"--font", kSans, "--output", out, "--pt", "100000"}, "--pt"},
        {{"--font", kSans, "--output", out, "--size", "12", "--pt", "12"}, "--pt"},
        {{"--font", kSans, "--output", out, "--dpi", "72"}, "--dpi"},
        {{"--font", kSans, "--output", out, "--chars", "0x110000"}, "--chars"},
        {{"--font", kSans, "--output", out, "--chars", "32-0x1FFFFF"}, "--chars"},
        {{"--font", kSans, "--output", out, "--chars", "65,,66"}, "--chars"},
        {{"--font", kSans, "--output", out, "--chars", "A-Z"}, "--chars"},
        {{"--font", kSans, "--output", out, "--chars", "1-2-3"}, "--chars"},
        {{"--font", kSans, "--output", out, "--format", "folder", "--size", "20"}, "--size"},
        {{"--font", kSans, "--output", out, "--format", "png"}, "--format"},
        {{"--font", kSans, "--output", out, "--page", "256"}, "--page"},
        {{"--font", kSans, "--output", out, "--page", "0x256"}, "--page"},
        {{"--font", kSans, "--output", out, "--padding", "1,2,3"}, "--padding"},
        {{"--font", kSans, "--output", out, "--spacing", "1,-1"}, "--spacing"},
        {{"--font", kSans, "--output", out, "--colour", "FFF"}, "--colour"},
        {{"--font", kSans, "--output", out, "--background", "GG0000"}, "--background"},
        {{"--font", kSans, "--output", out, "--quiet=1"}, "--quiet"},
        {{"--font", kSans, "--output", out, "--page-shape", "round"}, "--page-shape"},
        {{"--font", kSans, "--output", out, "--max-page", "16385x64"}, "--max-page"},
        {{"--font", kSans, "--output", out, "--max-page", "64x0"}, "--max-page"},
        {{"--font", kSans, "--output", out, "--png-level", "best"}, "--png-level"},
        {{"--font", kSans, "--output", out, "--background", ""}, "--background"},
        {{"--font", kSans, "--output", out, "--pt", "0.7", "--dpi", "100"}, "below one pixel"},  // 0.97 px
        // Names a descriptor cannot give its pages, or too long for a page file.
        {{"--font", kSans, "--output", path("q\"uote")}, "double quote"},
        {{"--font", kSans, "--output", path("new\nline")}, "control character 0x0A"},
        {{"--font", kSans, "--output", path("tab\tbed")}, "control character 0x09"},
        {{"--font", kSans, "--output", path("del\x7F")}, "control character 0x7F"},
        // 95 characters: pages up to NAME_94.png, 7 bytes past NAME.
        {{"--font", kSans, "--output", path(std::string(249, 'n'))}, "NAME is 249 bytes; at most 248 fit"},
        {{"--font", kSans, "--format", "c", "--output", path(std::string(254, 'n'))}, "NAME is 254 bytes; at most 253 fit"},
        {{"--font", kSans, "--format", "folder", "--output", path(std::string(231, 'n'))},
         "NAME is 231 bytes; at most 230 fit"},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (const std::string& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        const RunResult r = runProgram(row.args, dir_.string());
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(firstLine(r.err).find(row.named), std::string::npos) << r.err;
        EXPECT_EQ(r.err, firstLine(r.err) + "\n") << "one line";
        EXPECT_TRUE(r.err.size() > 13 && r.err.compare(r.err.size() - 13, 13, "; see --help\n") == 0) << r.err;
        EXPECT_EQ(listing(), std::vector<std::string>{});
    }
}

// The largest em and the thread counts at both ends are taken.
TEST_F(Program, LargestSizeAndWorkerCountsAtTheirLimitsAreTaken) {
    const struct {
        std::vector<std::string> extra;
        const char* size;  // in the info line
    } rows[] = {
        {{"--size", "2048"}, "size=2048 "},
        {{"--size", "16", "--workers", "1"}, "size=16 "},
        {{"--size", "16", "--workers", "256"}, "size=16 "},
    };
    int n = 0;
    for (const auto& row : rows) {
        const std::string out = path("f" + std::to_string(n++));
        std::vector<std::string> args = {"--font", kSans, "--chars", "65", "--quiet", "--output", out};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        SCOPED_TRACE(row.extra[1] + (row.extra.size() > 2 ? " " + row.extra[3] : ""));
        const RunResult r = runProgram(args, dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(firstLine(readBytes(out + ".fnt")).find(row.size), std::string::npos);
    }
}

// The command line and the library take one size rule: FreeType gets the
// size in 1/64 points rounded to nearest (ties to even), so 0.5/64 pt is
// below one and 1.5/64 pt is two.
TEST(SizeRule, CommandLineAndLibraryAgreeAtTheRoundingEdge) {
    struct Row {
        const char* pt;
        const char* dpi;
        bool fits;
    };
    const Row rows[] = {
        {"0.0078125", "10000", false},  // 0.5/64: rounds to 0
        {"0.015625", "10000", true},    // 1/64 pt, 2.2 px
        {"0.0234375", "10000", true},   // 1.5/64: rounds to 2
        {"0.015625", "96", false},      // 1/64 pt, 0.02 px: an em below one pixel
        {"0.75", "96", true},           // 1 px
        {"0.74", "96", false},          // 0.99 px
        {"1536", "96", true},           // 2048 px
        {"1536.1", "96", false},     // past 2048 px
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pt) + " pt at " + row.dpi);
        const char* argv[] = {"bitmapfont-export", "--font", kSans, "--output", "x", "--pt", row.pt, "--dpi", row.dpi};
        const CommandLine cl = parseCommandLine(9, argv);
        EXPECT_EQ(cl.action == CommandLine::Action::Run, row.fits) << cl.error;
        ExportOptions o;
        o.usePoints = true;
        o.points = std::strtod(row.pt, nullptr);
        o.dpi = std::atoi(row.dpi);
        EXPECT_EQ(exportSizeProblem(o).empty(), row.fits) << exportSizeProblem(o);
    }
}

TEST_F(Program, HelpListsEveryOptionWithItsDefault) {
    const RunResult r = runProgram({"--help"}, dir_.string());
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"--font", "--size", "--pt", "--dpi", "--chars", "--chars-file", "--format", "--page",
                             "--padding", "--spacing", "--colour", "--background", "--output", "--quiet",
                             "--version", "default 32", "32-126", "0,0,0,0", "1,1", "FFFFFF", "Exit status"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(runProgram({"--version"}, dir_.string()).code, 0);
}

TEST_F(Program, BadInputFilesExitOneNamingTheFileAndTheCause) {
    writeBytes(path("garbage.ttf"), std::string(4000, 'x'));
    writeBytes(path("truncated.ttf"), readBytes(kSans).substr(0, 3000));
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    writeBytes(path("bad.txt"), "AB\n\xC3\xA9 \xE4\xB8\x80\xFF tail");  // 0xFF at byte 9
    writeBytes(path("overlong.txt"), "A\xC0\xAF");
    writeBytes(path("surrogate.txt"), "ab\xED\xA0\x80");
    writeBytes(path("cut.txt"), "abc\xE4\xB8");
    std::filesystem::create_directory(path("out"));
    const std::string out = path("out/f");
    struct Row {
        std::vector<std::string> args;
        std::string message;  // the start of the cause after "bitmapfont-export: "
    };
    const std::vector<Row> rows = {
        {{"--font", path("none.ttf")}, path("none.ttf") + ": no such file"},
        {{"--font", dir_.string()}, dir_.string() + ": is a folder, not a file"},
        {{"--font", path("pipe")}, path("pipe") + ": not a regular file"},
        {{"--font", path("garbage.ttf")}, path("garbage.ttf") + ": not a font file FreeType can read"},
        {{"--font", path("truncated.ttf")}, path("truncated.ttf") + ": not a font file FreeType can read"},
        {{"--font", kSans, "--font", path("garbage.ttf")}, path("garbage.ttf") + ": not a font file FreeType can read"},
        {{"--font", kSans, "--chars-file", path("none.txt")}, path("none.txt") + ": no such file"},
        {{"--font", kSans, "--chars-file", path("pipe")}, path("pipe") + ": not a regular file"},
        {{"--font", kSans, "--chars-file", path("bad.txt")}, path("bad.txt") + ": invalid UTF-8 at byte 9"},
        {{"--font", kSans, "--chars-file", path("overlong.txt")}, path("overlong.txt") + ": invalid UTF-8 at byte 1"},
        {{"--font", kSans, "--chars-file", path("surrogate.txt")}, path("surrogate.txt") + ": invalid UTF-8 at byte 2"},
        {{"--font", kSans, "--chars-file", path("cut.txt")}, path("cut.txt") + ": invalid UTF-8 at byte 3"},
        {{"--font", kSans, "--chars", "65", "--page", "16x16"}, "U+0041: its rectangle of "},
    };
    EXPECT_NE(runProgram({"--font", kSans, "--chars", "65", "--page", "16x16", "--output", out}, dir_.string())
                  .err.find("larger than the 16x16 page"),
              std::string::npos);
    for (const Row& row : rows) {
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--output", out});
        SCOPED_TRACE(row.message);
        const RunResult r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(startsWith(r.err, "bitmapfont-export: " + row.message)) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
        EXPECT_EQ(listing("out"), std::vector<std::string>{});
    }
}

// Output folders that cannot take the files: the message names the file or
// folder, and nothing is left behind.
TEST_F(Program, OutputThatCannotBeWrittenLeavesNothingBehind) {
    std::filesystem::create_directory(path("out"));
    writeBytes(path("out/old.txt"), "kept");
    // Missing folder.
    RunResult r = runProgram({"--font", kSans, "--output", path("nowhere/f")}, dir_.string());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "bitmapfont-export: " + path("nowhere") + ": no such folder\n");
    // A folder nobody may create files in, even root.
    r = runProgram({"--font", kSans, "--output", "/proc/f"}, dir_.string());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(startsWith(r.err, "bitmapfont-export: /proc/")) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    // A full disk, as a file size limit of 4 KB: the small page fits, the
    // descriptor of 95 characters does not.
    r = runProgram({"--font", kSans, "--size", "8", "--output", path("out/f")}, dir_.string(),
                   "trap '' XFSZ; ulimit -f 4;");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(startsWith(r.err, "bitmapfont-export: " + path("out/f.fnt"))) << r.err;
    EXPECT_NE(r.err.find("cannot write: File too large"), std::string::npos) << r.err;
    EXPECT_EQ(listing("out"), std::vector<std::string>{"old.txt"});
    EXPECT_EQ(readBytes(path("out/old.txt")), "kept");
    // Read-only folder (root may write anyway, so only as another user).
    if (geteuid() != 0) {
        chmod(path("out").c_str(), 0555);
        r = runProgram({"--font", kSans, "--output", path("out/f")}, dir_.string());
        EXPECT_EQ(r.code, 1);
        chmod(path("out").c_str(), 0755);
        EXPECT_EQ(listing("out"), std::vector<std::string>{"old.txt"});
    }
}

TEST_F(Program, MissingCharactersAreNamedOnOneLineAndTheRunSucceeds) {
    const RunResult r = runProgram(
        {"--font", kSans, "--chars", "65,0x10FFFD,0x10FFFC,66", "--output", path("f")}, dir_.string());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "missing 2 characters: U+10FFFC-U+10FFFD\n");
    const std::vector<Tag> tags = readTextDescriptor(readBytes(path("f.fnt")));
    int chars = 0;
    for (const Tag& t : tags) chars += t.name == "char";
    EXPECT_EQ(chars, 2);

    // DejaVu Sans has no CJK ideographs: one range.
    EXPECT_EQ(runProgram({"--font", kSans, "--chars", "65,0x4E00-0x9FFF", "--output", path("f")}, dir_.string()).err,
              "missing 20,992 characters: U+4E00-U+9FFF\n");
    // Every other ideograph: 1,000 ranges of one, cut to about 300 bytes
    // unless --verbose.
    std::string every = "65";
    for (uint32_t c = 0x4E00; c < 0x4E00 + 2000; c += 2) every += "," + std::to_string(c);
    const RunResult cut = runProgram({"--font", kSans, "--chars", every, "--output", path("f")}, dir_.string());
    EXPECT_EQ(cut.code, 0);
    EXPECT_EQ(cut.err.rfind("missing 1,000 characters: U+4E00 U+4E02 U+4E04 ", 0), 0u) << cut.err;
    EXPECT_LE(cut.err.size(), 360u);
    EXPECT_NE(cut.err.find(" more ranges (--verbose lists them all)\n"), std::string::npos) << cut.err;
    const RunResult whole =
        runProgram({"--font", kSans, "--chars", every, "--verbose", "--output", path("f")}, dir_.string());
    EXPECT_EQ(whole.err.size(), std::string("missing 1,000 characters:\n").size() + 1000 * 7);
    EXPECT_NE(whole.err.find(" U+55CE\n"), std::string::npos);  // the last one, 0x4E00 + 1998
}

// What the run takes from its input: the format's own extension after NAME,
// a byte order mark and control characters in a chars file; sets with
// nothing to export; and a glyph FreeType will not render (U+4E25 of
// wqy-zenhei overflows FreeType's rasteriser at 2048 px), named with its
// font and FreeType's words and left out like a missing one.
TEST_F(Program, InputRulesSetsWithNothingToExportAndRefusedGlyphs) {
    writeBytes(path("bom.txt"), "\xEF\xBB\xBF" "A\tB\x7F\x01\r\n");
    writeBytes(path("empty.txt"), "");
    writeBytes(path("blank.txt"), "\xEF\xBB\xBF\r\n\t\n");
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string err;                  // the whole of stderr
        std::vector<std::string> files;   // in the folder afterwards
        std::vector<int> ids;             // of the text descriptor's chars
    };
    const std::string out = path("o/ui");
    const std::vector<Row> rows = {
        {{"--output", out + ".fnt"}, 0, "", {"ui.fnt", "ui_0.png"}, {}},
        {{"--format", "json", "--output", out + ".json"}, 0, "", {"ui.json", "ui_0.png"}, {}},
        {{"--format", "c", "--output", out + ".h"}, 0, "", {"ui.h"}, {}},
        {{"--format", "json", "--output", out + ".fnt"}, 0, "", {"ui.fnt.json", "ui.fnt_0.png"}, {}},
        {{"--chars-file", path("bom.txt"), "--output", out}, 0, "", {"ui.fnt", "ui_0.png"}, {65, 66}},
        {{"--chars-file", path("empty.txt"), "--output", out}, 1, "bitmapfont-export: no characters to export\n", {}, {}},
        {{"--chars-file", path("blank.txt"), "--output", out}, 1, "bitmapfont-export: no characters to export\n", {}, {}},
        {{"--chars", "0x4E00-0x4E01", "--output", out}, 1,
         "missing 2 characters: U+4E00-U+4E01\n"
         "bitmapfont-export: no characters to export: no font has any of the 2 characters\n",
         {}, {}},
        {{"--font", kCjk, "--size", "2048", "--chars", "0x4E24-0x4E26", "--output", out}, 0,
         "warning: " + std::string(kCjk) + ": U+4E25: FreeType cannot render it: raster overflow\n",
         {"ui.fnt", "ui_0.png"}, {0x4E24, 0x4E26}},
    };
    for (const Row& row : rows) {
        std::string joined;
        for (const std::string& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::filesystem::remove_all(path("o"));
        std::filesystem::create_directory(path("o"));
        std::vector<std::string> args = {"--font", kSans, "--quiet"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const RunResult r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, row.code);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(listing("o"), row.files);
        if (row.ids.empty()) continue;
        std::vector<int> ids;
        for (const Tag& t : readTextDescriptor(readBytes(path("o/ui.fnt"))))
            if (t.name == "char") ids.push_back(t.num("id"));
        EXPECT_EQ(ids, row.ids);
    }
}

// The run's one line on stdout gives the pages, their fill and the bytes
// written, as the files show them; --quiet leaves it out. A --max-page
// below a glyph names the glyph and its size.
TEST_F(Program, ResultLineTellsPagesFillAndBytesAndMaxPageBelowAGlyphFails) {
    const RunResult r = runProgram({"--font", kSans, "--chars", "65-90", "--page-shape", "tight", "--max-page",
                                    "40x100", "--output", path("f")},
                                   dir_.string());
    ASSERT_EQ(r.code, 0) << r.err;
    int64_t glyphArea = 0, bytes = 0, pageArea = 0;
    int pages = 0, lastW = 0, lastH = 0;
    const std::vector<Tag> tags = readTextDescriptor(readBytes(path("f.fnt")));
    for (const Tag& t : tags) {
        if (t.name == "char") glyphArea += int64_t{t.num("width")} * t.num("height");
        if (t.name == "common") pages = t.num("pages");
    }
    ASSERT_GT(pages, 1);
    for (int p = 0; p < pages; ++p) {
        const std::string png = readBytes(path("f_" + std::to_string(p) + ".png"));
        bytes += static_cast<int64_t>(png.size());
        // IHDR's width and height, big-endian at bytes 16 and 20.
        auto be = [&](size_t at) {
            return int{static_cast<uint8_t>(png[at])} << 24 | int{static_cast<uint8_t>(png[at + 1])} << 16 |
                   int{static_cast<uint8_t>(png[at + 2])} << 8 | int{static_cast<uint8_t>(png[at + 3])};
        };
        lastW = be(16);
        lastH = be(20);
        EXPECT_LE(lastW, 40);
        pageArea += int64_t{lastW} * lastH;
    }
    bytes += static_cast<int64_t>(readBytes(path("f.fnt")).size());
    const Tag& common = tags[1];
    char fill[32];
    std::snprintf(fill, sizeof fill, "%.1f", 100.0 * static_cast<double>(glyphArea) / static_cast<double>(pageArea));
    std::string expect = std::to_string(pages) + " pages " + std::to_string(common.num("scaleW")) + "x" +
                         std::to_string(common.num("scaleH"));
    if (lastW != common.num("scaleW") || lastH != common.num("scaleH"))
        expect += ", the last " + std::to_string(lastW) + "x" + std::to_string(lastH);
    expect += ", " + std::string(fill) + " % filled, " + std::to_string(bytes) + " bytes written\n";
    EXPECT_EQ(r.out, expect);
    EXPECT_EQ(r.err, "");

    EXPECT_EQ(runProgram({"--font", kSans, "--quiet", "--output", path("q")}, dir_.string()).out, "");
    const RunResult small = runProgram({"--font", kSans, "--max-page", "16x64", "--output", path("s")}, dir_.string());
    EXPECT_EQ(small.code, 1);
    EXPECT_NE(small.err.find("U+"), std::string::npos) << small.err;
    EXPECT_NE(small.err.find("16x64 page"), std::string::npos) << small.err;
    for (const std::string& name : listing()) EXPECT_NE(name[0], 's') << name;
}

// A reversed range is swapped; --chars-file adds to --chars; output written
// over an earlier export replaces it; no progress line when stderr is a file.
TEST_F(Program, CharacterSourcesCombine) {
    writeBytes(path("chars.txt"), "\xE2\x82\xAC" "AB\r\nA\n");  // euro, A, B
    for (int pass = 0; pass < 2; ++pass) {
        const RunResult r = runProgram({"--font", kSans, "--chars", "0x5A-0x58", "--chars-file", path("chars.txt"),
                                        "--format", "txt", "--output", path("f")},
                                       dir_.string());
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::vector<int> ids;
        for (const Tag& t : readTextDescriptor(readBytes(path("f.fnt")))) {
            if (t.name == "char") ids.push_back(t.num("id"));
        }
        EXPECT_EQ(ids, (std::vector<int>{65, 66, 88, 89, 90, 0x20AC}));
        EXPECT_EQ(listing(), (std::vector<std::string>{"chars.txt", "f.fnt", "f_0.png"}));
    }
    // Only the file: the default range is not added.
    const RunResult r = runProgram({"--font", kSans, "--chars-file", path("chars.txt"), "--format", "json",
                                    "--output", path("j")},
                                   dir_.string());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(readBytes(path("j.json")).find("\"id\":8364"), std::string::npos);
    EXPECT_EQ(readBytes(path("j.json")).find("\"id\":32,"), std::string::npos);
}

}  // namespace

namespace {

// On a terminal a run past half a second (this one takes about a second on
// one worker) shows a progress line; --quiet keeps it silent, and so does a
// stderr that is no terminal. `script` gives the program a terminal for
// stderr.
TEST_F(Program, ProgressLineOnlyOnATerminalAndNotWithQuiet) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "script (util-linux) is missing";
    for (bool quiet : {false, true}) {
        std::string cmd = shellWord(kProgram) + " --font " + shellWord(kCjk) +
                          " --chars 0x4E00-0x9FA5 --size 80 --workers 1 --output " + shellWord(path("p")) +
                          (quiet ? " --quiet" : "");
        const std::string log = path("tty.txt");
        const std::string full = "script -qec " + shellWord(cmd) + " /dev/null >" + shellWord(log) + " 2>&1";
        ASSERT_EQ(std::system(full.c_str()), 0);
        const std::string seen = readBytes(log);
        if (quiet) {
            EXPECT_EQ(seen, "");
        } else {
            EXPECT_NE(seen.find("\rglyphs rendered "), std::string::npos) << seen;
            EXPECT_NE(seen.find("pages written"), std::string::npos) << seen;
        }
    }
    // The same long run with stderr in a file says nothing.
    const RunResult r = runProgram(
        {"--font", kCjk, "--chars", "0x4E00-0x9FA5", "--size", "80", "--workers", "1", "--output", path("p")},
        dir_.string());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
}

// The binary descriptor's page names must share one length: past ten pages
// the numbers are zero-padded, and the descriptor names the files written.
TEST_F(Program, BinaryDescriptorPastTenPagesNamesPagesOfOneLength) {
    const RunResult r =
        runProgram({"--font", kSans, "--page", "48x48", "--format", "bin", "--output", path("b")}, dir_.string());
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> names = listing();
    ASSERT_GT(names.size(), 12u);
    const std::string bin = readBytes(path("b.fnt"));
    for (const std::string& name : names) {
        if (name == "b.fnt") continue;
        EXPECT_EQ(name.size(), std::string("b_00.png").size()) << name;
        EXPECT_NE(bin.find(name + std::string(1, '\0')), std::string::npos) << name;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "b_00.png"), names.end());
}

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define EXPORT_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EXPORT_UNDER_ASAN 1
#endif
#endif

// Exhausted resources: within an address-space limit the rendering itself
// fits, the export succeeds; out of file handles, the run says so (never
// "not a font file") and leaves nothing.
TEST_F(Program, ExhaustedResourcesAreNamedAndLeaveNothing) {
#ifdef EXPORT_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot hold AddressSanitizer's shadow memory";
#endif
    struct Row {
        const char* what;
        std::string limit;  // shell commands before the program
        std::vector<std::string> args;
        int code;
        std::string message;  // in stderr
    };
    // 100 MB of text in which each of 20,000 characters comes back many times.
    {
        std::string text;
        for (uint32_t c = 0x4E00; c <= 0x9E1F; ++c) {
            text += static_cast<char>(0xE0 | c >> 12);
            text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
            text += "ab\n";
        }
        std::ofstream big(path("big.txt"), std::ios::binary);
        for (size_t written = 0; written < (size_t{100} << 20); written += text.size()) big << text;
    }
    const std::vector<Row> rows = {
        {"20,000 CJK glyphs at 32 px in 1 GB of address space", "ulimit -v 1000000;",
         {"--font", kCjk, "--chars", "0x4E00-0x9E1F", "--size", "32"}, 0, ""},
        {"a chars file of 100 MB in 1 GB of address space", "ulimit -v 1000000;",
         {"--font", kCjk, "--chars-file", path("big.txt"), "--size", "32"}, 0, ""},
        {"1,000 CJK glyphs at 512 px in 200 MB", "ulimit -v 200000;",
         {"--font", kCjk, "--chars", "0x4E00-0x51E7", "--size", "512"}, 1, "bitmapfont-export: not enough memory"},
        {"a page of 8192x8192 with kerning in 100 MB", "ulimit -v 100000;",
         {"--font", kSans, "--chars", "32-0xFFFF", "--size", "24", "--kerning", "--page", "8192x8192", "--background",
          "000000"},
         1, "bitmapfont-export: not enough memory (page 0, 8192x8192 pixels)"},
        // Handles the test run passes down are closed first.
        {"one file handle left past the standard three",
         "for f in /proc/$$/fd/*; do n=${f##*/}; [ \"$n\" -gt 2 ] && eval \"exec $n>&-\"; done; ulimit -n 4;",
         {"--font", kSans}, 1, "Too many open files"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(path("o"));
        std::filesystem::create_directory(path("o"));
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--quiet", "--output", path("o/f")});
        const RunResult r = runProgram(args, dir_.string(), row.limit);
        EXPECT_EQ(r.code, row.code) << r.err;
        if (row.code == 0) continue;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("not a font file"), std::string::npos) << r.err;
        EXPECT_EQ(listing("o"), std::vector<std::string>{});
    }
}

}  // namespace
