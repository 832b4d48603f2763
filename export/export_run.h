// A whole export as one library call: fonts and characters in, PNG pages
// and a BMFont descriptor out. bitmapfont-export is a thin shell around it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "export/face_choice.h"
#include "export/packing.h"
#include "export/glyph_looks.h"

// C: one C header NAME.h; Lvgl: an LVGL font NAME.c and NAME.h; Adafruit: an
// Adafruit GFX font NAME.h. None of them writes pages.
enum class ExportFormat { Text, Xml, Binary, Json, C, Lvgl, Adafruit };

// Distance field glyphs from the unhinted outline: the true signed
// distance in alpha over white (sdf), three channel distances whose
// median is the outline in R, G, B with alpha 255 (msdf), or those and the
// true distance in alpha (mtsdf).
enum class DistanceField { None, Sdf, Msdf, Mtsdf };
constexpr int32_t kMaxDistanceRange = 64;

struct ExportOptions {
    std::vector<std::string> fonts;   // first font first; later ones fill in missing characters
    std::vector<FaceChoice> faceChoices;  // per font (or none): face, instance, axes
    bool usePoints = false;           // false: pixels; true: points at dpi
    int32_t pixels = 32;
    double points = 0;
    int32_t dpi = 96;
    std::vector<uint32_t> chars;      // code points, any order, repeats allowed
    std::string charsFile;            // UTF-8 text whose characters are added ("" = none)
    ExportFormat format = ExportFormat::Text;
    int32_t pageWidth = 0, pageHeight = 0;  // 0, 0: automatic
    PageShape pageShape = PageShape::Pot;   // automatic pages' sizes
    int32_t maxPageWidth = 4096, maxPageHeight = 4096;  // bounds automatic pages
    bool smallPng = false;                  // spend more time for smaller page files
    int32_t padding[4] = {0, 0, 0, 0};      // up, right, down, left
    int32_t spacing[2] = {1, 1};            // horizontal, vertical
    uint32_t colour = 0xFFFFFF;             // 0xRRGGBB
    bool opaque = false;                    // false: transparent pages
    uint32_t background = 0;                // 0xRRGGBB when opaque
    std::string output;                     // DIR/NAME; DIR must exist
    int32_t workers = 0;                    // render threads, 0: one per core
    bool kerning = false;                   // kerning pairs from the font's shaping
    bool mono = false;                      // no anti-aliasing: coverage 0 or 255
    DistanceField field = DistanceField::None;
    int32_t distanceRange = 8;              // a field's total range in pixels, 1..kMaxDistanceRange
    double cornerAngle = 3.0;               // msdf/mtsdf: edges meeting at less than this (radians) make a corner
    // Outline, shadow and gradient (the fill, page and line fields are
    // set from the options and the font by the run).
    GlyphLooks looks;
    std::string previewText;                // UTF-8, "\n" for new lines ("" = no preview)
    std::string previewFile;                // the preview picture (PNG)
    int32_t bpp = 4;                        // Lvgl: bits a pixel, 1, 2, 4 or 8 (1: monochrome glyphs)
    bool compress = false;                  // Lvgl: run-length coded pixels (2 and 4 bits only)
    bool lvglLarge = false;                 // Lvgl: the wide glyph fields (LV_FONT_FMT_TXT_LARGE)
    std::string cAttribute;                 // C: written on the header's arrays, such as PROGMEM ("" = none)
    // 0xRRGGBB the preview is drawn on where pages are transparent; -1: one
    // the glyph colour stands out on (chooseBackdrop).
    int64_t previewBackdrop = -1;
    // Write nothing: the run goes as far as the page files' bytes, which are
    // only counted, and the preview picture (previewText) is kept in the
    // result instead of a file. Only the NAME of output is used (a source
    // format names its identifiers after it); previewFile is not.
    bool dryRun = false;
    bool sync = false;                      // flush the files and the folder to the disk before and after the commit
};

// Called on the calling thread as the run advances.
struct ExportProgress {
    void (*report)(void* context, int64_t glyphsDone, int64_t glyphsTotal, int32_t pagesDone,
                   int32_t pagesTotal) = nullptr;
    void* context = nullptr;
};

struct ExportResult {
    bool ok = false;
    bool usage = false;              // the failure is the command line's (a face choice the font has not)
    std::string error;               // one line naming the file or character and the cause
    std::vector<uint32_t> missing;   // characters no font has (left out; still ok)
    std::vector<std::string> warnings;  // "FILE: cause" lines, such as damaged kerning tables (still ok)
    std::vector<std::string> notes;     // lines shown as they are, such as preview characters the font lacks
    std::vector<std::string> files;  // what was written, descriptor last
    int32_t pages = 0, pageWidth = 0, pageHeight = 0;  // every page's size but the last's
    int32_t lastWidth = 0, lastHeight = 0;          // the last page's
    int64_t pageBytes = 0;                          // bytes of all page files
    int64_t bytesWritten = 0;                       // of every file written
    int64_t glyphArea = 0;           // pixels inside glyph rectangles, all pages
    // With dryRun, pageBytes and bytesWritten are what the files would
    // take, and the preview picture is kept here: RGBA rows top-down
    // (empty without previewText).
    int32_t previewWidth = 0, previewHeight = 0;
    std::vector<uint8_t> previewRgba;
};

// The sizes an export takes: an em of 1 to kMaxEmPixels pixels, so that a
// glyph still fits a 4096 page, and 1 to kMaxDpi dots per inch.
constexpr int32_t kMaxEmPixels = 2048;
constexpr int32_t kMaxDpi = 10000;

std::string exportSizeProblem(const ExportOptions& options);
// Why the size options cannot be exported, in a few words ("resolution 0
// dpi: give 1 to 10000"), or "" when they can. runExport refuses them too.

ExportResult runExport(const ExportOptions& options, const ExportProgress* progress = nullptr);
// Runs the export. On failure nothing new is left in DIR: every file is
// written under a temporary name first and all move into place together
// once all are complete, the pages of an earlier export of NAME that this
// one does not write going with it. A second export of NAME waits for the
// first; an export interrupted while its files moved is finished (or undone)
// by the next one of NAME.

std::string missingLine(const std::vector<uint32_t>& missing, bool whole = false);
// "missing 20,992 characters: U+4E00-U+9FFF": runs of codes as ranges, at
// most about 300 bytes ("..., and 12 more ranges (--verbose lists them
// all)") unless whole.
