// The maker's export options as the options dialog holds them: texts as
// typed, turned into the exporter's command line so that the window and
// bitmapfont-export read every option the same way.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "export/export_run.h"

struct ExportChoices {
    std::string chars = "32-126";    // the --chars syntax; "" with a chars file alone
    std::string charsFile;           // UTF-8 text whose characters are added ("" none)
    std::string size = "32";         // pixels per em
    std::string format = "txt";      // a --format value (txt, xml, bin, json, c, ...)
    std::string kerning = "on";      // on, off
    std::string page;                // "" automatic, else a fixed WxH
    std::string pageShape = "pot";   // pot, square-pot, tight, square
    std::string maxPage = "4096x4096";  // the largest automatic page
    std::string pngLevel = "fast";   // fast, small
    std::string padding = "0,0,0,0"; // up, right, down, left
    std::string spacing = "1,1";     // horizontal, vertical
    std::string colour = "FFFFFF";   // glyph colour RRGGBB
    std::string background;          // "" transparent pages, else RRGGBB
    std::string outline;             // "" none, else --outline W[:RRGGBB[AA]]
    std::string shadow;              // "" none, else --shadow DX,DY[,BLUR][:RRGGBB[AA]]
    std::string gradient;            // "" none, else --gradient TOP:BOTTOM
    std::string glyphs = "smooth";   // smooth, mono, sdf, msdf, mtsdf
    std::string range = "8";         // the distance field's total range in pixels (--sdf/--msdf/--mtsdf RANGE)
    std::string sample = "The quick brown fox jumps over the lazy dog 0123456789";  // UTF-8

    bool operator==(const ExportChoices&) const = default;
};

// One remembered option: its settings key and the member that holds it.
struct ExportChoiceKey {
    const char* key;
    std::string ExportChoices::*member;
};
const std::vector<ExportChoiceKey>& exportChoiceKeys();
// Every member of ExportChoices under its key ("export.chars", ...).

bool exportChoiceAccepted(const std::string& key, const std::string& value);
// Whether value is one the options dialog can hold for key: what the
// command line takes for the option, "" where the option may be left out.

ExportChoices windowExportChoices(int32_t firstChar, int32_t lastChar, double points, int32_t dpi);
// The defaults the window gives: its range as the characters, its points
// at its resolution as pixels (rounded, ties to even, at least 1).

std::vector<std::string> exportArguments(const ExportChoices& c, const std::string& font,
                                         const std::string& output);
// The bitmapfont-export command line (program name first) that exports
// font to output with these choices; the sample text is not part of it.

bool exportOptionsOf(const ExportChoices& c, const std::string& font, const std::string& output,
                     ExportOptions& options, std::string& error);
// The exporter's options for the choices, read by its command-line parser;
// false with the parser's one-line error naming the option.

std::string exportExtension(const std::string& format);
// The extension of the file a format names after NAME (".fnt", ".json",
// ".h"), as the exporter's table of formats gives it.

std::vector<std::string> exportFormatNames();
// The --format values the dialog offers: every format of the exporter's
// table but the maker's own folder, in the table's order.

// A named character set for the Characters field.
struct NamedCharSet {
    const char* caption;
    const char* chars;
};
const std::vector<NamedCharSet>& namedCharSets();
// ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic, each with the
// printable ASCII so that digits, spaces and signs come along.
