// The modal file dialog on a real directory tree made for each test: listing,
// navigation by path field, "<DIR> " items and "..", the confirm rule, the
// access-denied box over greyed gadgets, Cancel and Esc, double clicks, names
// shown as text and kept by their bytes, and the current directory
// and screen put back on return.
#include "gadgets/file_dialog.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gadgets/gadget_state.h"
#include "gadgets/list_box.h"
#include "gadgets/text_buffer.h"
#include "platform/files.h"
#include "platform/input.h"
#include "tests/gadgets/widget_screen.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t DX = 100, DY = 100;  // the dialog's corner in every test
constexpr uint32_t kBlack = 0x000000;

// Where things are, from the dialog's gadget table.
constexpr int32_t itemY(int32_t row) { return DY + 57 + 16 * row; }  // text of list row
constexpr int32_t PathTextX = DX + 55, PathTextY = DY + 28;
constexpr int32_t FileTextX = DX + 65, FileTextY = DY + 245;
constexpr int32_t ConfirmX = DX + 350, ConfirmY = DY + 252;
constexpr int32_t CancelX = DX + 350, CancelY = DY + 281;
constexpr int32_t UpX = DX + 382, UpY = DY + 36;

// What a field of cols columns shows of text while it is not being edited:
// the text from its first character.
// A field left alone shows a text that fits from its start, a longer one by
// its end, the cursor cell behind it (both fields put the cursor at the end).
std::string fieldShows(const std::string& text, size_t cols) {
    return text.size() <= cols ? text : text.substr(text.size() - (cols - 1));
}

void touch(const std::string& path) { ASSERT_TRUE(writeWholeFile(path, "x")) << path; }

class FileDialogTest : public WidgetScreen {
protected:
    void SetUp() override {
        WidgetScreen::SetUp();
        entryDirectory = currentDirectory();
        folder = std::make_unique<TempFolder>("bfm_dialog");
        ASSERT_TRUE(folder->made());
        root = folder->str();  // as getcwd reports it
        for (const char* d : {"alpha", "beta", ".hidden_dir", "many"})
            ASSERT_TRUE(makeDirectory(root + "/" + d));
        for (const char* f : {"b.tar.gz", "a_font.ttf", ".dotfile", "README", "beta/inner.txt"})
            touch(root + "/" + f);
        touch(root + "/readonly.ttf");
        chmod((root + "/readonly.ttf").c_str(), 0444);
        ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
        longName = "a" + std::string(49, 'L');  // sorts first in many/
        touch(root + "/many/" + longName);
        for (int i = 1; i <= 14; ++i)
            touch(root + "/many/f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
    void TearDown() override {
        changeDirectory(entryDirectory);
        folder.reset();
        WidgetScreen::TearDown();
    }
    std::unique_ptr<TempFolder> folder;

    // A new screen, script and Gui for the next row of a table; the tree stays.
    void fresh() {
        WidgetScreen::TearDown();
        WidgetScreen::SetUp();
    }

    // A screen where neighbouring pixels differ in every byte, mask colours
    // included, so a restore that skips or blends anything shows.
    void paintPattern() {
        Image* s = screen();
        for (int32_t y = 0; y < s->height; ++y)
            for (int32_t x = 0; x < s->width; ++x) {
                uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
                if ((x + y) % 37 == 0) v = kMaskColour;
                setPixel(s, x, y, v);
            }
    }

    // Runs the dialog on the script given so far, from a directory other than
    // the one it starts in, and checks that the current directory and every
    // pixel of the screen are back as they were.
    FileDialogResult run(const std::string& start, bool mustExist,
                         const std::string& defaultName = "", const std::string& title = "Open Font") {
        paintPattern();
        const std::vector<uint32_t> before = snapshot();
        const std::string cwd = currentDirectory();
        FileDialogResult r = fileDialog(DX, DY, title, start, defaultName, mustExist);
        EXPECT_EQ(currentDirectory(), cwd) << "current directory put back";
        EXPECT_TRUE(snapshot() == before) << "screen under the dialog put back";
        EXPECT_TRUE(backend->scriptDone()) << "the dialog ended before its script did";
        return r;
    }

    // The list rows as the screen shows them: each expected item's text at its
    // row, and nothing drawn in the rows after the last.
    ::testing::AssertionResult listShows(const std::vector<std::string>& items) {
        for (size_t i = 0; i < items.size() && i < 11; ++i) {
            auto r = textAt(DX + 8, itemY(int32_t(i)), items[i].substr(0, 46), kBlack);
            if (!r) return r << " (row " << i << ")";
        }
        for (size_t i = items.size(); i < 11; ++i)
            for (int32_t px = DX + 8; px < DX + 8 + 46 * 8; ++px)
                for (int32_t py = itemY(int32_t(i)); py < itemY(int32_t(i)) + 16; ++py)
                    if (rgb(px, py) == kBlack)
                        return ::testing::AssertionFailure() << "ink in empty row " << i;
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult pathShows(const std::string& dir) {
        return textAt(PathTextX, PathTextY, fieldShows(dir, 38), kBlack);
    }

    // Script helpers.
    void clickRow(int32_t row) { backend->click(DX + 100, itemY(row) + 8); }
    void typeInPath(const std::string& s) {
        backend->click(DX + 340, DY + 33).key(kKeyEnd).type(s);
    }
    void typeFileName(const std::string& s) {
        backend->click(DX + 280, DY + 250).key(kKeyEnd);
        for (int i = 0; i < 60; ++i) backend->type("\b");
        backend->type(s);
    }
    void check(std::function<void()> f) { backend->wait(20).call(std::move(f)); }

    std::string entryDirectory, root, longName;
    const std::vector<std::string> rootItems = {
        "<DIR> .hidden_dir", "<DIR> alpha", "<DIR> beta", "<DIR> many",
        ".dotfile",          "README",      "a_font.ttf", "b.tar.gz", "readonly.ttf"};
};

TEST_F(FileDialogTest, ShowsWindowGadgetsAndListing) {
    bool looked = false;
    check([&] {
        looked = true;
        EXPECT_TRUE(textAt(DX + 5, DY + 3, "Open Font...", kBlack));
        EXPECT_TRUE(textAt(DX + 5, DY + 28, "Path:", kBlack));
        EXPECT_TRUE(textAt(DX + 5, DY + 245, "File:", kBlack));
        EXPECT_TRUE(pathShows(root));
        EXPECT_TRUE(textAt(FileTextX, FileTextY, "start.ttf", kBlack));
        // Confirm 85 x 23 captioned with the title, Cancel and "..".
        EXPECT_TRUE(textAt(DX + 309 + 7, DY + 242 + 4, "Open Font", kBlack, false));
        EXPECT_TRUE(textAt(DX + 309 + 19, DY + 271 + 4, "Cancel", kBlack, false));
        EXPECT_TRUE(textAt(DX + 370 + 4, DY + 25 + 4, "..", kBlack, false));
        // Subdirectories first, then files; never ".", ".." or the pipe.
        EXPECT_TRUE(listShows(rootItems));
        // The outer face and the sunken inner panel.
        EXPECT_EQ(rgb(DX + 399, DY + 150), 0x8F8FBFu);
        EXPECT_EQ(rgb(DX + 2, DY + 21), 0x484848u);
        EXPECT_EQ(rgb(DX + 397, DY + 297), 0xFFFFFFu);
    });
    backend->click(CancelX, CancelY);
    run(root, true, "start.ttf");
    EXPECT_TRUE(looked);
}

TEST_F(FileDialogTest, ListIsElevenRowsOfFortySixCharacters) {
    std::vector<std::string> items = {longName};
    for (int i = 1; i <= 14; ++i) items.push_back("f" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    check([&] {
        EXPECT_TRUE(listShows(items));  // the first 11, the long one cut at 46
        // 389 x 182 from (x + 5, y + 54): the view's sunken frame, the
        // scrollbar at its right, and the dialog's panel just outside.
        EXPECT_EQ(rgb(DX + 5, DY + 54), 0x484848u);
        EXPECT_EQ(rgb(DX + 378, DY + 235), 0xFFFFFFu);
        EXPECT_EQ(rgb(DX + 4, DY + 100), 0xC8C8C8u);
        EXPECT_EQ(rgb(DX + 200, DY + 236), 0xC8C8C8u);
        EXPECT_NE(rgb(DX + 393, DY + 100), 0xC8C8C8u);
        EXPECT_EQ(rgb(DX + 394, DY + 100), 0xC8C8C8u);
        // Item 12 is not drawn below the last row.
        for (int32_t px = DX + 8; px < DX + 40; ++px)
            EXPECT_NE(rgb(px, itemY(10) + 17), kBlack);
    });
    backend->click(CancelX, CancelY);
    run(root + "/many", false);
}

TEST_F(FileDialogTest, ListRowsFollowTheCellHeight) {
    struct Case {
        int32_t gridRows, cell, rows;
    };
    // 560 / 70 = 8, 560 / 40 = 14, 560 / 35 = 16.
    for (const Case& c : std::vector<Case>{{70, 8, 22}, {40, 14, 12}, {35, 16, 11}}) {
        fresh();
        setTextGrid(75, c.gridRows);
        initTheme(1);
        ASSERT_EQ(cellHeight, c.cell);
        const int32_t bottom = DY + 54 + c.rows * c.cell + 6 - 1;
        check([&] {
            EXPECT_EQ(rgb(DX + 378, bottom), 0xFFFFFFu) << "cell " << c.cell;
            EXPECT_EQ(rgb(DX + 200, bottom + 1), 0xC8C8C8u) << "cell " << c.cell;
        });
        backend->click(CancelX, CancelY);
        run(root + "/many", false);
    }
}

// Enter in the path field goes to the folder typed there; one that is not
// there says so and the dialog stays where it was. "~" is the home folder,
// in the path field and in a name typed with "/".
TEST_F(FileDialogTest, EnterInPathFieldListsTypedDirectoryOrSaysWhyNot) {
    ASSERT_EQ(setenv("HOME", (root + "/beta").c_str(), 1), 0);
    const std::string selectAll(1, static_cast<char>(kKeySelectAll));
    struct Case {
        std::string typed;  // replaces the path field's text
        std::string expectDir;
        std::vector<std::string> items;
        std::string message;  // the box shown first, "" for none
    };
    const std::vector<Case> cases = {
        {root + "/beta", root + "/beta", {"inner.txt"}, ""},
        {root + "/nope", root, rootItems, "no such folder: " + root + "/nope"},
        {"nope", root, rootItems, "no such folder: nope"},
        {root + "/README", root, rootItems, "no such folder: " + root + "/README"},
        {root + "/beta/../alpha", root + "/alpha", {}, ""},
        {"~", root + "/beta", {"inner.txt"}, ""},
        {"~/../alpha", root + "/alpha", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        fresh();
        backend->click(DX + 340, DY + 33).type(selectAll + c.typed + "\r");
        if (!c.message.empty()) {
            check([&] { EXPECT_TRUE(textAt(128, 228, c.message, kBlack)); });
            // OK sits 110 pixels from the box's right edge; the box is at least 340 wide.
            const int32_t width = std::max<int32_t>(340, int32_t(c.message.size()) * 8 + 16);
            backend->click(120 + width - 60, 274);
        }
        check([&] {
            EXPECT_TRUE(pathShows(c.expectDir)) << c.typed;
            EXPECT_TRUE(listShows(c.items)) << c.typed;
        });
        typeFileName("x");
        backend->click(ConfirmX, ConfirmY);
        FileDialogResult r = run(root, false);
        EXPECT_EQ(r.directory, c.expectDir) << c.typed;
        EXPECT_EQ(r.path, c.expectDir + "/x") << c.typed;
    }
    // A name typed from the home folder.
    fresh();
    typeFileName("~/new.bmp");
    backend->click(ConfirmX, ConfirmY);
    EXPECT_EQ(run(root, false).path, root + "/beta/new.bmp");
}

TEST_F(FileDialogTest, DirItemEntersAtOnceUpGoesBackFileItemFillsName) {
    clickRow(2);  // "<DIR> beta"
    check([&] {
        EXPECT_TRUE(pathShows(root + "/beta"));
        EXPECT_TRUE(listShows({"inner.txt"}));
        EXPECT_EQ(rgb(DX + 6, itemY(0)), 0xE4E4E4u) << "no selection after entering";
        EXPECT_TRUE(textAt(FileTextX, FileTextY, "keep.me", kBlack)) << "file field untouched";
    });
    backend->click(UpX, UpY);
    check([&] {
        EXPECT_TRUE(pathShows(root));
        EXPECT_TRUE(listShows(rootItems));
    });
    clickRow(6);  // "a_font.ttf"
    check([&] {
        EXPECT_TRUE(textAt(FileTextX, FileTextY, "a_font.ttf", kBlack));
        EXPECT_TRUE(pathShows(root)) << "a file item does not navigate";
        EXPECT_EQ(rgb(DX + 6, itemY(6)), 0x97A0C0u) << "the file item stays selected";
    });
    backend->click(ConfirmX, ConfirmY);
    FileDialogResult r = run(root, true, "keep.me");
    EXPECT_EQ(r.path, root + "/a_font.ttf");
    EXPECT_EQ(r.directory, root);
    EXPECT_EQ(r.fileName, "a_font.ttf");
    EXPECT_EQ(r.baseName, "a_font");
    EXPECT_EQ(r.extension, "ttf");
}

TEST_F(FileDialogTest, ConfirmRuleSplitsAtFirstDotAndIgnoresEmptyName) {
    struct Case {
        std::string name, base, ext;
        bool mustExist;
    };
    const std::vector<Case> cases = {
        {"b.tar.gz", "b", "tar.gz", true},
        {".dotfile", "", "dotfile", true},
        {"trailing.", "trailing", "", false},
        {"readonly.ttf", "readonly", "ttf", true},  // read-only files open for reading
    };
    for (const Case& c : cases) {
        fresh();
        // An empty name is ignored: the dialog stays and takes the next one.
        typeFileName("");
        backend->click(ConfirmX, ConfirmY);
        check([&] { EXPECT_TRUE(textAt(DX + 5, DY + 3, "Open Font...", kBlack)) << "still open"; });
        typeFileName(c.name);
        backend->type("\r");  // Enter in the file field confirms too
        FileDialogResult r = run(root, c.mustExist, "");
        EXPECT_EQ(r.path, root + "/" + c.name);
        EXPECT_EQ(r.fileName, c.name);
        EXPECT_EQ(r.baseName, c.base) << c.name;
        EXPECT_EQ(r.extension, c.ext) << c.name;
    }
}

TEST_F(FileDialogTest, MissingFileShowsNotFoundOverGreyedGadgetsThenRestoresThem) {
    std::vector<uint32_t> beforeConfirm;
    bool boxSeen = false;
    typeFileName("gone.xyz");
    backend->click(DX + 20, DY + 250);  // the "File:" label: the field loses the focus
    check([&] { beforeConfirm = snapshot(); });
    backend->click(ConfirmX, ConfirmY);
    check([&] {
        boxSeen = true;
        // The box at (x + 20, y + 100), 340 x 94.
        EXPECT_TRUE(textAt(DX + 25, DY + 103, "Error", kBlack));
        EXPECT_TRUE(textAt(DX + 28, DY + 128, "file not found: gone.xyz", kBlack));
        EXPECT_TRUE(textAt(DX + 250 + 42, DY + 164 + 2, "OK", kBlack));
        EXPECT_EQ(rgb(DX + 359, DY + 150), 0x8F8FBFu);
        // Gadgets outside the box are veiled: Cancel's outline 0x48 goes three
        // quarters of the way to the panel's 0xC8.
        EXPECT_EQ(rgb(DX + 309, DY + 271), 0xA8A8A8u);
        EXPECT_EQ(rgb(DX + 370, DY + 25), 0xA8A8A8u);
    });
    // Clicking greyed gadgets or the close button does nothing while it is open.
    backend->click(CancelX, CancelY).closeRequest();
    backend->click(DX + 250 + 50, DY + 164 + 10);  // OK
    check([&] {
        EXPECT_TRUE(snapshot() == beforeConfirm) << "every gadget drawn as before";
    });
    // The gadgets work again: a dot-less name keeps the earlier split.
    typeFileName("README");
    backend->click(ConfirmX, ConfirmY);
    FileDialogResult r = run(root, true, "");
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(r.path, root + "/README");
    EXPECT_EQ(r.fileName, "README");
    EXPECT_EQ(r.baseName, "gone");
    EXPECT_EQ(r.extension, "xyz");
}

// What a confirmed name leads to: a box that says why the dialog stays open,
// or the result; a name with "/" is a path from the root or from the
// directory shown, and the result names its folder and its last part. A name
// that need not exist is only named: the dialog writes nothing.
TEST_F(FileDialogTest, ConfirmedNamesAndPathsOpenOrSayWhyNot) {
    struct Case {
        std::string start, typed;  // "@": the root of the test tree
        bool mustExist;
        std::string message;                  // empty: the dialog confirms
        std::string directory, fileName, path;  // of the result
    };
    const std::vector<Case> cases = {
        {"@", "gone.xyz", true, "file not found: gone.xyz", "", "", ""},
        {"@", "pipe", true, "file access denied: pipe", "", "", ""},     // there, but no file to read
        {"@", "alpha", true, "file access denied: alpha", "", "", ""},   // a folder
        {"@", "nope/x.ttf", true, "file not found: nope/x.ttf", "", "", ""},
        {"@", "README/x.ttf", true, "file not found: README/x.ttf", "", "", ""},  // a file where a folder should be
        {"@", "nope/x.bmp", false, "no such folder: nope", "", "", ""},
        {"@", "beta/inner.txt", true, "", "@/beta", "inner.txt", "@/beta/inner.txt"},
        {"@", "@/alpha/../README", true, "", "@", "README", "@/README"},
        {"@", "@/beta/gone.bmp", false, "", "@/beta", "gone.bmp", "@/beta/gone.bmp"},
        {"@", "alpha/new.bmp", false, "", "@/alpha", "new.bmp", "@/alpha/new.bmp"},
        {"@/alpha", "new.bmp", false, "", "@/alpha", "new.bmp", "@/alpha/new.bmp"},
        {"/", "x.ttf", false, "", "/", "x.ttf", "/x.ttf"},  // no second separator after the root
    };
    const auto underRoot = [&](const std::string& s) { return !s.empty() && s[0] == '@' ? root + s.substr(1) : s; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " " + c.typed);
        fresh();
        typeFileName(underRoot(c.typed));
        backend->click(ConfirmX, ConfirmY);
        if (!c.message.empty()) {
            check([&] {
                EXPECT_TRUE(textAt(DX + 25, DY + 103, "Error", kBlack));
                EXPECT_TRUE(textAt(DX + 28, DY + 128, c.message, kBlack));
            });
            backend->click(DX + 250 + 50, DY + 164 + 10);  // OK
            check([&] { EXPECT_TRUE(textAt(DX + 5, DY + 3, "Open Font...", kBlack)) << "still open"; });
            backend->click(CancelX, CancelY);
        }
        FileDialogResult r = run(underRoot(c.start), c.mustExist, "");
        if (!c.message.empty()) {
            EXPECT_EQ(r.path, "");
            continue;
        }
        EXPECT_EQ(r.directory, underRoot(c.directory));
        EXPECT_EQ(r.fileName, c.fileName);
        EXPECT_EQ(r.path, underRoot(c.path));
        if (!c.mustExist) {
            EXPECT_FALSE(fs::exists(r.path)) << "the dialog writes nothing";
        }
    }
}

// Every way to cancel gives five empty strings, whatever was done before:
// Cancel, and Esc wherever the focus is; in the not-found box Esc answers
// the box, and the dialog stays until the next Esc.
TEST_F(FileDialogTest, EveryWayToCancelGivesFiveEmptyStrings) {
    struct Case {
        const char* what;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"Cancel after a pick, a name and a refused folder", [&] {
             clickRow(2);
             typeFileName("abc.def");
             typeInPath("/nope\r");
             backend->click(460, 274);  // OK of "no such folder: .../beta/nope", 400 wide
             backend->click(CancelX, CancelY);
         }},
        {"Esc while typing a name", [&] { typeFileName("abc.ttf"); backend->wait(30).type("\x1B"); }},
        {"Esc in the file field", [&] { backend->click(DX + 280, DY + 250).type("\x1b"); }},
        {"Esc after picking, nothing focused", [&] { clickRow(5); backend->wait(30).type("\x1B"); }},
        {"Esc with no field focused", [&] { backend->type("\x1b"); }},
        {"Esc in the not-found box, then Esc", [&] {
             typeFileName("missing.ttf");
             backend->click(ConfirmX, ConfirmY).wait(30).type("\x1B").wait(30).call([&] {
                 EXPECT_TRUE(pathShows(root)) << "the dialog is still open";
             });
             backend->wait(30).type("\x1B");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        c.script();
        const FileDialogResult r = run(root, true, "default.ttf");
        EXPECT_EQ(r.path, "");
        EXPECT_EQ(r.directory, "");
        EXPECT_EQ(r.fileName, "");
        EXPECT_EQ(r.baseName, "");
        EXPECT_EQ(r.extension, "");
    }
}

// A double click on a file picks and confirms it; on a folder the first click
// enters it and the second, landing on a folder of the new listing, does
// nothing.
TEST_F(FileDialogTest, DoubleClicksConfirmFilesAndEnterFoldersOnce) {
    for (bool mustExist : {true, false}) {
        fresh();
        // "README"; the dialog ends at the second release.
        backend->click(DX + 100, itemY(5) + 8).click(DX + 100, itemY(5) + 8);
        FileDialogResult r = run(root, mustExist);
        EXPECT_EQ(r.path, root + "/README");
        EXPECT_EQ(r.fileName, "README");
    }
    ASSERT_TRUE(makeDirectory(root + "/alpha/d0"));
    ASSERT_TRUE(makeDirectory(root + "/alpha/d1"));
    fresh();
    backend->click(DX + 100, itemY(1) + 8).click(DX + 100, itemY(1) + 8);  // "<DIR> alpha", then "<DIR> d1"
    check([&] {
        EXPECT_TRUE(pathShows(root + "/alpha"));
        EXPECT_TRUE(listShows({"<DIR> d0", "<DIR> d1"}));
        for (int32_t row : {0, 1})  // the selected row's face has a light edge
            EXPECT_NE(rgb(DX + 6, itemY(row)), 0x97A0C0u) << "row " << row << " highlighted";
    });
    // Clicks far enough apart are single clicks again.
    backend->wait(600);
    clickRow(1);
    check([&] { EXPECT_TRUE(pathShows(root + "/alpha/d1")); });
    typeFileName("x");
    backend->click(ConfirmX, ConfirmY);
    EXPECT_EQ(run(root, false).directory, root + "/alpha/d1");
}

// The second click of a double click confirms on its release, and a box
// that confirm opens does not take that release for itself: "file not
// found" stays up although its OK lies under the pointer, until OK is
// clicked. The box stands at (120, 200), 340 x 94, OK at (350..449, 264..283).
TEST_F(FileDialogTest, DoubleClickConfirmsOnItsReleaseAndTheBoxWaits) {
    constexpr int32_t OverOk = 400, Row7 = itemY(7) + 8;  // "b.tar.gz", under OK
    static_assert(Row7 >= 264 && Row7 <= 283);
    struct Case {
        const char* name;
        bool removeBetween;  // the file goes between the two clicks
        std::string path;
    };
    const Case cases[] = {
        {"a file that is gone: the box waits for OK", true, ""},
        {"a file that is there: confirmed", false, "/b.tar.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        touch(root + "/b.tar.gz");
        backend->click(OverOk, Row7);
        if (c.removeBetween) backend->call([&] { ASSERT_EQ(unlink((root + "/b.tar.gz").c_str()), 0); });
        backend->move(OverOk, Row7).press().wait(50).call([&] {
            // Still down: nothing confirmed yet.
            EXPECT_FALSE(textAt(128, 228, "file not found", kBlack, false));
        });
        backend->release().wait(50);
        if (c.removeBetween) {
            check([&] { EXPECT_TRUE(textAt(128, 228, "file not found", kBlack, false)); });
            backend->click(OverOk, 274);
            check([&] { EXPECT_FALSE(textAt(128, 228, "file not found", kBlack, false)); });
            backend->click(CancelX, CancelY);
        }
        const FileDialogResult r = run(root, true);
        EXPECT_EQ(r.path, c.path.empty() ? "" : root + c.path);
    }
}

TEST_F(FileDialogTest, EmptyOrInvalidStartKeepsTheCurrentDirectory) {
    for (const std::string& start : {std::string(), root + "/missing"}) {
        fresh();
        ASSERT_TRUE(changeDirectory(root + "/beta"));
        check([&] { EXPECT_TRUE(listShows({"inner.txt"})) << "start \"" << start << "\""; });
        typeFileName("x");
        backend->click(ConfirmX, ConfirmY);
        FileDialogResult r = run(start, false);
        EXPECT_EQ(r.directory, root + "/beta") << "start \"" << start << "\"";
    }
}

TEST_F(FileDialogTest, DirectoriesRemovedWhileShownAreHandled) {
    // A listed subdirectory vanishes, then its item is clicked: the change
    // fails and the list shows what is left.
    check([&] { ASSERT_EQ(rmdir((root + "/alpha").c_str()), 0); });
    clickRow(1);  // still drawn as "<DIR> alpha"
    check([&] {
        EXPECT_TRUE(pathShows(root));
        std::vector<std::string> left = rootItems;
        left.erase(left.begin() + 1);
        EXPECT_TRUE(listShows(left));
    });
    // The shown directory itself vanishes: Enter in the path field says so
    // and shows an empty list under the last known name; ".." still leads out.
    backend->wait(600);  // not a double click
    clickRow(1);         // "<DIR> beta", now that alpha is gone
    check([&] {
        ASSERT_EQ(currentDirectory(), root + "/beta");
        ASSERT_EQ(unlink((root + "/beta/inner.txt").c_str()), 0);
        ASSERT_EQ(rmdir((root + "/beta").c_str()), 0);
    });
    backend->click(DX + 340, DY + 33).type("\r");
    check([&] { EXPECT_TRUE(textAt(128, 228, "no such folder: " + root + "/beta", kBlack)); });
    backend->click(420, 274);  // OK of the 360-pixel box
    check([&] {
        EXPECT_TRUE(pathShows(root + "/beta"));
        EXPECT_TRUE(listShows({}));
    });
    // Confirming there finds no file; the box comes and goes.
    typeFileName("y.ttf");
    backend->click(ConfirmX, ConfirmY).wait(30).click(DX + 300, DY + 174);
    backend->click(UpX, UpY);
    check([&] { EXPECT_TRUE(pathShows(root)); });
    typeFileName("README");
    backend->click(ConfirmX, ConfirmY);
    FileDialogResult r = run(root, true);
    EXPECT_EQ(r.path, root + "/README");
}

// Enter confirms wherever the focus is; Ctrl+A replaces a field's text at
// once.
TEST_F(FileDialogTest, EnterConfirmsWhereverTheFocusIs) {
    const std::string selectAll(1, static_cast<char>(kKeySelectAll));
    struct Case {
        const char* name;
        std::function<void()> script;
        std::string fileName;
    };
    const Case cases[] = {
        {"Enter with no field focused", [&] { backend->type("\r"); }, "start.ttf"},
        {"Enter after picking from the list", [&] { clickRow(6); backend->type("\r"); },
         "a_font.ttf"},
        {"Enter with the path field unchanged goes nowhere, then confirms",
         [&] { backend->click(DX + 340, DY + 33).type("\r").type("\r"); }, "start.ttf"},
        {"Ctrl+A in the file field, a new name, Enter",
         [&] { backend->click(DX + 280, DY + 250).type(selectAll + "new.bmp\r"); }, "new.bmp"},
        {"Ctrl+A in the path field, another folder, Enter twice",
         [&] { backend->click(DX + 340, DY + 33).type(selectAll + root + "/alpha\r\r"); },
         "alpha/start.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.script();
        const FileDialogResult r = run(root, false, "start.ttf", "Save Font");
        EXPECT_EQ(r.path, root + "/" + c.fileName);
    }
}

// Names on disk are UTF-8 and show as code page 437 text: a character code
// page 437 lacks shows as "?", and a byte that is not UTF-8 is read as
// Latin-1. Whatever an item shows, it opens and is entered by its exact bytes,
// even when two names show alike.
TEST_F(FileDialogTest, NamesShowAsTextAndOpenByTheirExactBytes) {
    const std::string odd = root + "/odd";
    ASSERT_TRUE(makeDirectory(odd));
    const std::string name255 = std::string(251, 'n') + ".ttf";
    ASSERT_EQ(name255.size(), 255u);
    const std::string utf8Dir = "\xC3\x84rger", latinDir = "\xC4rger";  // both show as "\x8Erger"
    ASSERT_TRUE(makeDirectory(odd + "/" + utf8Dir));
    ASSERT_TRUE(makeDirectory(odd + "/" + latinDir));
    touch(odd + "/" + latinDir + "/in-latin");
    struct Case {
        std::string name, shown, base, ext;
    };
    // In byte order of the names on disk.
    const std::vector<Case> files = {
        {"caf\xE9.ttf", "caf\x82.ttf", "caf\xE9", "ttf"},             // Latin-1 e acute
        {name255, name255, std::string(251, 'n'), "ttf"},
        {"\xC3\x96l.ttf", "\x99l.ttf", "\xC3\x96l", "ttf"},            // UTF-8 O diaeresis
        {"\xCE\xA3\xE2\x82\xAC.ttf", "\xE4?.ttf", "\xCE\xA3\xE2\x82\xAC", "ttf"},  // sigma, euro
        {"\xFF\x80z.bin", "\x98?z.bin", "\xFF\x80z", "bin"},          // Latin-1 y diaeresis, a C1 control
    };
    std::vector<std::string> items = {"<DIR> \x8Erger", "<DIR> \x8Erger"};
    for (const Case& c : files) {
        touch(odd + "/" + c.name);
        items.push_back(c.shown);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const Case& c = files[i];
        fresh();
        check([&] { EXPECT_TRUE(listShows(items)); });
        clickRow(int32_t(i) + 2);
        check([&] { EXPECT_TRUE(textAt(FileTextX, FileTextY, fieldShows(c.shown, 29), kBlack)); });
        backend->click(ConfirmX, ConfirmY);
        FileDialogResult r = run(odd, true);
        EXPECT_EQ(r.path, odd + "/" + c.name) << c.shown;
        EXPECT_EQ(r.fileName, c.name);
        EXPECT_EQ(r.baseName, c.base);
        EXPECT_EQ(r.extension, c.ext);
    }
    // Each of the two look-alike folders is entered by its own item.
    for (int32_t row : {0, 1}) {
        fresh();
        clickRow(row);
        check([&] {
            EXPECT_TRUE(pathShows(shownName(odd) + "/\x8Erger"));
            EXPECT_TRUE(listShows(row == 1 ? std::vector<std::string>{"in-latin"}
                                           : std::vector<std::string>{}));
        });
        typeFileName("x");
        backend->click(ConfirmX, ConfirmY);
        EXPECT_EQ(run(odd, false).directory, odd + "/" + (row == 0 ? utf8Dir : latinDir));
    }
    // A default name and a start folder that show "?" are kept by their bytes
    // while the fields show them unchanged.
    fresh();
    check([&] { EXPECT_TRUE(textAt(FileTextX, FileTextY, "\xE4?.ttf", kBlack)); });
    backend->click(ConfirmX, ConfirmY);
    FileDialogResult r = run(odd, true, "\xCE\xA3\xE2\x82\xAC.ttf");
    EXPECT_EQ(r.path, odd + "/\xCE\xA3\xE2\x82\xAC.ttf");
}

// Typed text shows as code page 437; names typed into the fields reach the
// file system as typed, and a character code page 437 lacks shows as "?".
TEST_F(FileDialogTest, TypedNamesReachTheFileSystemAsUtf8) {
    ASSERT_TRUE(makeDirectory(root + "/\xC3\x96rdner"));  // UTF-8 "Ordner", O diaeresis
    struct Case {
        std::string typed;  // as the keyboard sends it, UTF-8
        std::string field;  // what the file field then shows, code page 437
        std::string name;   // the name confirmed
    };
    const Case cases[] = {
        {"Schrift-\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC.bmp", "Schrift-\x84\x94\x81?.bmp",
         "Schrift-\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC.bmp"},
        {"X\xC3\xB5\xC5\x82Y", "X??Y", "X\xC3\xB5\xC5\x82Y"},
        {"Czcionka-\xC5\x82\xC5\xBC", "Czcionka-??", "Czcionka-\xC5\x82\xC5\xBC"},
        {"\xCE\xA3\xC2\xBD \xE2\x96\x91", "\xE4\xAB \xB0", "\xCE\xA3\xC2\xBD \xE2\x96\x91"},
    };
    for (const Case& c : cases) {
        fresh();
        backend->click(DX + 280, DY + 250).typeText(c.typed);
        check([&] { EXPECT_TRUE(textAt(FileTextX, FileTextY, c.field, kBlack)); });
        backend->click(ConfirmX, ConfirmY);
        FileDialogResult r = run(root, false);
        EXPECT_EQ(r.fileName, c.name);
        EXPECT_EQ(r.path, root + "/" + c.name);
    }
    // A folder typed into the path field is changed into by its UTF-8 name.
    fresh();
    backend->click(DX + 340, DY + 33).key(kKeyEnd).typeText("/\xC3\x96rdner").type("\r");
    check([&] { EXPECT_TRUE(pathShows(root + "/\x99rdner")); });
    typeFileName("x");
    backend->click(ConfirmX, ConfirmY);
    EXPECT_EQ(run(root, false).directory, root + "/\xC3\x96rdner");
}

TEST_F(FileDialogTest, FillDirectoryListByKind) {
    ASSERT_TRUE(changeDirectory(root));
    Gadget* lb = createListBox(gui, 10, 10, 20, 5);
    ASSERT_NE(lb, nullptr);
    auto items = [&] {
        std::vector<std::string> all;
        for (int32_t n = 1; n <= gadgetLineCount(lb); ++n) all.push_back(gadgetGetLine(lb, n));
        return all;
    };
    gadgetClearText(lb);
    fillDirectoryList(lb, "f");  // any case; files into the cleared first item
    EXPECT_EQ(items(), (std::vector<std::string>{".dotfile", "README", "a_font.ttf", "b.tar.gz",
                                                 "readonly.ttf"}));
    fillDirectoryList(lb, "x");  // not a kind: nothing
    fillDirectoryList(lb, "DF");
    fillDirectoryList(lb, "d");  // appended after what is there
    EXPECT_EQ(items(), (std::vector<std::string>{".dotfile", "README", "a_font.ttf", "b.tar.gz",
                                                 "readonly.ttf", "<DIR> .hidden_dir",
                                                 "<DIR> alpha", "<DIR> beta", "<DIR> many"}));
    ASSERT_TRUE(changeDirectory(root + "/alpha"));
    gadgetClearText(lb);
    fillDirectoryList(lb, "D");
    fillDirectoryList(lb, "F");
    EXPECT_EQ(items(), std::vector<std::string>{""}) << "an empty directory: one empty item";
}

// The list's items: directories first, each as "<DIR> " + name, shown as
// text ("?" for what code page 437 lacks, a byte that is not UTF-8 read as
// Latin-1), with the exact names kept beside the items.
TEST_F(FileDialogTest, FillDirectoryListShowsNamesAsTextAndKeepsTheirBytes) {
    const std::string odd = root + "/odd";
    ASSERT_TRUE(makeDirectory(odd));
    ASSERT_TRUE(changeDirectory(odd));
    const std::string longFile(255, 'f');
    const std::string longDir = std::string(254, 'd') + "\xE9";
    // In byte order, bytes above 127 after the ASCII ones.
    const std::vector<std::string> files = {"a\x80z", "caf\xE9", longFile, "\xC3\xA9t\xC3\xA9", "\xFF\xFE"};
    const std::vector<std::string> dirs = {longDir, "\xD0\x9F"};
    for (const std::string& f : files) touch(odd + "/" + f);
    for (const std::string& d : dirs) ASSERT_TRUE(makeDirectory(d));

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
    exact.insert(exact.end(), files.begin(), files.end());
    EXPECT_EQ(names, exact);
}

}  // namespace
