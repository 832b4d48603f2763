// maker.conf: what one run of the maker leaves there is where the next run
// starts, field by field; a damaged file is used key by key, and the info
// field says how many lines were not.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "gadgets/gadget_state.h"
#include "gadgets/text_field.h"
#include "tests/e2e/maker_script.h"
#include "tests/export/export_fixture.h"

using namespace maker_script;
namespace fs = std::filesystem;

namespace {

constexpr Point FormatXml{172, 156}, KerningOff{156, 182};

class MakerSettings : public MakerFolderTest {};

std::map<std::string, std::string> settingsLines() {
    std::map<std::string, std::string> out;
    std::istringstream in(readBytes(settingsFile()));
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

TEST_F(MakerSettings, EveryFieldComesBackInTheNextRun) {
    fs::create_directory(dir + "/fonts");
    ScriptBackend b;
    std::string line;
    b.gap(2);
    openFont(b);
    setField(b, FontHeight, "18.5");
    setField(b, Resolution, "120");
    setField(b, RangeFrom, "40");
    setField(b, RangeTo, "90");
    setField(b, Space, "3");
    clickAt(b, OriginalOption);
    setField(b, Pen, "FF00AA");
    setField(b, Background, "80102030");
    clickAt(b, Render);
    saveAs(b, dir + "/fonts", "Kept.bmp");
    clickAt(b, Export);
    setField(b, OptionsChars, "65-90,0x141", 30);
    setField(b, OptionsSize, "21");
    clickAt(b, FormatXml);
    clickAt(b, KerningOff);
    setField(b, OptionsPadding, "1,2,3,4", 20);
    setField(b, OptionsSpacing, "0,2");
    setField(b, OptionsPage, "512x256");
    clickAt(b, Point{348, 212});  // square pages
    setField(b, OptionsMaxPage, "1024x1024", 20);
    clickAt(b, Point{172, 238});  // small PNG files
    clickAt(b, Point{484, 182});  // MTSDF glyphs
    setField(b, OptionsRange, "6");
    setField(b, OptionsColour, "ABCDEF");
    setField(b, OptionsBackground, "123456");
    setField(b, OptionsSample, "Hi \\n there", 80);
    clickAt(b, OptionsExport);
    chooseFile(b, SaveDialogY, dir, "Kept");
    runToEnd(b);
    const std::map<std::string, std::string> want = {
        {"window.height", "18.5"},       {"window.dpi", "120"},           {"window.from", "40"},
        {"window.to", "90"},             {"window.space", "3"},           {"window.style", "2"},
        {"window.pen", "FF00AA"},        {"window.background", "80102030"},
        {"folder.open", kDejaVuDir},     {"folder.save", dir + "/fonts"}, {"folder.export", dir},
        {"export.chars", "65-90,0x141"}, {"export.chars_file", ""},       {"export.size", "21"},
        {"export.format", "xml"},        {"export.kerning", "off"},       {"export.page", "512x256"},
        {"export.outline", ""},          {"export.shadow", ""},           {"export.gradient", ""},
        {"export.page_shape", "square"}, {"export.max_page", "1024x1024"}, {"export.png_level", "small"},
        {"export.padding", "1,2,3,4"},   {"export.spacing", "0,2"},       {"export.colour", "ABCDEF"},
        {"export.background", "123456"}, {"export.glyphs", "mtsdf"},     {"export.range", "6"},
        {"export.sample", "Hi \\n there"}};
    EXPECT_EQ(settingsLines(), want);
    ASSERT_TRUE(fileReadable(dir + "/Kept.fnt"));

    // The next start shows all of it, and offers it again.
    ScriptBackend again;
    again.wait(10).call([&] {
        MakerWindow& w = win();
        EXPECT_EQ(textFieldGetText(w.fontHeightField), "18.5");
        EXPECT_EQ(textFieldGetText(w.resolutionField), "120");
        EXPECT_EQ(textFieldGetText(w.rangeFromField), "40");
        EXPECT_EQ(textFieldGetText(w.rangeToField), "90");
        EXPECT_EQ(textFieldGetText(w.spaceField), "3");
        EXPECT_EQ(textFieldGetText(w.penField), "FF00AA");
        EXPECT_EQ(textFieldGetText(w.backgroundField), "80102030");
        EXPECT_EQ(gadgetValue(w.styleOriginalOption), 1);
        EXPECT_EQ(gadgetValue(w.styleOptimizedOption), 0);
        EXPECT_EQ(w.openResult.directory, kDejaVuDir);
        EXPECT_EQ(w.saveResult.directory, dir + "/fonts");
        EXPECT_EQ(w.exportResult.directory, dir);
        EXPECT_EQ(w.exportChoices.chars, "65-90,0x141");
        EXPECT_EQ(w.exportChoices.format, "xml");
        EXPECT_EQ(w.exportChoices.glyphs, "mtsdf");
        EXPECT_EQ(w.exportChoices.range, "6");
        EXPECT_EQ(w.exportChoices.sample, "Hi \\n there");
        EXPECT_EQ(textFieldGetText(w.infoField), "");
    });
    // Open offers the font folder: the file name alone opens it.
    clickAt(again, OpenFont);
    setField(again, dialogFile(OpenDialogY), kDejaVuFile, 80);
    again.type("\r");
    clickAt(again, Render);
    clickAt(again, Export);
    again.wait(20).call([] {
        EXPECT_TRUE(textShows(117, 41, "65-90,0x141", 0x000000, kAnyColour));
        EXPECT_TRUE(textShows(105, 119, "21", 0x000000, kAnyColour));
    });
    again.type("\r");
    again.wait(20).call([] { EXPECT_TRUE(textShows(165, SaveDialogY + 245, "DejaVuSans-21.fnt", 0, kAnyColour)); });
    clickAt(again, dialogCancel(SaveDialogY));
    // A cancelled export keeps the folder of the last one.
    again.wait(10).call([&] { EXPECT_EQ(win().exportResult.directory, dir); });
    runToEnd(again);
}

// Each damaged line is skipped on its own; the good ones still count.
TEST_F(MakerSettings, ADamagedFileIsUsedKeyByKey) {
    const std::string lines[] = {
        "window.height=24",                 // kept
        "window.dpi=lots",                  // not a number
        "window.style=7",                   // no such style
        "window.pen=FFFFFFFFF",             // nine digits: more than the field holds
        "colour.mode=dark",                 // nobody's key
        "export.size=" + std::string(5000, '1'),  // overlong
        std::string("\x00\xFF\xFE\x01garbage=1", 13),  // binary
        "folder.open=relative/folder",      // not a folder name
        "export.format=xml",                // kept
        "export.padding=1,2",               // the command line wants four
        "export.kerning=maybe",             // on or off
        "window.to",                        // no value at all
        "",                                 // blank: not counted
        "# a comment: not counted",
        "export.size=24",                   // kept
        "export.chars=32-126,0x4",          // kept; the file ends mid-line, cut short
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    text.pop_back();
    fs::create_directories(fs::path(settingsFile()).parent_path());
    ASSERT_TRUE(writeWholeFile(settingsFile(), text));
    ScriptBackend b;
    b.wait(10).call([] {
        MakerWindow& w = win();
        EXPECT_EQ(textFieldGetText(w.infoField), "settings: 10 lines ignored");
        EXPECT_EQ(textFieldGetText(w.fontHeightField), "24");
        EXPECT_EQ(textFieldGetText(w.resolutionField), "96");
        EXPECT_EQ(gadgetValue(w.styleOptimizedOption), 1);
        EXPECT_EQ(textFieldGetText(w.penField), "0");
        EXPECT_TRUE(w.openResult.directory.empty());
        EXPECT_EQ(w.exportChoices.format, "xml");
        EXPECT_EQ(w.exportChoices.size, "24");
        EXPECT_EQ(w.exportChoices.chars, "32-126,0x4");
        EXPECT_EQ(w.exportChoices.padding, "0,0,0,0");
        EXPECT_EQ(w.exportChoices.kerning, "on");
    });
    runToEnd(b);
    // Written again at the end: only what the window holds, nothing damaged.
    const std::map<std::string, std::string> now = settingsLines();
    EXPECT_EQ(now.at("window.height"), "24");
    EXPECT_EQ(now.at("window.dpi"), "96");
    EXPECT_EQ(now.count("colour.mode"), 0u);
}

// No file to read or write (no home at all) changes nothing of the start,
// and a settings folder that cannot be written does not stop an export.
TEST_F(MakerSettings, AnUnwritableFileNeverStopsTheUser) {
    const std::string blocked = dir + "/blocked";
    ASSERT_TRUE(writeWholeFile(blocked, "a file where the folder should be"));
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    ScriptBackend b;
    std::string line;
    openAndRender(b, line);
    exportAs(b, dir, "Still");
    b.wait(20).call([&] { EXPECT_EQ(win().infoLine, line + "...exported"); });
    runToEnd(b);
    EXPECT_TRUE(fileReadable(dir + "/Still.fnt"));
    EXPECT_TRUE(fs::is_regular_file(blocked));
}

}  // namespace
