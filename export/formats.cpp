// The formats' table and the page-name rule.
#include "export/formats.h"

#include "export/write_adafruit.h"
#include "export/write_c_header.h"
#include "export/write_lvgl.h"

namespace {

// Binds every --format value to its writer and its facts in one table, which the lookups below
// scan. The small adapters give the writers the two signatures the table stores: descriptor
// writers fill a byte string, source writers append finished files. The text, XML and JSON
// adapters cannot report failure and leave error alone; the binary writer fits the signature and
// stands in the table directly. Page names are made separately, from a name and a page count.
bool writeText(const BmFont& font, std::string& bytes, std::string&) {
    bytes = writeBmfontText(font);
    return true;
}
bool writeXml(const BmFont& font, std::string& bytes, std::string&) {
    bytes = writeBmfontXml(font);
    return true;
}
bool writeJson(const BmFont& font, std::string& bytes, std::string&) {
    bytes = writeBmfontJson(font);
    return true;
}

// The header is built in a local file and appended only on success, so a failure leaves files as
// it was and error as writeCHeader set it.
bool writeC(const SourceInput& in, std::vector<SourceFile>& files, std::string& error) {
    SourceFile header{in.name + ".h", {}};
    const CHeaderExtras extras{in.options.cAttribute, in.options.kerning};
    if (!writeCHeader(in.font, in.glyphs, in.options.mono, in.name, header.bytes, error, extras)) return false;
    files.push_back(std::move(header));
    return true;
}

// One call to writeLvglFont fills both files, and neither is appended unless it succeeds. The
// underline values come from the font's metrics, the other settings from the options.
bool writeLvgl(const SourceInput& in, std::vector<SourceFile>& files, std::string& error) {
    LvglSettings settings;
    settings.bpp = in.options.bpp;
    settings.compress = in.options.compress;
    settings.large = in.options.lvglLarge;
    settings.underlinePosition = in.metrics.underlinePosition;
    settings.underlineThickness = in.metrics.underlineThickness;
    SourceFile header{in.name + ".h", {}}, source{in.name + ".c", {}};
    if (!writeLvglFont(in.font, in.glyphs, settings, in.name, header.bytes, source.bytes, error)) return false;
    // The order matters: SourceWriter wants the file that holds the font last, and the .c is also
    // the extension in this format's row.
    files.push_back(std::move(header));
    files.push_back(std::move(source));
    return true;
}

// Takes no mono flag, unlike writeC: formatNeedsMono answers true for this format whatever the
// options say.
bool writeAdafruit(const SourceInput& in, std::vector<SourceFile>& files, std::string& error) {
    SourceFile header{in.name + ".h", {}};
    if (!writeAdafruitFont(in.font, in.glyphs, in.name, header.bytes, error)) return false;
    files.push_back(std::move(header));
    return true;
}

// What every format that renders glyphs takes.
constexpr uint32_t kRendered = kOptSize | kOptPadding | kOptColour | kOptCharsFile | kOptWorkers | kOptKerning |
                               kOptMono | kOptSdf | kOptPreview | kOptFaceChoice |
                               kOptLooks;
// Page size and spacing are kept out of kRendered because source formats have no pages; the C row
// adds spacing back by itself.
constexpr uint32_t kPaged = kRendered | kOptPage | kOptSpacing;

}  // namespace

const std::vector<FormatRow>& exportFormats() {
    using K = OutputKind;
    // Built at the first call and kept for the whole run, so the pointers and references the
    // lookups return stay valid. Rows that stop after the accepted options take FormatRow's
    // defaults (code points to 0x10FFFF, 96 dpi, no classic hinting); Adafruit overrides all
    // three. The row order is also the order of formatNames.
    static const std::vector<FormatRow> rows = {
        {"txt", ExportFormat::Text, K::PagesAndDescriptor, ".fnt", false, writeText, nullptr, kPaged},
        {"xml", ExportFormat::Xml, K::PagesAndDescriptor, ".fnt", false, writeXml, nullptr, kPaged},
        {"bin", ExportFormat::Binary, K::PagesAndDescriptor, ".fnt", true, writeBmfontBinary, nullptr, kPaged},
        {"json", ExportFormat::Json, K::PagesAndDescriptor, ".json", false, writeJson, nullptr, kPaged},
        // The C header takes --spacing too: it changes nothing there.
        {"c", ExportFormat::C, K::Source, ".h", false, nullptr, writeC,
         kRendered | kOptSpacing | kOptCAttribute},
        {"lvgl", ExportFormat::Lvgl, K::Source, ".c", false, nullptr, writeLvgl,
         (kRendered & ~(kOptSdf | kOptLooks)) | kOptBpp | kOptCompress | kOptLvglLarge},
        // Adafruit's converter works at 141 dpi; the format has no kerning.
        {"adafruit", ExportFormat::Adafruit, K::Source, ".h", false, nullptr, writeAdafruit,
         kRendered & ~(kOptSdf | kOptKerning | kOptLooks), 255, 141, true},
        {"folder", ExportFormat::Text, K::MakerFolder, "", false, nullptr, nullptr, kOptMaker},
    };
    return rows;
}

// The match is exact and case-sensitive, so "TXT" gives null.
const FormatRow* findFormat(const std::string& name) {
    for (const FormatRow& row : exportFormats()) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

const FormatRow& formatRow(ExportFormat format) {
    for (const FormatRow& row : exportFormats()) {
        // The folder row carries ExportFormat::Text only to fill the field; skipping its kind
        // keeps Text tied to the txt row wherever the rows stand.
        if (row.format == format && row.kind != OutputKind::MakerFolder) return row;
    }
    return exportFormats().front();
}

bool formatNeedsMono(const ExportOptions& options) {
    return options.format == ExportFormat::Adafruit || (options.format == ExportFormat::Lvgl && options.bpp == 1);
}

std::string formatNames() {
    const std::vector<FormatRow>& rows = exportFormats();
    std::string names;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The last name is joined with " or " and those before it with ", "; the first gets no
        // separator.
        if (i > 0) names += i + 1 == rows.size() ? " or " : ", ";
        names += rows[i].name;
    }
    return names;
}

std::vector<std::string> pageNames(const std::string& name, int32_t pages, bool sameLength) {
    // The width is that of the highest page number, not of the count: 10 pages end at 9 and need
    // one digit, 11 end at 10 and give NAME_00.png. The test keeps 0 pages from yielding -1.
    const size_t digits = sameLength ? std::to_string(pages > 1 ? pages - 1 : 0).size() : 1;
    std::vector<std::string> names;
    for (int32_t p = 0; p < pages; ++p) {
        std::string number = std::to_string(p);
        if (number.size() < digits) number.insert(0, digits - number.size(), '0');
        names.push_back(name + "_" + number + ".png");
    }
    return names;
}
