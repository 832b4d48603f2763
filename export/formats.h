// The export formats as one table: for each --format value, what kind of
// output it is, the file it names after NAME, how its pages are named, the
// writer that makes its bytes and the options it takes. The command line,
// the export run and the usage text all read their facts from here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "export/bmfont_model.h"
#include "export/export_run.h"
#include "export/glyphs.h"

// The kinds of output, apart from how each is encoded.
enum class OutputKind : uint8_t {
    PagesAndDescriptor,  // PNG pages NAME_0.png ... and one descriptor
    Source,              // C source files with the pixels inside, no pages
    MakerFolder,         // the maker's own folder DIR/NAME (BMP + descriptor)
};

// Options that only some formats take. A row lists the ones it accepts; the
// command line refuses the others.
enum FormatOption : uint32_t {
    kOptSize = 1u << 0,        // --size
    kOptPage = 1u << 1,        // --page
    kOptSpacing = 1u << 2,     // --spacing
    kOptPadding = 1u << 3,     // --padding
    kOptColour = 1u << 4,      // --colour
    kOptCharsFile = 1u << 5,   // --chars-file
    kOptWorkers = 1u << 6,     // --workers
    kOptKerning = 1u << 7,     // --kerning
    kOptMono = 1u << 8,        // --mono
    kOptSdf = 1u << 9,         // --sdf
    kOptPreview = 1u << 10,    // --preview
    kOptMaker = 1u << 11,      // --style, --space, --pen
    kOptFaceChoice = 1u << 12, // --face, --instance, --axis
    kOptBpp = 1u << 13,        // --bpp
    kOptCompress = 1u << 14,   // --compress
    kOptLvglLarge = 1u << 15,  // --lvgl-large
    kOptLooks = 1u << 16,      // --outline, --shadow, --gradient
    kOptCAttribute = 1u << 17, // --c-attribute
};

// A descriptor encoding: the model in, the descriptor's bytes out; false
// with error when the model does not fit the encoding.
using DescriptorWriter = bool (*)(const BmFont& font, std::string& bytes, std::string& error);

// One file of a source output: its name in DIR and its bytes.
struct SourceFile {
    std::string name;
    std::string bytes;
};

// What a source writer is given: the model with glyphs[i] holding
// chars[i]'s coverage, the first font's metrics, the options and NAME.
struct SourceInput {
    const BmFont& font;
    const std::vector<GlyphBitmap>& glyphs;
    const FaceMetrics& metrics;
    const ExportOptions& options;
    const std::string& name;
};

// A source writer: the files out (in the order they are listed to the
// user, the one that holds the font last); false with error (without the
// file name) when the font does not fit the format.
using SourceWriter = bool (*)(const SourceInput& in, std::vector<SourceFile>& files, std::string& error);

struct FormatRow {
    const char* name;          // the --format value
    ExportFormat format;       // ExportOptions::format (MakerFolder: unused)
    OutputKind kind;
    const char* extension;     // of the descriptor or the main source file after NAME ("" for a folder)
    bool samePageNameLength;   // page numbers zero-padded to one length (the binary form needs it)
    DescriptorWriter descriptor;  // PagesAndDescriptor only
    SourceWriter source;          // Source only
    uint32_t accepts;             // FormatOption bits
    uint32_t lastCode = 0x10FFFF; // the highest code point it holds
    int32_t defaultDpi = 96;      // --dpi when --pt comes without it
    bool classicHinting = false;  // TrueType hinted by FreeType's v35 interpreter
};

const std::vector<FormatRow>& exportFormats();
// Every format, in the order --help lists them.

const FormatRow* findFormat(const std::string& name);
// The row of a --format value, or null.

const FormatRow& formatRow(ExportFormat format);
// The row of an ExportFormat (always present).

bool formatNeedsMono(const ExportOptions& options);
// Whether the format is drawn from FreeType's monochrome glyphs whatever
// --mono says (Adafruit GFX; LVGL at 1 bit a pixel).

std::string formatNames();
// The --format values in the table's order: "txt, xml, ..., adafruit or folder"

std::vector<std::string> pageNames(const std::string& name, int32_t pages, bool sameLength);
// Page file names NAME_0.png, NAME_1.png, ...; with sameLength the numbers
// are zero-padded to the length of the last one.
