/*
 * Turns the option texts of an ExportChoices into a bitmapfont-export command line, and that line
 * into ExportOptions. exportArguments leaves out options the format's table row does not accept,
 * and exportOptionsOf passes the rest to parseCommandLine, whose verdict and error text it hands
 * on. exportChoiceAccepted checks one value under its settings key, by a word list or by parsing a
 * small command line around it. Apart from constant tables, the functions keep no state between
 * calls.
 */
#include "maker/export_choices.h"

#include <cmath>

#include "export/command_line.h"
#include "export/formats.h"

namespace {

// Where an option's value goes on the command line; key is after "export.".
struct Flagged {
    const char* key;
    const char* flag;  // null: the value is one of a few words, not an option's value
};
// The keys format, kerning, glyphs and sample are absent because exportChoiceAccepted deals with
// them before it searches here. The range is checked as the operand of --sdf, whichever distance
// field is chosen.
const Flagged kFlags[] = {{"chars", "--chars"},     {"chars_file", "--chars-file"}, {"size", "--size"},
                          {"page", "--page"},       {"padding", "--padding"},       {"spacing", "--spacing"},
                          {"colour", "--colour"},   {"background", "--background"}, {"range", "--sdf"},
                          {"page_shape", "--page-shape"}, {"max_page", "--max-page"}, {"png_level", "--png-level"},
                          {"outline", "--outline"}, {"shadow", "--shadow"}, {"gradient", "--gradient"}};

// The exporter's option for a distance field's glyphs word, "" for others.
std::string distanceFieldFlag(const std::string& glyphs) {
    // The word doubles as the flag name, so "msdf" becomes "--msdf". A further field kind has to
    // be added here and to the glyphs words in exportChoiceAccepted.
    return glyphs == "sdf" || glyphs == "msdf" || glyphs == "mtsdf" ? "--" + glyphs : "";
}

bool oneOf(const std::string& value, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (value == w) return true;
    return false;
}

}  // namespace

// Built on the first call and then kept, so the reference stays valid. A new member of
// ExportChoices needs a row here to have a settings key.
const std::vector<ExportChoiceKey>& exportChoiceKeys() {
    static const std::vector<ExportChoiceKey> keys = {
        {"export.chars", &ExportChoices::chars},         {"export.chars_file", &ExportChoices::charsFile},
        {"export.size", &ExportChoices::size},           {"export.format", &ExportChoices::format},
        {"export.kerning", &ExportChoices::kerning},     {"export.page", &ExportChoices::page},
        {"export.page_shape", &ExportChoices::pageShape}, {"export.max_page", &ExportChoices::maxPage},
        {"export.png_level", &ExportChoices::pngLevel},
        {"export.padding", &ExportChoices::padding},     {"export.spacing", &ExportChoices::spacing},
        {"export.colour", &ExportChoices::colour},       {"export.background", &ExportChoices::background},
        {"export.outline", &ExportChoices::outline},     {"export.shadow", &ExportChoices::shadow},
        {"export.gradient", &ExportChoices::gradient},   {"export.glyphs", &ExportChoices::glyphs},       {"export.range", &ExportChoices::range},
        {"export.sample", &ExportChoices::sample}};
    return keys;
}

bool exportChoiceAccepted(const std::string& key, const std::string& value) {
    if (key == "export.format") {
        // An unknown name and the maker's own folder format are both refused, which matches what
        // exportFormatNames offers.
        const FormatRow* row = findFormat(value);
        return row != nullptr && row->kind != OutputKind::MakerFolder;
    }
    if (key == "export.kerning") return oneOf(value, {"on", "off"});
    if (key == "export.glyphs") return oneOf(value, {"smooth", "mono", "sdf", "msdf", "mtsdf"});
    if (key == "export.sample") return true;
    for (const Flagged& f : kFlags) {
        if (key != std::string("export.") + f.key) continue;
        // An empty text never reaches the parser. It is accepted for the options that may stay
        // unset; an empty chars is allowed because a chars file can supply the characters instead.
        // An empty size, for example, is refused.
        if (value.empty())
            return key == "export.chars" || key == "export.chars_file" || key == "export.page" ||
                   key == "export.background" || key == "export.outline" || key == "export.shadow" ||
                   key == "export.gradient";
        // The command line's own reading decides, so the two never differ.
        const char* argv[] = {"bitmapfont-export", "--font", "f", "--output", "o", f.flag, value.c_str()};
        // The 7 is the number of entries in argv and must change with it.
        return parseCommandLine(7, argv).action == CommandLine::Action::Run;
    }
    return false;
}

ExportChoices windowExportChoices(int32_t firstChar, int32_t lastChar, double points, int32_t dpi) {
    ExportChoices c;
    c.chars = std::to_string(firstChar) + "-" + std::to_string(lastChar);
    // A point is 1/72 inch: 12 points at 96 dpi give 16 pixels, 10 points give 13.33 and so 13.
    const double px = std::nearbyint(points * dpi / 72.0);
    // The limits are tested while px is still a double, so a value too large for int32_t is never
    // cast. A NaN fails the first test and gives 1.
    c.size = std::to_string(px >= 1 ? (px <= kMaxEmPixels ? static_cast<int32_t>(px) : kMaxEmPixels) : 1);
    return c;
}

std::vector<std::string> exportArguments(const ExportChoices& c, const std::string& font,
                                         const std::string& output) {
    // For an unknown format row is null and takes() is true for every option, which leaves the
    // judgement to the parser.
    const FormatRow* row = findFormat(c.format);
    // What the format does not take is left out, as the dialog greys nothing.
    const auto takes = [row](uint32_t option) { return row == nullptr || (row->accepts & option) != 0; };
    std::vector<std::string> a = {"bitmapfont-export", "--font", font, "--output", output, "--format", c.format};
    if (takes(kOptSize)) a.insert(a.end(), {"--size", c.size});
    // With neither characters nor a file, --chars is still passed with its empty text, so the
    // parser gets to see the empty list.
    if (!c.chars.empty() || c.charsFile.empty()) a.insert(a.end(), {"--chars", c.chars});
    if (!c.charsFile.empty() && takes(kOptCharsFile)) a.insert(a.end(), {"--chars-file", c.charsFile});
    // Kerning off is expressed by leaving the flag out.
    if (c.kerning == "on" && takes(kOptKerning)) a.push_back("--kerning");
    if (takes(kOptPage)) {
        if (!c.page.empty()) a.insert(a.end(), {"--page", c.page});
        a.insert(a.end(), {"--page-shape", c.pageShape, "--max-page", c.maxPage, "--png-level", c.pngLevel});
    }
    if (takes(kOptPadding)) a.insert(a.end(), {"--padding", c.padding});
    if (takes(kOptSpacing)) a.insert(a.end(), {"--spacing", c.spacing});
    // A distance field holds distances, not colours.
    const std::string fieldFlag = distanceFieldFlag(c.glyphs);
    // Both conditions count: if the format does not take a distance field, the choice is dropped
    // and the colour options below are passed as for ordinary glyphs.
    const bool field = !fieldFlag.empty() && takes(kOptSdf);
    if (takes(kOptColour) && !field) a.insert(a.end(), {"--colour", c.colour});
    if (!c.background.empty() && !field) a.insert(a.end(), {"--background", c.background});
    if (takes(kOptLooks)) {
        if (!c.outline.empty()) a.insert(a.end(), {"--outline", c.outline});
        if (!c.shadow.empty()) a.insert(a.end(), {"--shadow", c.shadow});
        if (!c.gradient.empty()) a.insert(a.end(), {"--gradient", c.gradient});
    }
    if (c.glyphs == "mono" && takes(kOptMono)) a.push_back("--mono");
    // The range is the flag's operand, as in "--msdf 8".
    if (field) a.insert(a.end(), {fieldFlag, c.range});
    return a;
}

bool exportOptionsOf(const ExportChoices& c, const std::string& font, const std::string& output,
                     ExportOptions& options, std::string& error) {
    const std::vector<std::string> args = exportArguments(c, font, output);
    std::vector<const char*> argv;
    // argv only points into the strings of args, so args must stay alive and unchanged until the
    // parser has returned.
    for (const std::string& s : args) argv.push_back(s.c_str());
    const CommandLine cl = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    // A line that parses but asks for the maker's folder is refused too; it may carry no error
    // text, hence the fixed one. options is written only on success.
    if (cl.action != CommandLine::Action::Run || cl.folder) {
        error = cl.error.empty() ? "not an export" : cl.error;
        return false;
    }
    options = cl.options;
    return true;
}

std::string exportExtension(const std::string& format) {
    const FormatRow* row = findFormat(format);
    // An unknown format, or one whose table entry has an empty extension, falls back to ".fnt".
    return row != nullptr && row->extension[0] != 0 ? row->extension : ".fnt";
}

std::vector<std::string> exportFormatNames() {
    std::vector<std::string> names;
    for (const FormatRow& row : exportFormats())
        if (row.kind != OutputKind::MakerFolder) names.push_back(row.name);
    return names;
}

const std::vector<NamedCharSet>& namedCharSets() {
    // The second text of each row is in the --chars syntax. The options dialog makes one button
    // per row and finds the row again by its index, so the order here is the order of the buttons.
    static const std::vector<NamedCharSet> sets = {{"ASCII", "32-126"},
                                                   {"Latin-1", "32-126,0xA0-0xFF"},
                                                   {"Latin Ext-A", "32-126,0xA0-0x17F"},
                                                   {"Greek", "32-126,0x370-0x3FF"},
                                                   {"Cyrillic", "32-126,0x400-0x4FF"}};
    return sets;
}
