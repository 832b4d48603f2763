// The export options dialog.
//
// Sections: the dialog record and its gadgets; the character count; the
// preview box and its report; the loop.
#include "maker/export_options_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "export/charset.h"
#include "export/command_line.h"
#include "export/preview.h"
#include "gadgets/button.h"
#include "gadgets/event_pass.h"
#include "gadgets/file_dialog.h"
#include "gadgets/gadget_state.h"
#include "gadgets/label.h"
#include "gadgets/option_button.h"
#include "gadgets/primitives.h"
#include "gadgets/screen_area.h"
#include "gadgets/scroll_bar.h"
#include "gadgets/text_field.h"
#include "gadgets/theme.h"
#include "maker/background_export.h"
#include "maker/window_record.h"
#include "maker/number_reading.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// ---- The dialog record and its gadgets ------------------------------------

// A group of option buttons and the words they stand for, in order.
struct OptionRow {
    // options[i] stands for words[i]. optionRow appends to both together, and rowValue relies on
    // the matching indexes.
    std::vector<Gadget*> options;
    std::vector<std::string> words;
};

// Everything one opening of the dialog needs, living on the stack of exportOptionsDialog.
// createGadgets fills the gadget pointers and checks them at its end, so the functions that run
// afterwards use them without testing for null.
struct Dialog {
    MakerWindow* window = nullptr;
    Gui* gui = nullptr;
    Gadget* first = nullptr;  // the first and last gadget, for state runs
    Gadget* last = nullptr;
    Gadget* charsField = nullptr;
    // One button for each row of namedCharSets(), at the same index.
    std::vector<Gadget*> setButtons;
    Gadget* fileButton = nullptr;
    Gadget* countLabel = nullptr;
    Gadget* sizeField = nullptr;
    Gadget* paddingField = nullptr;
    Gadget* spacingField = nullptr;
    Gadget* pageField = nullptr;
    OptionRow format, kerning, glyphs, pageShape, pngLevel;
    Gadget* maxPageField = nullptr;
    Gadget* outlineField = nullptr;
    Gadget* shadowField = nullptr;
    Gadget* gradientField = nullptr;
    Gadget* rangeField = nullptr;
    Gadget* colourField = nullptr;
    Gadget* backgroundField = nullptr;
    Gadget* sampleField = nullptr;
    Gadget* previewHBar = nullptr;
    Gadget* previewVBar = nullptr;
    Gadget* reportLabel = nullptr;
    Gadget* exportButton = nullptr;
    Gadget* cancelButton = nullptr;
    std::string charsFile;  // chosen by "From text file..." (cleared by a named set)

    // The preview: the last picture, where it is shown from, and the run
    // that makes the next one.
    ExportResult shown;
    // The picture pixel shown at the box's top left corner; back to 0, 0 with each new result.
    int32_t viewX = 0, viewY = 0;
    // Makes one preview at a time. Its destructor waits for a run still going, so leaving the
    // dialog can take as long as that run does.
    BackgroundExport run;
    ExportChoices asked;  // what the run (or the shown picture) was made for
    // Without this flag, fields that happen to equal a default ExportChoices would count as
    // already asked for, and the first preview would never start.
    bool askedOnce = false;
    std::string countedChars, countedFile;  // what the count line counts
    bool countedOnce = false;
};

constexpr int32_t kX = kOptionsX, kY = kOptionsY;

// Positions are given relative to the dialog's top left corner; kX and kY move them onto the
// screen.
Gadget* label(Dialog& d, int32_t x, int32_t y, const std::string& text) {
    return createLabel(d.gui, kX + x, kY + y, text, textColour);
}
Gadget* field(Dialog& d, int32_t x, int32_t y, int32_t cols, const std::string& text, int32_t filter = FilterAnyText) {
    return createTextField(d.gui, kX + x, kY + y, cols, text, filter, 1, 0);
}

// Option buttons side by side from x, one per word, the one for value on;
// closer together when the row would pass right (the dialog's right edge
// unless given).
void optionRow(Dialog& d, OptionRow& row, int32_t x, int32_t y, const std::vector<std::pair<std::string, std::string>>& items,
               const std::string& value, int32_t right = kOptionsWidth - 8) {
    int32_t widths = 0;
    // Estimates each button as 8 pixels per caption character plus 20 for the rest.
    for (const auto& item : items) widths += 8 * static_cast<int32_t>(item.first.size()) + 20;
    const int32_t room = right - x;
    const int32_t count = static_cast<int32_t>(items.size());
    // Spreads the free room over the gaps, within 2 to 12 pixels; a single item has no gap and
    // would divide by zero. For the kerning row, "on" and "off" take 36 + 44 = 80 of the 84 pixels
    // from 92 to 176, which leaves a gap of 4. A row too wide for its room still gets gaps of 2
    // and runs past right.
    const int32_t gap = count < 2 ? 0 : std::clamp((room - widths) / (count - 1), 2, 12);
    Gadget* leader = nullptr;
    for (const auto& [caption, word] : items) {
        // The first button is created with a null leader and is then passed as leader to the
        // others, which ties the row into one group.
        Gadget* o = createOptionButton(d.gui, kX + x, kY + y, word == value, caption, leader);
        // The row stays shorter than items, which createGadgets notices when it compares the
        // sizes.
        if (o == nullptr) return;
        if (leader == nullptr) leader = o;
        row.options.push_back(o);
        row.words.push_back(word);
        x += o->width + gap;
    }
}

// The words for a --format value; a format without its own shows its name.
std::string formatCaption(const std::string& name) {
    static const std::pair<const char*, const char*> kCaptions[] = {
        {"txt", "text"}, {"xml", "XML"}, {"bin", "binary"}, {"json", "JSON"}, {"c", "C"}};
    for (const auto& [format, caption] : kCaptions)
        if (name == format) return caption;
    return name;
}

// The word of the button that is on. If none is, for instance because the value given to optionRow
// matched no word, the first word is returned.
std::string rowValue(const OptionRow& row) {
    for (size_t i = 0; i < row.options.size(); ++i)
        if (gadgetValue(row.options[i]) == 1) return row.words[i];
    return row.words.empty() ? "" : row.words.front();
}

// Builds the gadgets from the choices; fieldChoices is its reverse. On false some gadgets may
// already exist, and the caller destroys the Gui in either case.
bool createGadgets(Dialog& d, const ExportChoices& c) {
    d.gui = createGui();
    if (d.gui == nullptr) return false;
    d.first = label(d, 8, 31, "Characters:");
    d.charsField = field(d, 104, 28, 58, shownName(c.chars));
    int32_t x = 8;
    for (const NamedCharSet& set : namedCharSets()) {
        // 8 pixels per character and 16 for the margins: "ASCII" gives 56, so the next button
        // starts at 8 + 56 + 6 = 70.
        const int32_t width = 8 * static_cast<int32_t>(std::string(set.caption).size()) + 16;
        d.setButtons.push_back(createButton(d.gui, kX + x, kY + 54, width, 22, set.caption));
        x += width + 6;
    }
    d.fileButton = createButton(d.gui, kX + x, kY + 54, 8 * 17 + 16, 22, "From text file...");
    d.countLabel = label(d, 8, 82, "");
    label(d, 8, 110, "Size (px):");
    d.sizeField = field(d, 92, 106, 5, c.size, FilterDecimal);
    label(d, 152, 110, "Padding:");
    d.paddingField = field(d, 220, 106, 10, c.padding);
    label(d, 318, 110, "Spacing:");
    d.spacingField = field(d, 386, 106, 6, c.spacing);
    label(d, 452, 110, "Fixed:");
    d.pageField = field(d, 504, 106, 8, c.page);
    label(d, 8, 140, "Format:");
    std::vector<std::pair<std::string, std::string>> formats;
    // The caption is what the user sees; the plain format name is the word that rowValue gives
    // back.
    for (const std::string& name : exportFormatNames()) formats.emplace_back(formatCaption(name), name);
    optionRow(d, d.format, 92, 140, formats, c.format);
    label(d, 8, 166, "Kerning:");
    // The limit of 176 keeps this row clear of the "Glyphs:" label at 184 on the same line.
    optionRow(d, d.kerning, 92, 166, {{"on", "on"}, {"off", "off"}}, c.kerning, 176);
    // By optionRow's estimate the five glyph buttons need 276 of the 284 pixels from 244 to 528.
    // That leaves the smallest gap of 2, so a longer caption or a sixth button would run into the
    // range field at 534.
    label(d, 184, 166, "Glyphs:");
    // The distance fields' total range follows their buttons.
    optionRow(d, d.glyphs, 244, 166,
              {{"smooth", "smooth"}, {"mono", "mono"}, {"SDF", "sdf"}, {"MSDF", "msdf"}, {"MTSDF", "mtsdf"}}, c.glyphs, 528);
    d.rangeField = field(d, 534, 162, 3, c.range, FilterDecimal);
    label(d, 8, 196, "Pages:");
    optionRow(d, d.pageShape, 92, 196,
              {{"pot", "pot"}, {"square-pot", "square-pot"}, {"tight", "tight"}, {"square", "square"}}, c.pageShape);
    label(d, 416, 196, "max:");
    d.maxPageField = field(d, 456, 192, 9, c.maxPage);
    label(d, 8, 222, "PNG:");
    optionRow(d, d.pngLevel, 92, 222, {{"fast", "fast"}, {"small", "small"}}, c.pngLevel);
    label(d, 240, 222, "Colour:");
    d.colourField = field(d, 300, 218, 6, c.colour, FilterHex);
    label(d, 366, 222, "Background:");
    d.backgroundField = field(d, 456, 218, 6, c.background, FilterHex);
    label(d, 516, 222, "or none");
    label(d, 8, 252, "Outline:");
    d.outlineField = field(d, 92, 248, 9, c.outline);
    label(d, 182, 252, "Shadow:");
    d.shadowField = field(d, 240, 248, 13, c.shadow);
    label(d, 362, 252, "Gradient:");
    d.gradientField = field(d, 436, 248, 16, c.gradient);
    label(d, 8, 282, "Sample:");
    d.sampleField = field(d, 92, 278, 59, "");
    // The sample goes in through textFieldSetTypedText and comes back through textFieldTypedText
    // in fieldChoices; the two calls belong together, as do shownName and systemName for the
    // characters.
    if (d.sampleField != nullptr) textFieldSetTypedText(d.sampleField, c.sample);
    // Both bars start with an empty range, since there is no picture yet; showRunResult sets the
    // real one.
    d.previewHBar = createScrollBar(d.gui, kOptionsPreviewX, kOptionsPreviewY + kOptionsPreviewHeight,
                                    kOptionsPreviewWidth, 0, 0, 0, kOptionsPreviewWidth, 0);
    d.previewVBar = createScrollBar(d.gui, kOptionsPreviewX + kOptionsPreviewWidth, kOptionsPreviewY,
                                    kOptionsPreviewHeight, 0, 0, 0, kOptionsPreviewHeight, 1);
    for (Gadget* bar : {d.previewHBar, d.previewVBar})
        if (bar != nullptr) scrollBarSetStep(bar, kPreviewArrowStep);  // as the main window's preview
    d.reportLabel = label(d, 8, 452, "");
    d.exportButton = createButton(d.gui, kX + 350, kY + 500, 105, 28, "Export...");
    d.cancelButton = createButton(d.gui, kX + 465, kY + 500, 105, 28, "Cancel");
    // The pair first and last spans the gadgets for showing, disabling and restoring, so new
    // gadgets belong before the Cancel button.
    d.last = d.cancelButton;
    for (Gadget* colour : {d.colourField, d.backgroundField})
        if (colour != nullptr) textFieldSetMaxLength(colour, 6);
    // The chosen file has no field of its own, so it is carried in the record and shown through
    // the count line.
    d.charsFile = c.charsFile;
    // The option rows are checked by their number of buttons, because optionRow stops at the first
    // one it cannot create. A button added to a row needs its count changed here.
    return d.charsField && d.countLabel && d.sizeField && d.paddingField && d.spacingField && d.pageField &&
           d.format.options.size() == formats.size() && d.kerning.options.size() == 2 && d.glyphs.options.size() == 5 &&
           d.pageShape.options.size() == 4 && d.pngLevel.options.size() == 2 && d.maxPageField && d.outlineField && d.shadowField && d.gradientField &&
           d.rangeField && d.colourField && d.backgroundField && d.sampleField && d.previewHBar &&
           d.previewVBar && d.reportLabel && d.exportButton && d.cancelButton && d.fileButton &&
           std::find(d.setButtons.begin(), d.setButtons.end(), nullptr) == d.setButtons.end();
}

// Reads the gadgets back as typed, without checking them. The result decides whether a new preview
// is due and replaces the caller's choices on Export, so a member not read here would fall back to
// its default.
ExportChoices fieldChoices(const Dialog& d) {
    ExportChoices c;
    c.chars = systemName(textFieldGetText(d.charsField));
    c.charsFile = d.charsFile;
    c.size = textFieldGetText(d.sizeField);
    c.format = rowValue(d.format);
    c.kerning = rowValue(d.kerning);
    c.page = textFieldGetText(d.pageField);
    c.pageShape = rowValue(d.pageShape);
    c.maxPage = textFieldGetText(d.maxPageField);
    c.pngLevel = rowValue(d.pngLevel);
    c.padding = textFieldGetText(d.paddingField);
    c.spacing = textFieldGetText(d.spacingField);
    c.colour = textFieldGetText(d.colourField);
    c.background = textFieldGetText(d.backgroundField);
    c.outline = textFieldGetText(d.outlineField);
    c.shadow = textFieldGetText(d.shadowField);
    c.gradient = textFieldGetText(d.gradientField);
    c.glyphs = rowValue(d.glyphs);
    c.range = textFieldGetText(d.rangeField);
    c.sample = textFieldTypedText(d.sampleField);
    return c;
}

// A label's text is its caption; it is cut to what the dialog can show.
void setLine(Gadget* line, const std::string& text) {
    // Counts 8 pixels per character and 8 pixels of margin on either side. A longer text keeps its
    // first most - 3 characters, so that with the dots it is exactly most long.
    const size_t most = (kOptionsWidth - 16) / 8;
    std::string shown = text.size() > most ? text.substr(0, most - 3) + "..." : text;
    if (line->caption != shown) setGadgetCaption(line, shown);
}

// ---- The character count ----------------------------------------------------

void updateCount(Dialog& d) {
    const ExportChoices c = fieldChoices(d);
    // This runs after every event pass, and counting may read a whole text file, so it is done
    // again only when the characters or the file name differ from the last count.
    if (d.countedOnce && c.chars == d.countedChars && c.charsFile == d.countedFile) return;
    d.countedOnce = true;
    d.countedChars = c.chars;
    d.countedFile = c.charsFile;
    setLine(d.countLabel, charCountLine(*d.window, c));
}

// ---- The preview box and its report ------------------------------------------

// What the sample is drawn on: the page background of opaque pages, else
// what the exporter's preview takes behind transparent ones.
uint32_t previewBackdrop(const ExportChoices& c) {
    return chooseBackdrop(-1, !c.background.empty(), readHexColour(c.background), readHexColour(c.colour));
}

// The picture's part at the view, the rest of the box in its background.
void drawPreviewBox(Dialog& d) {
    const ExportResult& r = d.shown;
    const int32_t pw = r.previewWidth, ph = r.previewHeight;
    // The byte count must match the size exactly, 4 bytes a pixel, before any pixel is read: 100
    // by 50 needs 20000 bytes. Otherwise the box is filled with the window colour alone.
    const bool picture = pw > 0 && ph > 0 && r.previewRgba.size() == static_cast<size_t>(pw) * ph * 4;
    // Around the picture the box shows the background it is drawn on.
    const uint32_t around = picture ? 0xFF000000u | previewBackdrop(d.asked) : windowColour;
    // The box is put together off the screen and then drawn in one go. If the image cannot be
    // made, the screen keeps what it showed.
    Image* box = createImage(kOptionsPreviewWidth, kOptionsPreviewHeight, around);
    if (box == nullptr) return;
    if (picture) {
        // The loops end at the box or at the picture's edge, whichever comes first. With a picture
        // 300 wide and viewX at 250, 50 columns are copied and the rest keeps the surrounding
        // colour.
        for (int32_t y = 0; y < kOptionsPreviewHeight && d.viewY + y < ph; ++y)
            for (int32_t x = 0; x < kOptionsPreviewWidth && d.viewX + x < pw; ++x) {
                // The picture holds the bytes red, green, blue, alpha, while a screen pixel is
                // 0xAARRGGBB, hence the reordering. The cast to size_t comes before the
                // multiplication, so the index is not computed in 32 bits.
                const uint8_t* p = &r.previewRgba[(static_cast<size_t>(d.viewY + y) * pw + d.viewX + x) * 4];
                *pixelAddress(box, x, y) = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                                           static_cast<uint32_t>(p[1]) << 8 | p[2];
            }
    }
    putImage(screen(), kOptionsPreviewX, kOptionsPreviewY, box, PutMode::Opaque);
    destroyImage(box);
}

void showRunResult(Dialog& d, ExportResult result) {
    d.shown = std::move(result);
    setLine(d.reportLabel, exportReportLine(d.shown));
    // Reset before drawing, since an old offset could lie outside the new picture.
    d.viewX = d.viewY = 0;
    const int32_t pw = d.shown.previewWidth, ph = d.shown.previewHeight;
    // The upper limit is the last pixel, so a picture 300 wide scrolls from 0 to 299 and its last
    // column can reach the left edge of the box. The max keeps the limit from going below 0 when
    // there is no picture.
    scrollBarSetup(d.previewHBar, 0, std::max(0, pw - 1), 0, 0);
    scrollBarSetup(d.previewVBar, 0, std::max(0, ph - 1), 0, 0);
    drawPreviewBox(d);
}

// Starts a dry run for the fields as they are now, unless one runs or the
// shown picture is of them already.
void askForPreview(Dialog& d) {
    // Edits made during a run are not lost: runLoop calls this on each pass, and once the result
    // is taken the fields differ from asked, which starts the next run.
    if (d.run.running()) return;
    const ExportChoices c = fieldChoices(d);
    // Compares every member, so a change to the sample text alone also asks for a new picture.
    if (d.askedOnce && c == d.asked) return;
    // Noted before the options are parsed, so that refused fields are reported once and not parsed
    // again on each pass until something changes.
    d.asked = c;
    d.askedOnce = true;
    ExportOptions options;
    std::string error;
    const std::string base = d.window->openResult.baseName.empty() ? "font" : d.window->openResult.baseName;
    // A refusal takes the same way as a finished run: its error goes to the report line and the
    // previous picture is replaced.
    if (!exportOptionsOf(c, d.window->openResult.path, base, options, error)) {
        ExportResult refused;
        refused.error = error;
        showRunResult(d, std::move(refused));
        return;
    }
    // These three are set after parsing, because exportOptionsOf overwrites options as a whole and
    // the sample is not part of the command line.
    options.dryRun = true;
    options.previewText = c.sample;
    options.previewBackdrop = previewBackdrop(c);
    d.run.start(options);
}

// ---- The loop -----------------------------------------------------------------

bool escapePressed(const Gui* gui) { return gui->keyPrefix == 0 && gui->keyCode == kKeyEscape; }

void chooseTextFile(Dialog& d) {
    // Keeps the dialog's own gadgets from reacting while the file dialog is open; the restore
    // afterwards gives them back the states they had.
    disableGadgets(d.first, d.last);
    const FileDialogResult chosen = fileDialog(100, 120, "Text File", "", "", true);
    restoreGadgetStates(d.first, d.last);
    // No file was chosen, so the characters and any earlier file stay as they are.
    if (chosen.path.empty()) return;
    d.charsFile = chosen.path;
    // Emptied so that the characters come from the file alone; a list typed in afterwards is added
    // to those of the file.
    textFieldSetText(d.charsField, "");
}

// Whether the fields give options the exporter takes; the report says why not.
bool exportable(Dialog& d) {
    ExportOptions options;
    std::string error;
    if (exportOptionsOf(fieldChoices(d), d.window->openResult.path, "font", options, error)) return true;
    setLine(d.reportLabel, error);
    return false;
}

// True for Export, false for Cancel.
bool runLoop(Dialog& d) {
    // Each pass takes one round of input, acts on it, then brings the count and the preview up to
    // date. Escape and Cancel are looked at before anything else the pass fired.
    for (;;) {
        if (d.run.running()) {
            // A run is going: poll without sleeping and look at it again soon.
            if (d.run.finished(10)) showRunResult(d, d.run.take());
            eventPass(d.gui, -1, 0);
        } else {
            eventPass(d.gui, 1, 0);
        }
        if (escapePressed(d.gui)) return false;
        Gadget* fired = d.gui->firedGadget;
        if (fired == d.cancelButton) return false;
        // Enter counts only when a gadget fired with it. Cancel has been tested above, so Enter on
        // Cancel does not export.
        const bool enter = fired != nullptr && d.gui->keyPrefix == 0 && d.gui->keyCode == kKeyEnter;
        if (fired == d.exportButton || enter) {
            // When the fields are refused, the dialog stays open with the reason in the report
            // line.
            if (exportable(d)) return true;
        } else if (fired == d.fileButton) {
            chooseTextFile(d);
        } else if (fired == d.previewHBar || fired == d.previewVBar) {
            // Both bars are read whichever one moved, so the view matches them.
            d.viewX = scrollBarGetValue(d.previewHBar);
            d.viewY = scrollBarGetValue(d.previewVBar);
            drawPreviewBox(d);
        } else if (fired != nullptr) {
            for (size_t i = 0; i < d.setButtons.size(); ++i)
                if (fired == d.setButtons[i]) {
                    // A named set replaces the text file as well as the typed characters.
                    d.charsFile.clear();
                    textFieldSetText(d.charsField, namedCharSets()[i].chars);
                }
        }
        // Called on every pass instead of tracking which field changed; both compare with what
        // they last handled and return early when nothing differs.
        updateCount(d);
        askForPreview(d);
    }
}

}  // namespace

std::string charCountLine(const MakerWindow& w, const ExportChoices& c) {
    // Both sources append to this one list. Sorting and removing duplicates then counts a
    // character found in both only once; "32-126" alone gives 95.
    std::vector<uint32_t> codes;
    std::string error;
    if (!c.chars.empty() && !parseCharList(c.chars, codes, error)) return "Characters: " + error;
    if (!c.charsFile.empty()) {
        std::string text;
        if (!readWholeFile(c.charsFile, text)) return shownName(c.charsFile) + ": cannot be read";
        if (!decodeUtf8Chars(text, codes, error)) return shownName(c.charsFile) + ": " + error;
    }
    sortUnique(codes);
    int64_t lacking = 0;
    // FreeType returns glyph index 0 for a character the font lacks. Without an open face nothing
    // is looked up and the line says 0.
    if (w.face != nullptr)
        for (uint32_t code : codes) lacking += FT_Get_Char_Index(w.face, code) == 0;
    std::string line = std::to_string(codes.size()) + (codes.size() == 1 ? " character, " : " characters, ") +
                       std::to_string(lacking) + " not in the font";
    // Shows the file name without its folders. When there is no slash, npos + 1 wraps to 0 and the
    // whole name is kept.
    if (!c.charsFile.empty()) line += " (with " + shownName(c.charsFile.substr(c.charsFile.rfind('/') + 1)) + ")";
    return line;
}

std::string exportReportLine(const ExportResult& r) {
    if (!r.ok) return r.error;
    // The exporter's own report; here nothing has been written yet.
    std::string line = resultLine(r);
    // Only the last word is cut, so a report ending in "2048 bytes written" ends in "2048 bytes";
    // a line with another ending is left alone.
    const std::string written = " bytes written";
    if (line.size() >= written.size() && line.compare(line.size() - written.size(), written.size(), written) == 0)
        line.erase(line.size() - std::string(" written").size());
    return line;
}

bool exportOptionsDialog(MakerWindow& w, ExportChoices& choices) {
    // Saved before anything is drawn, so that the window can be put back. If that fails, the
    // dialog is not shown and counts as cancelled.
    Image* under = saveScreenArea(kOptionsX, kOptionsY, kOptionsWidth, kOptionsHeight);
    if (under == nullptr) return false;
    drawButtonFace(kOptionsX, kOptionsY, kOptionsWidth, kOptionsHeight, 0);
    fillBox(kOptionsX + 2, kOptionsY + 21, kOptionsWidth - 4, kOptionsHeight - 23, windowColour);
    drawButtonBorder(kOptionsX + 2, kOptionsY + 21, kOptionsWidth - 4, kOptionsHeight - 23, 1);
    drawText(screen(), kOptionsX + 5, kOptionsY + 3, "Export Options...", textColour);

    Dialog d;
    d.window = &w;
    bool confirmed = false;
    // If a gadget cannot be created, the loop is skipped and the result is the same as for Cancel.
    if (createGadgets(d, choices)) {
        showGadgets(d.first, d.last);
        // Setting focusGadget alone does not tell the field, so its event routine is called with
        // FocusGiven as well.
        d.gui->focusGadget = d.charsField;
        d.charsField->eventRoutine(d.charsField, FocusGiven);
        textFieldSelectAll(d.charsField);  // typing replaces it
        updateCount(d);
        askForPreview(d);
        confirmed = runLoop(d);
        // Read while the gadgets still exist, before destroyGui. After Cancel the caller's choices
        // stay untouched.
        if (confirmed) choices = fieldChoices(d);
        // A run still going is waited for before the dialog goes.
    }
    destroyGui(d.gui);
    d.gui = nullptr;
    restoreScreenArea(under, kOptionsX, kOptionsY);
    destroyImage(under);
    // d is destroyed on return, so the wait for a run still going happens here, after the screen
    // has been restored.
    return confirmed;
}
