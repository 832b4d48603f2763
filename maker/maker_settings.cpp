/*
 * Turns the main window's option fields, style, dialog folders and export choices into key and
 * value texts and back. makerSettingAccepted judges both directions: loading hands it to
 * readSettingsFile as the filter, and saving drops from its own map what it refuses. fieldTextsOf
 * supplies the starting texts, and loadMakerSettings replaces those it finds a value for. Loading
 * works on plain texts before the gadgets exist, while saving reads the gadgets themselves and so
 * must run before the Gui is destroyed.
 */
#include "maker/maker_settings.h"

#include <iterator>
#include <map>

#include "gadgets/gadget_state.h"
#include "gadgets/text_field.h"
#include "maker/export_choices.h"
#include "maker/window_record.h"
#include "maker/number_reading.h"
#include "maker/settings_file.h"
#include "platform/config_folder.h"
#include "platform/files.h"

namespace {

// A decimal as the height, resolution and range fields read one: an
// optional sign, digits and at most one point.
bool decimalNumber(const std::string& v) {
    if (v.empty() || v.size() > 16) return false;
    size_t i = v[0] == '-' || v[0] == '+' ? 1 : 0;
    bool digit = false, point = false;
    for (; i < v.size(); ++i) {
        if (v[i] >= '0' && v[i] <= '9') digit = true;
        else if (v[i] == '.' && !point) point = true;
        else return false;
    }
    // At least one digit is required: "-.5" and "5." pass, "-" and "." do not. Exponents such as
    // "1E3" were already refused in the loop.
    return digit;
}

// An empty text passes here, so a caller that needs a digit has to test for that itself.
bool digitsOnly(const std::string& v, size_t most, bool hex) {
    if (v.size() > most) return false;
    for (char c : v) {
        const bool d = c >= '0' && c <= '9';
        const bool h = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!d && !(hex && h)) return false;
    }
    return true;
}

// The main window's fields by key.
struct FieldKey {
    const char* key;
    std::string WindowFieldTexts::*member;
    int kind;  // 0 decimal, 1 digits, 2 colour
};
// The row order must match the gadget array in saveMakerSettings, which pairs the two by index; a
// swapped row would store one field under another's key.
const FieldKey kFields[] = {{"window.height", &WindowFieldTexts::height, 0},
                            {"window.dpi", &WindowFieldTexts::dpi, 0},
                            {"window.from", &WindowFieldTexts::from, 0},
                            {"window.to", &WindowFieldTexts::to, 0},
                            {"window.space", &WindowFieldTexts::space, 1},
                            {"window.pen", &WindowFieldTexts::pen, 2},
                            {"window.background", &WindowFieldTexts::background, 2}};

// Paired by index with the folders array in saveMakerSettings, so both must keep the same order.
const char* const kFolderKeys[] = {"folder.open", "folder.save", "folder.export"};

}  // namespace

WindowFieldTexts fieldTextsOf(const RenderSettings& s) {
    WindowFieldTexts f;
    f.height = decimalText(s.pointSize);
    f.dpi = decimalText(s.dpi);
    f.from = decimalText(s.firstChar);
    f.to = decimalText(s.lastChar);
    f.space = decimalText(s.space);
    f.pen = hexText(s.penColour);
    f.background = hexText(s.backgroundColour);
    f.style = s.style;
    return f;
}

std::string makerSettingsPath() {
    const std::string folder = configFolder("bitmapfont");
    return folder.empty() ? "" : folder + "/maker.conf";
}

bool makerSettingAccepted(const std::string& key, const std::string& value) {
    for (const FieldKey& f : kFields) {
        if (key != f.key) continue;
        if (f.kind == 0) return decimalNumber(value);
        // Nine digits at most keep the number below 2147483647, so it fits 32 bits.
        if (f.kind == 1) return !value.empty() && digitsOnly(value, 9, false);
        // An empty colour is accepted because readHexColour reads it as 0; eight hex digits fill
        // the 32 bits of a colour.
        return digitsOnly(value, 8, true);
    }
    if (key == "window.style") return value == "1" || value == "2" || value == "3";
    for (const char* k : kFolderKeys)
        if (key == k) return !value.empty() && value[0] == '/';
    return exportChoiceAccepted(key, value);
}

void loadMakerSettings(MakerWindow& w, WindowFieldTexts& fields) {
    SettingsRead read;
    if (!readSettingsFile(w.settingsPath, makerSettingAccepted, read)) return;
    const auto& v = read.values;
    // Writes to into only when the key was read, so a missing key leaves the default that is
    // already there.
    const auto given = [&](const std::string& key, std::string& into) {
        const auto at = v.find(key);
        if (at == v.end()) return false;
        into = at->second;
        return true;
    };
    for (const FieldKey& f : kFields) {
        std::string text;
        if (given(f.key, text)) fields.*f.member = shownName(text);
    }
    std::string style;
    // The filter accepts just "1", "2" and "3", so the first character is the whole number: '3' -
    // '0' gives 3.
    if (given("window.style", style)) fields.style = style[0] - '0';
    given("folder.open", w.openResult.directory);
    given("folder.save", w.saveResult.directory);
    given("folder.export", w.exportResult.directory);
    // A single export key is enough to set exportChoicesKept, and the next save then writes the
    // whole set of choices.
    for (const ExportChoiceKey& k : exportChoiceKeys())
        if (given(k.key, w.exportChoices.*k.member)) w.exportChoicesKept = true;
    if (read.ignored > 0) w.infoLine = settingsIgnoredLine(read.ignored);
}

void saveMakerSettings(const MakerWindow& w) {
    if (w.settingsPath.empty() || w.gui == nullptr) return;
    std::map<std::string, std::string> v;
    Gadget* const fields[] = {w.fontHeightField, w.resolutionField, w.rangeFromField, w.rangeToField,
                              w.spaceField,      w.penField,        w.backgroundField};
    for (size_t i = 0; i < std::size(kFields); ++i)
        v[kFields[i].key] = systemName(textFieldGetText(fields[i]));
    int32_t style = 1;
    // Style 1 stands when no button reports 1, and the optimized button is asked last so that it
    // wins over the other two.
    if (gadgetValue(w.styleOriginalOption) == 1) style = 2;
    else if (gadgetValue(w.styleCondensedOption) == 1) style = 3;
    if (gadgetValue(w.styleOptimizedOption) == 1) style = 1;
    v["window.style"] = std::to_string(style);
    const std::string* folders[] = {&w.openResult.directory, &w.saveResult.directory,
                                    &w.exportResult.directory};
    for (size_t i = 0; i < std::size(kFolderKeys); ++i)
        if (!folders[i]->empty()) v[kFolderKeys[i]] = *folders[i];
    if (w.exportChoicesKept)
        for (const ExportChoiceKey& k : exportChoiceKeys()) v[k.key] = w.exportChoices.*k.member;
    // A value the reader would refuse is left out rather than written.
    for (auto it = v.begin(); it != v.end();)
        it = makerSettingAccepted(it->first, it->second) ? std::next(it) : v.erase(it);
    if (w.settingsWriter) w.settingsWriter->write(w.settingsPath, std::move(v));
}
