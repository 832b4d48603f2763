// Option parsing, usage text and the program's messages and exit codes.
//
// Sections: reading option values (numbers, colours, looks, the output
// name, what --format folder takes, --preview); usageText;
// parseCommandLine; the progress line, resultLine and runExportProgram.
#include "export/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

#include "export/charset.h"
#include "export/output_files.h"
#include "fontlib/bitmap_font.h"
#include "export/font_facts.h"
#include "export/formats.h"
#include "platform/clock.h"

namespace {

constexpr const char* kVersion = "bitmapfont-export 1.0";
constexpr int32_t kMaxPixels = kMaxEmPixels;
// Largest side that --page and --max-page accept, in pixels. The usage text does not name this
// limit; only the two error messages do.
constexpr int32_t kMaxPageSide = 16384;

// Reads an optional minus sign and digits, nothing else: "+5", " 5" and "5px" fail. The cap of 12
// characters keeps v far inside int64_t, so the loop cannot overflow and the range test sees the
// true number. lo and hi must themselves lie within int32_t, or the cast at the end would lose
// bits. out is written only on success, so a default in it survives a failure.
bool parseInt(const std::string& s, int64_t lo, int64_t hi, int32_t& out) {
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    if (s[0] == '-') v = -v;
    if (v < lo || v > hi) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// "a,b,c" with exactly n integers in lo..hi.
bool parseInts(const std::string& s, size_t n, int64_t lo, int64_t hi, int32_t* out, char sep = ',') {
    size_t start = 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t end = k + 1 < n ? s.find(sep, start) : s.size();
        if (end == std::string::npos || !parseInt(s.substr(start, end - start), lo, hi, out[k])) return false;
        start = end + 1;
    }
    return true;
}

// minDigits to maxDigits hex digits of either case.
bool parseHex(const std::string& s, size_t minDigits, size_t maxDigits, uint32_t& out) {
    if (s.size() < minDigits || s.size() > maxDigits) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    out = v;
    return true;
}

// RRGGBB, exactly six digits.
bool parseColour(const std::string& s, uint32_t& out) { return parseHex(s, 6, 6, out); }

// One to eight digits, AARRGGBB as the maker's colour fields take them.
bool parseMakerColour(const std::string& s, uint32_t& out) { return parseHex(s, 1, 8, out); }

// A positive decimal number such as 12 or 10.5.
bool parseReal(const std::string& s, double& out) {
    if (s.empty() || s.size() > 16) return false;
    bool dot = false, digit = false;
    for (char c : s) {
        if (c == '.' && !dot) dot = true;
        else if (c >= '0' && c <= '9') digit = true;
        else return false;
    }
    // Without this a text of just "." would reach strtod and come back as 0.
    if (!digit) return false;
    out = std::strtod(s.c_str(), nullptr);
    return true;
}

// The options that only some formats take, with their bit in a format's row.
struct FormatSpecific {
    const char* name;
    uint32_t bit;
};
// Several options can share one bit, and a format then takes or refuses them together, as with
// --sdf, --msdf, --mtsdf and --corner-angle. An option left out of this table is never checked
// against the format, so a new option that only some formats take needs a row here.
constexpr FormatSpecific kFormatSpecific[] = {
    {"--size", kOptSize},         {"--page", kOptPage},       {"--spacing", kOptSpacing},
    {"--padding", kOptPadding},   {"--colour", kOptColour},   {"--chars-file", kOptCharsFile},
    {"--workers", kOptWorkers},   {"--kerning", kOptKerning}, {"--mono", kOptMono},
    {"--sdf", kOptSdf},           {"--msdf", kOptSdf},        {"--mtsdf", kOptSdf},
    {"--corner-angle", kOptSdf},  {"--preview", kOptPreview}, {"--preview-background", kOptPreview},
    {"--style", kOptMaker},
    {"--space", kOptMaker},       {"--pen", kOptMaker},       {"--face", kOptFaceChoice},
    {"--instance", kOptFaceChoice}, {"--axis", kOptFaceChoice},
    {"--bpp", kOptBpp},           {"--compress", kOptCompress}, {"--lvgl-large", kOptLvglLarge},
    {"--c-attribute", kOptCAttribute},
    {"--page-shape", kOptPage},   {"--max-page", kOptPage},   {"--png-level", kOptPage},
    {"--outline", kOptLooks},     {"--shadow", kOptLooks},    {"--gradient", kOptLooks},
};

// 0 means that the option is not tied to particular formats. parseCommandLine relies on this to
// decide what to put on its list for the later check.
uint32_t formatSpecificBit(const std::string& option) {
    for (const FormatSpecific& f : kFormatSpecific) {
        if (option == f.name) return f.bit;
    }
    return 0;
}

// Why the format does not take the option: "" when it does.
std::string refusedByFormat(const FormatRow& row, const std::string& option, uint32_t bit) {
    if ((row.accepts & bit) != 0) return "";
    if (row.kind == OutputKind::MakerFolder) return option + ": not with --format " + row.name;
    const FormatRow* only = nullptr;
    int takers = 0;
    // only ends up at the last format that takes the option, so it is meaningful just when takers
    // is 1.
    for (const FormatRow& r : exportFormats()) {
        if ((r.accepts & bit) != 0) {
            only = &r;
            ++takers;
        }
    }
    if (takers == 1) return option + ": only with --format " + only->name;
    if (row.kind == OutputKind::Source && bit == kOptPage) return option + ": --format " + row.name + " writes no pages";
    return option + ": not with --format " + row.name;
}

// RRGGBB (alpha FF) or RRGGBBAA, as 0xRRGGBBAA.
bool parseColourAlpha(const std::string& s, uint32_t& out) {
    uint32_t v = 0;
    if (s.size() == 6 && parseHex(s, 6, 6, v)) {
        out = v << 8 | 0xFF;
        return true;
    }
    if (s.size() == 8 && parseHex(s, 8, 8, v)) {
        out = v;
        return true;
    }
    return false;
}

// --outline W[:RRGGBB[AA]], --shadow DX,DY[,BLUR][:RRGGBB[AA]] and
// --gradient TOP:BOTTOM into looks; "" when the value is fine, else why not.
std::string parseLook(const std::string& option, const std::string& value, GlyphLooks& looks) {
    const size_t colon = value.find(':');
    const std::string head = value.substr(0, colon), colour = colon == std::string::npos ? "" : value.substr(colon + 1);
    const bool colourOk = colon == std::string::npos || parseColourAlpha(colour, option == "--outline" ? looks.outlineColour : looks.shadowColour);
    if (option == "--outline") {
        if (!parseInt(head, 1, 32, looks.outline) || !colourOk) return "--outline " + value + ": give W[:RRGGBB[AA]], W 1 to 32 pixels";
    } else if (option == "--shadow") {
        // The third number stays 0 when no BLUR is given, which means an unblurred shadow.
        int32_t v[3] = {0, 0, 0};
        // find and rfind agree when there is at most one comma, so "2,3" is read as two numbers
        // and "2,3,4" as three. A head with no comma also counts as two and then fails in
        // parseInts.
        const bool two = head.find(',') == head.rfind(',');
        // parseInts applies one range to all its numbers, so BLUR is first held to -64 to 64 and
        // then narrowed to 0 to 32 here: "2,2,40" gets through parseInts and is refused by the
        // test on v[2].
        if (!(two ? parseInts(head, 2, -64, 64, v) : parseInts(head, 3, -64, 64, v)) || v[2] < 0 || v[2] > 32 || !colourOk) {
            return "--shadow " + value + ": give DX,DY[,BLUR][:RRGGBB[AA]], DX and DY -64 to 64, BLUR 0 to 32 pixels";
        }
        looks.shadow = true;
        looks.shadowDx = v[0];
        looks.shadowDy = v[1];
        looks.shadowBlur = v[2];
    } else {
        // The colon is required here, unlike for the other two looks, because a gradient has no
        // meaning with one colour. Both ends may carry their own alpha.
        if (colon == std::string::npos || !parseColourAlpha(head, looks.gradientTop) ||
            !parseColourAlpha(colour, looks.gradientBottom)) {
            return "--gradient " + value + ": give TOP:BOTTOM, each RRGGBB or RRGGBBAA";
        }
        looks.gradient = true;
    }
    return "";
}

// --output DIR/NAME: the format's own extension after NAME (ui.fnt) is
// taken off, and NAME must fit every file the export writes. "" when it
// does, otherwise the usage error.
std::string readOutputName(CommandLine& cl, const FormatRow& format) {
    std::string& output = cl.options.output;
    const std::string extension = format.extension;
    const size_t slash = output.rfind('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // The size must be strictly greater than folder part plus extension, so that taking the
    // extension off never leaves an empty name. With extension .fnt, "out/ui.fnt" has 10
    // characters against 4 + 4 and becomes "out/ui", while "out/.fnt" has 8 against 8 and is kept
    // whole.
    if (!extension.empty() && output.size() > nameAt + extension.size() &&
        output.compare(output.size() - extension.size(), extension.size(), extension) == 0)
        output.resize(output.size() - extension.size());
    const uint64_t characters = characterBound(cl.options.chars.size(), cl.options.charsFile);
    const size_t extra = cl.folder ? kFontNameExtraBytes
                                   : longestOutputExtra(extension, format.kind == OutputKind::PagesAndDescriptor,
                                                        characters);
    // Only the part after the last slash is checked, together with the longest addition to it, so
    // a name that is too long is refused before any work starts.
    const std::string why = outputNameProblem(output.substr(nameAt), extra);
    return why.empty() ? "" : "--output: " + why;
}

// Starts from a fresh CommandLine, so whatever was parsed before the error is dropped and no
// half-read options can be run. runExportProgram puts the program name before the message and ";
// see --help" after it, so messages carry no full stop.
CommandLine usage(const std::string& message) {
    CommandLine cl;
    cl.action = CommandLine::Action::UsageError;
    cl.error = message;
    return cl;
}

// What the options given as text mean for --format folder; "" when they fit.
std::string readFolderOptions(CommandLine& cl, const std::string& chars, const std::string& background,
                              bool ptGiven) {
    FolderOptions& f = cl.folderOptions;
    if (cl.options.fonts.size() != 1) return "--format folder takes one --font";
    if (!ptGiven) cl.options.points = 30;
    if (!chars.empty()) {
        std::vector<uint32_t> codes;
        std::string why;
        // The comma test refuses lists, so the lowest and highest code describe the whole request.
        // "65-90" gives first 65 and last 90; if "65,90" were let through, it would silently turn
        // into the same range.
        if (chars.find(',') != std::string::npos || !parseCharList(chars, codes, why) || codes.empty())
            return "--chars " + chars + ": give one range A-B for --format folder";
        // Takes the minimum and maximum over all codes, so nothing depends on the order in which
        // parseCharList delivers them.
        uint32_t lo = codes.front(), hi = codes.front();
        for (uint32_t c : codes) {
            lo = c < lo ? c : lo;
            hi = c > hi ? c : hi;
        }
        // Testing the highest code is enough, as the lowest cannot be above it. It also makes both
        // casts below lossless.
        if (hi > 255) return "--chars " + chars + ": --format folder takes codes 0 to 255";
        f.firstChar = static_cast<int32_t>(lo);
        f.lastChar = static_cast<int32_t>(hi);
    }
    // Up to eight digits are allowed here, against exactly six for the other formats. Without
    // --background the value already in f.background stays.
    if (!background.empty() && !parseMakerColour(background, f.background))
        return "--background " + background + ": give up to eight hex digits AARRGGBB";
    return "";
}

// --preview TEXT FILE (or --preview=TEXT FILE): i is at the option and
// moves past what it takes. The text must be UTF-8. "" when it is fine,
// otherwise the usage error.
std::string parsePreview(int argc, const char* const* argv, int& i, bool inlineText, const std::string& text,
                         ExportOptions& o) {
    std::string value = text;
    if (!inlineText) {
        if (i + 1 >= argc) return "--preview needs a text and a file: --preview \"TEXT\" FILE.png";
        value = argv[++i];
    }
    if (i + 1 >= argc) return "--preview needs a file after the text: --preview \"TEXT\" FILE.png";
    const std::string file = argv[++i];
    // An empty text must be refused, since parseCommandLine later takes an empty previewText to
    // mean that no preview was asked for.
    if (value.empty()) return "--preview needs some text";
    if (file.empty()) return "--preview needs a file name after the text";
    std::vector<uint32_t> codes;
    std::string why;
    // The decoded codes are only a check and are thrown away; the options keep the text as its
    // original bytes.
    if (!decodeUtf8Chars(value, codes, why)) return "--preview: the text has " + why;
    o.previewText = value;
    o.previewFile = file;
    return "";
}

}  // namespace

// The numbers in this text are typed by hand, while parseCommandLine tests against constants such
// as kMaxDistanceRange and literals of its own. Changing a limit, a default or an exit code means
// changing it here as well.
std::string usageText() {
    return "usage: bitmapfont-export --font FILE [--font FILE ...] --output DIR/NAME [options]\n"
           "Renders characters of outline fonts into packed PNG pages and a BMFont descriptor.\n"
           "\n"
           "  --font FILE          outline font; repeat it: a character missing from the\n"
           "                       first font is taken from the next that has it (required)\n"
           "  --size PX            pixels per em (default 32)\n"
           "  --pt PT [--dpi DPI]  instead of --size: points at a resolution (dpi 96)\n"
           "  --chars LIST         code points and ranges: 32-126,0xA0-0xFF,8364\n"
           "                       (default 32-126 unless --chars-file is given)\n"
           "  --chars-file FILE    every character of a UTF-8 text file, line ends ignored;\n"
           "                       added to --chars\n"
           "  --format F           txt, xml, bin or json (default txt); c: one C header\n"
           "                       DIR/NAME.h with the glyph pixels and metrics, no pages;\n"
           "                       lvgl: an LVGL 8/9 font DIR/NAME.c and DIR/NAME.h;\n"
           "                       adafruit: an Adafruit GFX font DIR/NAME.h (1 bit a\n"
           "                       pixel, codes 0 to 255, --dpi 141 with --pt, no kerning);\n"
           "                       folder: the maker's font folder DIR/NAME with NAME.bmp\n"
           "                       and NAME.descriptor, byte for byte as the maker saves it\n"
           "  --page WxH           fixed page size (default: the smallest page of the shape\n"
           "                       that holds every glyph, up to --max-page, then more pages)\n"
           "  --page-shape S       pot: width and height powers of two (default);\n"
           "                       square-pot: equal powers of two; tight: any multiples\n"
           "                       of 4, the smallest area; square: equal sides, smallest\n"
           "  --max-page WxH       the largest automatic page (default 4096x4096); past one\n"
           "                       page, every page has one size (the descriptor has one):\n"
           "                       the size of the shape whose pages cover the least area\n"
           "  --png-level L        fast (default) or small: smaller page files, more time\n"
           "  --padding U,R,D,L    blank pixels inside each glyph rectangle (default 0,0,0,0)\n"
           "  --spacing H,V        blank pixels between rectangles (default 1,1)\n"
           "  --colour RRGGBB      glyph colour (default FFFFFF)\n"
           "  --background RRGGBB  opaque page background (default: transparent pages)\n"
           "  --output DIR/NAME    writes DIR/NAME.fnt (.json for json) and DIR/NAME_0.png,\n"
           "                       NAME_1.png, ...; DIR must exist (required)\n"
           "  --kerning            kerning pairs between characters of the same font, as\n"
           "                       the font's shaping applies them (GPOS or kern table)\n"
           "  --mono               no anti-aliasing: FreeType's monochrome glyphs,\n"
           "                       coverage 0 or 255; info smooth=0. Looks too: a\n"
           "                       blurred shadow is drawn where it covers half a pixel,\n"
           "                       a colour whose alpha is 80 or more is opaque, one\n"
           "                       below is left out\n"
           "  --sdf RANGE          signed distance field glyphs of the unhinted outline;\n"
           "                       RANGE (1 to 64 pixels) is the total distance range,\n"
           "                       engines' distanceRange: the field spans RANGE/2 on\n"
           "                       either side of the outline (128 on it, more inside) and\n"
           "                       each rectangle grows by RANGE/2 on every side (what\n"
           "                       earlier versions called the spread is RANGE/2). The\n"
           "                       field is in alpha, red, green and blue are 255 (what\n"
           "                       engines that premultiply alpha need); metrics are\n"
           "                       unhinted\n"
           "  --msdf RANGE         multi-channel distance field: the median of red, green\n"
           "                       and blue is the distance, corners stay sharp; alpha 255\n"
           "  --mtsdf RANGE        as --msdf, with the true distance in alpha\n"
           "  --corner-angle RAD   --msdf/--mtsdf: edges meeting at less than RAD radians\n"
           "                       make a corner (default 3)\n"
           "                       Distance fields are declared in the descriptor\n"
           "                       (distanceField fieldType= distanceRange=); not with\n"
           "                       --format bin, --mono, --colour or --background\n"
           "  --face N             after a --font: face N of a collection (.ttc), from 0\n"
           "  --instance NAME      after a --font: a named instance of a variable font\n"
           "  --axis TAG=VALUE     after a --font: an axis of a variable font (wght=700),\n"
           "                       repeatable; values outside the axis' range are clamped\n"
           "  --list-faces FILE    prints each face of FILE: family, style, instances, axes,\n"
           "                       bitmap strike sizes, glyph count, colour, kerning, hinting\n"
           "  --outline W[:RRGGBB[AA]]  a stroke of W pixels (1 to 32) around every glyph,\n"
           "                       under it, round joins and caps (colour 000000)\n"
           "  --shadow DX,DY[,BLUR][:RRGGBB[AA]]  the glyph and outline offset by DX,DY\n"
           "                       pixels (-64 to 64), blurred by a Gaussian of radius BLUR\n"
           "                       (0 to 32), under both (colour 00000080)\n"
           "  --gradient TOP:BOTTOM  the fill runs from TOP at the line's top to BOTTOM\n"
           "                       at its bottom, instead of --colour\n"
           "  --workers N          render threads (default: one per core)\n"
           "  --preview TEXT FILE  also draws TEXT (UTF-8; a line feed or \\n starts a new\n"
           "                       line) from the pages into the PNG picture FILE, over\n"
           "                       the pages' background when they have one, else over\n"
           "                       202020 for light glyphs and FFFFFF for dark ones\n"
           "  --preview-background RRGGBB  what the preview is drawn over on transparent pages\n"
           "  --quiet              no progress line\n"
           "  --verbose            lists every missing character (default: ranges, about\n"
           "                       one line of them)\n"
           "  --sync               flush the files and the folder to the disk before and\n"
           "                       after they replace the earlier ones (default: not; an\n"
           "                       export is a build artefact, and a crash of the system\n"
           "                       before the disk caught up may then lose it whole)\n"
           "With --format folder: one --font, --pt (default 30) and --dpi (96), --chars A-B\n"
           "within 0..255 (default 32-127), and the maker's settings\n"
           "  --style 1|2|3        1 DRAW STRING optimized, 2 Freetype Original Style,\n"
           "                       3 condensed (default 1)\n"
           "  --space N            extra pixels per cell, style 1 (default 1)\n"
           "  --pen AARRGGBB       glyph colour, up to eight hex digits (default 0)\n"
           "  --background AARRGGBB  the sheet's fill (default FFFFFF)\n"
           "With --format c:\n"
           "  --c-attribute TEXT   written on the header's arrays, such as PROGMEM\n"
           "With --format lvgl:\n"
           "  --bpp 1|2|4|8        bits a pixel (default 4; 1: FreeType's monochrome glyphs)\n"
           "  --compress           LVGL's run-length coded pixels, 2 and 4 bits only\n"
           "  --lvgl-large         the wide glyph fields (needs LV_FONT_FMT_TXT_LARGE 1);\n"
           "                       without it a glyph past them is refused\n"
           "  --help, --version\n"
           "\n"
           "Exit status: 0 done (characters no font has are named and left out),\n"
           "1 a file or character could not be handled, 2 a wrong command line.\n";
}

// Works in two passes. The loop reads each option and checks its value alone; what depends on
// several options is checked after the loop, so they can come in nearly any order. The exceptions
// are --face, --instance and --axis, which belong to the --font before them. The first problem
// found ends the parse. --help, --version and --list-faces also return at once, so nothing after
// them is looked at and --font and --output are not required.
CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    ExportOptions& o = cl.options;
    bool sizeGiven = false, ptGiven = false, dpiGiven = false, charsGiven = false, bppGiven = false;
    std::string charsText, backgroundText;
    const FormatRow* format = findFormat("txt");
    // Checked after the loop, because --format may come after the options it rules out.
    std::vector<std::string> specific;  // options given that only some formats take, in order
    std::string fieldGiven;  // --sdf, --msdf or --mtsdf
    bool colourGiven = false, cornerGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value;
        bool inlineValue = false;
        // Only the first equals sign splits, so --axis=wght=700 yields the option --axis and the
        // value wght=700. In the form "--axis wght=700" the second word is consumed as a value and
        // never gets here.
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        auto flag = [&](const char* name) {
            return arg == name;
        };
        // A switch added to this condition also needs its own line in the chain below, because the
        // final else treats whatever is left as --quiet.
        if (flag("--help") || flag("-h") || flag("--version") || flag("--quiet") || flag("--kerning") ||
            flag("--mono") || flag("--compress") || flag("--lvgl-large") || flag("--sync") || flag("--verbose")) {
            // inlineValue rather than a test of value, so that "--quiet=" with nothing after the
            // sign is refused too.
            if (inlineValue) return usage(arg + " takes no value");
            if (flag("--help") || flag("-h")) cl.action = CommandLine::Action::Help;
            else if (flag("--sync")) o.sync = true;
            else if (flag("--verbose")) cl.verbose = true;
            else if (flag("--version")) cl.action = CommandLine::Action::Version;
            else if (flag("--kerning")) o.kerning = true;
            else if (flag("--mono")) o.mono = true;
            else if (flag("--compress")) o.compress = true;
            else if (flag("--lvgl-large")) o.lvglLarge = true;
            else cl.quiet = true;
            if (formatSpecificBit(arg) != 0) specific.push_back(arg);
            if (cl.action != CommandLine::Action::Run) return cl;
            continue;
        }
        // Handled apart from the options below because it consumes two words, a text and a file.
        if (flag("--preview")) {
            specific.push_back(arg);
            const std::string why = parsePreview(argc, argv, i, inlineValue, value, o);
            if (!why.empty()) return usage(why);
            continue;
        }
        // A name in this list must also have a branch in the chain below. That chain has no final
        // else, so a name without a branch would be accepted together with its value and then
        // ignored.
        static const char* const kWithValue[] = {"--font", "--size", "--pt", "--dpi", "--chars", "--chars-file",
                                                 "--format", "--page", "--padding", "--spacing", "--colour",
                                                 "--background", "--output", "--workers", "--style",
                                                 "--space", "--pen", "--sdf", "--msdf", "--mtsdf", "--corner-angle", "--face", "--axis",
                                                 "--instance", "--list-faces", "--bpp", "--c-attribute", "--page-shape",
                                                 "--max-page", "--png-level", "--outline", "--shadow",
                                                 "--gradient", "--preview-background"};
        bool known = false;
        for (const char* name : kWithValue) known = known || arg == name;
        // A stray word that is no option ends up here as well, since there are no positional
        // arguments.
        if (!known) return usage(arg + ": unknown option");
        // The next word is taken whatever it looks like, which is what lets "--shadow -2,3" work.
        // It may be an empty string, so the branches that store a text test for that.
        if (!inlineValue) {
            if (i + 1 >= argc) return usage(arg + " needs a value");
            value = argv[++i];
        }
        if (formatSpecificBit(arg) != 0) specific.push_back(arg);
        if (flag("--face") || flag("--axis") || flag("--instance")) {
            if (o.fonts.empty()) return usage(arg + ": give it after the --font it is for");
            // Grows the choices to one entry per font so far, so back() belongs to the latest
            // --font. After "--font A --font B --face 1" there are two entries, a default one for
            // A and face 1 for B. Fonts that come later without choices add no entry, so this list
            // can be shorter than fonts.
            o.faceChoices.resize(o.fonts.size());
        }
        if (flag("--font")) {
            if (value.empty()) return usage("--font needs a file name");
            o.fonts.push_back(value);
        } else if (flag("--size")) {
            if (!parseInt(value, 1, kMaxPixels, o.pixels)) {
                return usage("--size " + value + ": give whole pixels from 1 to " + std::to_string(kMaxPixels));
            }
            sizeGiven = true;
        } else if (flag("--pt")) {
            // parseReal lets 0 through, so it is refused here.
            if (!parseReal(value, o.points) || o.points <= 0) return usage("--pt " + value + ": give a positive number of points");
            ptGiven = true;
        } else if (flag("--dpi")) {
            if (!parseInt(value, 1, kMaxDpi, o.dpi)) return usage("--dpi " + value + ": give a whole number from 1 to " + std::to_string(kMaxDpi));
            dpiGiven = true;
        } else if (flag("--chars")) {
            std::string why;
            if (!parseCharList(value, o.chars, why)) return usage("--chars: " + why);
            charsGiven = true;
            // The text is kept next to the parsed list because --format folder reads it again
            // under stricter rules.
            charsText = value;
        } else if (flag("--chars-file")) {
            if (value.empty()) return usage("--chars-file needs a file name");
            o.charsFile = value;
        } else if (flag("--format")) {
            format = findFormat(value);
            if (format == nullptr) return usage("--format " + value + ": give " + formatNames());
        } else if (flag("--page")) {
            int32_t wh[2];
            // The separator is a lower-case x: 512x256 gives width 512 and height 256, and 512X256
            // is refused. wh starts without values and is read only after parseInts has succeeded.
            if (!parseInts(value, 2, 1, kMaxPageSide, wh, 'x')) {
                return usage("--page " + value + ": give WxH, each from 1 to " + std::to_string(kMaxPageSide));
            }
            o.pageWidth = wh[0];
            o.pageHeight = wh[1];
        } else if (flag("--page-shape")) {
            if (value == "pot") o.pageShape = PageShape::Pot;
            else if (value == "square-pot") o.pageShape = PageShape::SquarePot;
            else if (value == "tight") o.pageShape = PageShape::Tight;
            else if (value == "square") o.pageShape = PageShape::Square;
            else return usage("--page-shape " + value + ": give pot, square-pot, tight or square");
        } else if (flag("--max-page")) {
            int32_t wh[2];
            if (!parseInts(value, 2, 1, kMaxPageSide, wh, 'x')) {
                return usage("--max-page " + value + ": give WxH, each from 1 to " + std::to_string(kMaxPageSide));
            }
            o.maxPageWidth = wh[0];
            o.maxPageHeight = wh[1];
        } else if (flag("--png-level")) {
            if (value == "fast") o.smallPng = false;
            else if (value == "small") o.smallPng = true;
            else return usage("--png-level " + value + ": give fast or small");
        } else if (flag("--padding")) {
            if (!parseInts(value, 4, 0, 255, o.padding)) return usage("--padding " + value + ": give U,R,D,L, each 0 to 255");
        } else if (flag("--spacing")) {
            if (!parseInts(value, 2, 0, 255, o.spacing)) return usage("--spacing " + value + ": give H,V, each 0 to 255");
        } else if (flag("--colour")) {
            if (!parseColour(value, o.colour)) return usage("--colour " + value + ": give six hex digits RRGGBB");
            colourGiven = true;
        } else if (flag("--background")) {
            if (value.empty()) return usage("--background needs a colour");
            backgroundText = value;  // RRGGBB, or AARRGGBB for a folder: read once the format is known
            o.opaque = true;
        } else if (flag("--preview-background")) {
            uint32_t rgb = 0;
            if (!parseColour(value, rgb)) return usage("--preview-background " + value + ": give six hex digits RRGGBB");
            o.previewBackdrop = rgb;
        } else if (flag("--output")) {
            if (value.empty()) return usage("--output needs DIR/NAME");
            o.output = value;
        } else if (flag("--sdf") || flag("--msdf") || flag("--mtsdf")) {
            // Repeating the same option is allowed and the later range counts; mixing two kinds is
            // an error. fieldGiven keeps the spelling that was used, for the messages after the
            // loop.
            if (!fieldGiven.empty() && fieldGiven != arg) return usage(fieldGiven + " and " + arg + ": give one of them");
            fieldGiven = arg;
            if (!parseInt(value, 1, kMaxDistanceRange, o.distanceRange)) {
                return usage(arg + " " + value + ": give a distance range of 1 to " +
                             std::to_string(kMaxDistanceRange) + " pixels");
            }
            o.field = flag("--sdf") ? DistanceField::Sdf : flag("--msdf") ? DistanceField::Msdf : DistanceField::Mtsdf;
        } else if (flag("--corner-angle")) {
            if (!parseReal(value, o.cornerAngle) || !(o.cornerAngle > 0) || o.cornerAngle > 3.1416) {
                return usage("--corner-angle " + value + ": give radians above 0, up to 3.1416");
            }
            cornerGiven = true;
        } else if (flag("--outline") || flag("--shadow") || flag("--gradient")) {
            const std::string why = parseLook(arg, value, o.looks);
            if (!why.empty()) return usage(why);
        } else if (flag("--face")) {
            if (!parseInt(value, 0, 65535, o.faceChoices.back().face)) return usage("--face " + value + ": give a face number from 0");
        } else if (flag("--instance")) {
            if (value.empty()) return usage("--instance needs the name of a named instance");
            o.faceChoices.back().instance = value;
        } else if (flag("--axis")) {
            AxisSetting setting;
            if (!parseAxisSetting(value, setting)) return usage("--axis " + value + ": give TAG=VALUE, such as wght=700");
            o.faceChoices.back().axes.push_back(setting);
        } else if (flag("--list-faces")) {
            if (value.empty()) return usage("--list-faces needs a font file");
            cl.action = CommandLine::Action::ListFaces;
            cl.listFacesFile = value;
            // Returns before the checks for required options, as listing faces needs neither
            // --font nor --output.
            return cl;
        } else if (flag("--c-attribute")) {
            bool printable = !value.empty();
            // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text,
            // would otherwise be negative and fail the test. Line feeds and other control
            // characters are refused because the text goes into the generated source.
            for (char c : value) printable = printable && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
            if (!printable) return usage("--c-attribute needs text on one line, such as PROGMEM");
            o.cAttribute = value;
        } else if (flag("--bpp")) {
            if (value != "1" && value != "2" && value != "4" && value != "8") return usage("--bpp " + value + ": give 1, 2, 4 or 8");
            // Exactly one digit is certain after the comparisons above, so subtracting '0' gives
            // the number: '4' becomes 4. "04" has already been refused.
            o.bpp = value[0] - '0';
            bppGiven = true;
        } else if (flag("--workers")) {
            if (!parseInt(value, 1, 256, o.workers)) return usage("--workers " + value + ": give a number from 1 to 256");
        } else if (flag("--style")) {
            if (!parseInt(value, 1, 3, cl.folderOptions.style)) return usage("--style " + value + ": give 1, 2 or 3");
        } else if (flag("--space")) {
            if (!parseInt(value, 0, 1000000, cl.folderOptions.space)) {
                return usage("--space " + value + ": give a whole number of pixels from 0");
            }
        } else if (flag("--pen")) {
            if (!parseMakerColour(value, cl.folderOptions.pen)) return usage("--pen " + value + ": give up to eight hex digits AARRGGBB");
        }
    }
    // A backdrop of 0 or more means that the option was given. Black, 000000, is stored as 0, so a
    // test for non-zero would miss it.
    if (o.previewBackdrop >= 0 && o.previewText.empty())
        return usage("--preview-background goes with --preview");
    if (o.fonts.empty()) return usage("--font is required");
    if (o.output.empty()) return usage("--output is required");
    // Goes through the options in the order they were given, so the message names the first one
    // that the format refuses.
    for (const std::string& option : specific) {
        const std::string why = refusedByFormat(*format, option, formatSpecificBit(option));
        if (!why.empty()) return usage(why);
    }
    o.format = format->format;
    cl.folder = format->kind == OutputKind::MakerFolder;
    if (cl.folder) {
        // This has to run while ptGiven still tells what the user typed: without --pt it puts in
        // the default size.
        const std::string why = readFolderOptions(cl, charsText, backgroundText, ptGiven);
        if (!why.empty()) return usage(why);
        // From here a folder export counts as sized in points. That lets --dpi through, fills in
        // the default resolution and turns on usePoints further down.
        ptGiven = true;  // at the default 30 pt otherwise
    } else {
        if (!backgroundText.empty() && !parseColour(backgroundText, o.background))
            return usage("--background " + backgroundText + ": give six hex digits RRGGBB");
    }
    if (sizeGiven && ptGiven) return usage("--size and --pt: give one of them");
    if (dpiGiven && !ptGiven) return usage("--dpi goes with --pt");
    // Filled in only now because the default resolution belongs to the format, which is not known
    // for certain until the loop has ended.
    if (ptGiven && !dpiGiven) o.dpi = format->defaultDpi;
    if (!fieldGiven.empty()) {
        // Tests whether the options were given, not what they hold, so --colour conflicts even
        // when it repeats the default colour. With several conflicts the message names just one,
        // --mono before --colour before --background.
        const char* conflict = o.mono ? "--mono" : colourGiven ? "--colour" : o.opaque ? "--background" : nullptr;
        if (conflict != nullptr) {
            return usage(std::string(conflict) + " and " + fieldGiven + ": a distance field holds distances, not " +
                         (o.mono ? "coverage" : "colours"));
        }
        if (o.format == ExportFormat::Binary) {
            return usage("--format bin and " + fieldGiven +
                         ": the binary form has no block to declare a distance field; use txt, xml or json");
        }
    }
    if (cornerGiven && o.field != DistanceField::Msdf && o.field != DistanceField::Mtsdf) {
        return usage("--corner-angle goes with --msdf or --mtsdf");
    }
    if (o.format == ExportFormat::Lvgl) {
        // --mono without --bpp implies 1 bit a pixel; an explicit --bpp other than 1 is a
        // contradiction and is refused on the next line. This must come before the --compress
        // test, which then sees the 1 and refuses --mono with --compress.
        if (o.mono && !bppGiven) o.bpp = 1;
        if (o.mono && o.bpp != 1) return usage("--mono: with --format lvgl give --bpp 1 (or no --bpp)");
        if (o.compress && o.bpp != 2 && o.bpp != 4)
            return usage("--compress: LVGL decompresses 2 and 4 bits a pixel; give --bpp 2 or 4");
    }
    // fieldGiven is never empty here, since the loop sets it along with o.field.
    if (o.field != DistanceField::None && o.looks.effects()) {
        return usage(fieldGiven + ": distance fields take no --outline, --shadow or --gradient");
    }
    if (ptGiven) {
        o.usePoints = true;
        // Runs after the default resolution is filled in, so points and dpi are both final when
        // the size is checked.
        const std::string why = exportSizeProblem(o);
        if (!why.empty()) return usage("--pt: " + why);
    }
    // The default applies only when neither --chars nor --chars-file was given, so a characters
    // file alone is not widened by 32-126. The list is fixed, so the result is not tested and
    // cl.error merely serves as the place for a reason.
    if (!charsGiven && o.charsFile.empty()) parseCharList("32-126", o.chars, cl.error);
    // Comes after the default characters are in, because the number of characters enters into the
    // longest file name.
    const std::string why = readOutputName(cl, *format);
    if (!why.empty()) return usage(why);
    return cl;
}

namespace {

// State shared between drawProgress and runExportProgram. The clock starts when the object is
// made, and drawn tells the program afterwards whether an unfinished line is left on the terminal.
struct ProgressLine {
    int64_t start = steadyMicroseconds();
    bool drawn = false;
};

void drawProgress(void* context, int64_t glyphsDone, int64_t glyphsTotal, int32_t pagesDone, int32_t pagesTotal) {
    auto* line = static_cast<ProgressLine*>(context);
    // Nothing is shown during the first half second (500,000 microseconds), so a short export
    // leaves no progress line behind. Once the line has been drawn, the wait no longer applies and
    // each call updates it.
    if (!line->drawn && steadyMicroseconds() - line->start < 500'000) return;
    line->drawn = true;
    if (pagesTotal == 0) {  // still rendering: the page count is not known yet
        // The carriage return moves back to the start of the line, so each text overwrites the one
        // before it instead of scrolling.
        std::fprintf(stderr, "\rglyphs rendered %lld/%lld ", static_cast<long long>(glyphsDone),
                     static_cast<long long>(glyphsTotal));
    } else {
        std::fprintf(stderr, "\rglyphs rendered %lld/%lld, pages written %d/%d ", static_cast<long long>(glyphsDone),
                     static_cast<long long>(glyphsTotal), pagesDone, pagesTotal);
    }
    // The text has no line feed, so it is pushed out explicitly to show at once.
    std::fflush(stderr);
}

}  // namespace

// Two pages of 512x512, the last 512x256, with a glyph area of 294912 give "2 pages 512x512, the
// last 512x256, 75.0 % filled" and then the bytes: the pages cover 262144 + 131072 = 393216
// pixels.
std::string resultLine(const ExportResult& result) {
    const std::string bytes = std::to_string(result.bytesWritten) + " bytes written";
    // Leaving early also keeps the area sum below from being worked out with pages - 1 equal to
    // -1.
    if (result.pages == 0) return "no pages, " + bytes;
    auto size = [](int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); };
    std::string line = std::to_string(result.pages) + (result.pages == 1 ? " page " : " pages ") +
                       size(result.pageWidth, result.pageHeight);
    if (result.pages > 1 && (result.lastWidth != result.pageWidth || result.lastHeight != result.pageHeight))
        line += ", the last " + size(result.lastWidth, result.lastHeight);
    // All pages but the last have the common size, and the last is added with its own. For a
    // single page the first term is 0, so lastWidth and lastHeight must be set in that case too.
    // int64_t comes first so that the products are formed in 64 bits: eight pages of 16384x16384
    // already reach 2147483648, one more than int32_t holds.
    int64_t area = int64_t{result.pageWidth} * result.pageHeight * (result.pages - 1) +
                   int64_t{result.lastWidth} * result.lastHeight;
    char fill[32];
    // An area of 0 prints 0.0 instead of dividing by zero.
    std::snprintf(fill, sizeof fill, "%.1f", area > 0 ? 100.0 * static_cast<double>(result.glyphArea) / static_cast<double>(area) : 0.0);
    return line + ", " + fill + " % filled, " + bytes;
}

// Turns the parsed command line into output and an exit code. Requested text and the result line
// go to stdout; errors, warnings and progress go to stderr, so stdout can be piped on. Only the
// two kinds of exception named below are caught; others pass through to the caller.
int runExportProgram(int argc, const char* const* argv, bool stderrIsTerminal) {
    const CommandLine cl = parseCommandLine(argc, argv);
    switch (cl.action) {
        case CommandLine::Action::Help: std::fputs(usageText().c_str(), stdout); return kExitOk;
        case CommandLine::Action::Version: std::printf("%s\n", kVersion); return kExitOk;
        case CommandLine::Action::UsageError:
            std::fprintf(stderr, "bitmapfont-export: %s; see --help\n", cl.error.c_str());
            return kExitUsage;
        case CommandLine::Action::ListFaces: {
            std::string text, error;
            // text is printed only on success, so a failed listing writes nothing to stdout.
            if (!listFaces(cl.listFacesFile, text, error)) {
                std::fprintf(stderr, "bitmapfont-export: %s\n", error.c_str());
                return kExitFailed;
            }
            std::fputs(text.c_str(), stdout);
            return kExitOk;
        }
        case CommandLine::Action::Run: break;
    }
    ProgressLine line;
    // Holds a pointer to line, so line has to outlive the export; both are locals of this
    // function.
    const ExportProgress progress{drawProgress, &line};
    const bool showProgress = stderrIsTerminal && !cl.quiet;
    ExportResult result;
    try {
        // The folder export is given no progress callback, so line.drawn stays false for it.
        result = cl.folder ? runFolderExport(cl.options, cl.folderOptions)
                           : runExport(cl.options, showProgress ? &progress : nullptr);
    } catch (const std::bad_alloc&) {
        // The run's staged files went as the stack unwound.
        result = ExportResult();
        result.error = "not enough memory (the export needs more than the system gives it)";
    } catch (const std::system_error& e) {
        result = ExportResult();
        result.error = std::string("not enough memory (a thread could not start: ") + e.what() + ")";
    }
    // Ends the progress line first, or the messages below would be appended to it.
    if (line.drawn) std::fputs("\n", stderr);
    // Missing characters, warnings and notes are printed for failed runs as well, and by
    // themselves they do not change the exit code.
    if (!result.missing.empty()) std::fprintf(stderr, "%s\n", missingLine(result.missing, cl.verbose).c_str());
    for (const std::string& w : result.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
    for (const std::string& n : result.notes) std::fprintf(stderr, "%s\n", n.c_str());
    if (!result.ok) {
        std::fprintf(stderr, "bitmapfont-export: %s\n", result.error.c_str());
        // The export can itself find that the request was wrong, after the command line has passed
        // every check here; result.usage carries that so the exit code still says so.
        return result.usage ? kExitUsage : kExitFailed;
    }
    // --quiet drops this summary as well as the progress line. A folder export prints no summary
    // at all.
    if (!cl.quiet && !cl.folder) std::printf("%s\n", resultLine(result).c_str());
    return kExitOk;
}
