// Writes the seed corpus of every fuzz target into <folder>/<target>/, all
// made here: small BMPs from encodeBmp, fonts rendered from tiny BDF faces
// written below and saved with saveFont, library fonts built from those,
// descriptor texts, text-buffer scripts. Usage: fuzz_seed_maker <folder>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "maker/rasteriser.h"
#include "platform/backend_script.h"
#include "platform/bmp.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/screen.h"

namespace fs = std::filesystem;

namespace {

fs::path root;

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_seed_maker: %s\n", what.c_str());
    std::exit(1);
}

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    if (!writeWholeFile((dir / name).string(), bytes)) fail("cannot write " + (dir / name).string());
}

std::string u16(uint32_t v) { return {static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255)}; }
std::string fromBytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A glyph as rows of '#' and '.', drawn into BDF hex rows.
struct Glyph {
    int code;
    int advance, left, bottom;  // DWIDTH and the BBX offsets
    std::vector<std::string> rows;
};

// A bitmap-only BDF face of the given pixel size.
std::string bdfFace(int pixelSize, const std::vector<Glyph>& glyphs) {
    const std::string px = std::to_string(pixelSize);
    std::string s = "STARTFONT 2.1\nFONT -seed-test-medium-r-normal--" + px + "-" + px +
                    "0-72-72-c-80-iso8859-1\nSIZE " + px + " 72 72\nFONTBOUNDINGBOX " + px + " " +
                    px + " 0 -2\nSTARTPROPERTIES 5\nPIXEL_SIZE " + px + "\nFONT_ASCENT " +
                    std::to_string(pixelSize - 2) +
                    "\nFONT_DESCENT 2\nCHARSET_REGISTRY \"ISO8859\"\nCHARSET_ENCODING \"1\"\n"
                    "ENDPROPERTIES\nCHARS " + std::to_string(glyphs.size()) + "\n";
    for (const Glyph& g : glyphs) {
        const size_t w = g.rows.empty() ? 0 : g.rows[0].size();
        s += "STARTCHAR c" + std::to_string(g.code) + "\nENCODING " + std::to_string(g.code) +
             "\nSWIDTH 500 0\nDWIDTH " + std::to_string(g.advance) + " 0\nBBX " +
             std::to_string(w) + " " + std::to_string(g.rows.size()) + " " +
             std::to_string(g.left) + " " + std::to_string(g.bottom) + "\nBITMAP\n";
        for (const std::string& row : g.rows) {
            std::string bits;
            for (size_t i = 0; i < (w + 7) / 8 * 8; ++i) bits += i < w && row[i] == '#' ? '1' : '0';
            for (size_t i = 0; i < bits.size(); i += 4) {
                s += "0123456789ABCDEF"[std::stoi(bits.substr(i, 4), nullptr, 2)];
            }
            s += "\n";
        }
        s += "ENDCHAR\n";
    }
    return s + "ENDFONT\n";
}

const std::vector<Glyph> kGlyphs8 = {
    {32, 4, 0, 0, {}},
    {65, 6, 0, 0, {"..#..", ".#.#.", "#...#", "#####", "#...#", "#...#"}},
    {66, 6, 0, 0, {"####.", "#...#", "####.", "#...#", "#...#", "####."}},
    {103, 5, -1, -2, {".###", "#..#", "#..#", ".###", "...#", "###."}},
    {124, 3, 1, -2, {"#", "#", "#", "#", "#", "#", "#", "#"}},
};
const std::vector<Glyph> kGlyphs12 = {
    {48, 8, 1, 0, {".####.", "#....#", "#...##", "#..#.#", "#.#..#", "##...#", "#....#", ".####."}},
    {49, 8, 2, 0, {"..#", ".##", "#.#", "..#", "..#", "..#", "..#", "###"}},
    {200, 9, 0, 0, {"########", "#......#", "#.####.#", "#.#..#.#", "#.####.#", "#......#", "########"}},
};

FT_Library freetype() {
    static FT_Library library = nullptr;
    if (library == nullptr && FT_Init_FreeType(&library) != 0) fail("FreeType did not start");
    return library;
}

// Renders a BDF face into font; the settings must match its strike.
void render(const std::string& face, RenderSettings s, BitmapFont& font) {
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(freetype(), reinterpret_cast<const FT_Byte*>(face.data()),
                           static_cast<FT_Long>(face.size()), 0, &f) != 0)
        fail("FreeType refused a seed face");
    if (!renderBitmapFont(f, s, font) || font.sheet == nullptr) fail("a seed face rendered no sheet");
    FT_Done_Face(f);
}

// Saves font as S/S.* in the working folder and returns the two files.
void saved(BitmapFont& font, std::string& descriptor, std::string& bmp) {
    std::string name = "S.bmp";
    if (!saveFont(font, name)) fail("saveFont failed");
    if (!readWholeFile("S/S.descriptor", descriptor) || !readWholeFile("S/S.bmp", bmp))
        fail("saved font unreadable");
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: fuzz_seed_maker <folder>");
    root = fs::absolute(argv[1]);
    fs::create_directories(root);
    const fs::path work = root / "work";
    fs::remove_all(work);
    fs::create_directories(work);
    fs::current_path(work);
    ScriptBackend backend;
    if (!openScreen(64, 40, &backend)) fail("no screen");

    // BMP: encodeBmp of small patterned images, a 24-bit file with padded
    // rows and a top-down file. The last byte picks the target's size.
    for (int32_t w : {1, 3, 5}) {
        Image* img = createImage(w, w == 1 ? 1 : w - 1, 0);
        for (int32_t y = 0; y < img->height; ++y)
            for (int32_t x = 0; x < img->width; ++x)
                *pixelAddress(img, x, y) = 0x01000000u * static_cast<uint32_t>(x * 40 + y * 7) + 0x102030u * (x + 1);
        std::string bytes = fromBytes(encodeBmp(img));
        seed("fuzz_bmp", "encoded" + std::to_string(w), bytes + static_cast<char>(0x33));
        if (w == 3) {
            // Top-down: height negated, rows reversed.
            std::string down = bytes;
            const int32_t h = -img->height;
            for (int i = 0; i < 4; ++i) down[22 + i] = static_cast<char>((static_cast<uint32_t>(h) >> (8 * i)) & 255);
            const size_t row = static_cast<size_t>(img->width) * 4;
            for (int32_t y = 0; y < img->height; ++y)
                down.replace(54 + y * row, row, bytes.substr(54 + (img->height - 1 - y) * row, row));
            seed("fuzz_bmp", "topdown", down + static_cast<char>(0x22));
        }
        destroyImage(img);
    }
    {
        // 3 x 2 at 24 bits: 9 bytes a row padded to 12.
        std::string b(54 + 24, '\0');
        const uint32_t fields[][2] = {{2, 78}, {10, 54}, {14, 40}, {18, 3}, {22, 2}, {34, 24}};
        for (const auto& f : fields)
            for (int i = 0; i < 4; ++i) b[f[0] + i] = static_cast<char>((f[1] >> (8 * i)) & 255);
        b[0] = 'B';
        b[1] = 'M';
        b[26] = 1;
        b[28] = 24;
        for (size_t i = 54; i < b.size(); ++i) b[i] = static_cast<char>(i * 13);
        seed("fuzz_bmp", "rgb24", b + static_cast<char>(0x15));
    }

    // Faces and the fonts rendered from them in each style.
    const std::string face8 = bdfFace(8, kGlyphs8);
    const std::string face12 = bdfFace(12, kGlyphs12);
    struct Render {
        const std::string* face;
        int pointSize, first, last, style, space;
    };
    const Render renders[] = {
        {&face8, 8, 32, 124, 1, 1}, {&face8, 8, 65, 103, 2, 0}, {&face8, 8, 64, 67, 3, 3},
        {&face12, 12, 48, 49, 1, 2}, {&face12, 12, 47, 201, 3, 0},
    };
    int n = 0;
    for (const Render& r : renders) {
        ++n;
        RenderSettings s;
        s.pointSize = r.pointSize;
        s.dpi = 72;
        s.firstChar = r.first;
        s.lastChar = r.last;
        s.style = r.style;
        s.space = r.space;
        s.penColour = 0x00000000;
        s.backgroundColour = 0x00FFFFFF;
        BitmapFont font;
        initFont(font);
        render(*r.face, s, font);
        std::string descriptor, bmp;
        saved(font, descriptor, bmp);
        const std::string tag = std::to_string(n);

        // Rasteriser: the settings bytes as fuzz_rasteriser reads them.
        const int range = r.last - r.first;
        if (range <= 31) {
            std::string settings;
            settings += static_cast<char>(r.pointSize + 1);
            settings += static_cast<char>(71);  // dpi 72
            settings += static_cast<char>(r.first);
            settings += static_cast<char>(range + 8);
            settings += static_cast<char>(r.style);
            settings += static_cast<char>(r.space + 2);
            settings += static_cast<char>(0);
            settings += static_cast<char>(255);
            seed("fuzz_rasteriser", "bdf" + tag, settings + *r.face);
        }

        seed("fuzz_load_font", "saved" + tag, std::string("\x02\x03", 2) + u16(descriptor.size()) + descriptor + bmp);
        seed("fuzz_descriptor_reader", "saved" + tag, descriptor);
        if (bmp.size() < 65536) {
            // A folder left by killed saves: everything with a committed
            // marker, a marker cut short, temporaries without a marker.
            const std::string body = u16(descriptor.size()) + descriptor + u16(bmp.size()) + bmp;
            seed("fuzz_settle_pair", "committed" + tag, "\xFF" + body + std::string(1, '\0'));
            seed("fuzz_settle_pair", "other id" + tag, "\x5F" + body + "\x08" + "0012ABCD");
            seed("fuzz_settle_pair", "stale" + tag, "\x2F" + body + std::string(1, '\0'));
        }
        if (n == 1) {
            // Spaces after commas, LF line ends, a file cut after line 1.
            const std::string spaced = replaceAll(descriptor, ",", ", ");
            const std::string lf = replaceAll(descriptor, "\r\n", "\n");
            const std::string cut = descriptor.substr(0, descriptor.find("\r\n") + 2);
            for (const auto& [name, d] : {std::pair{"spaced", spaced}, {"lf", lf}, {"cut", cut}}) {
                seed("fuzz_load_font", name, std::string("\xFE\x01", 2) + u16(d.size()) + d + bmp);
                seed("fuzz_descriptor_reader", name, d);
            }
        }
        if (r.style == LibraryOptimized) {
            const std::string text = "AB g|01";
            seed("fuzz_library_font", "saved" + tag,
                 std::string("\x01\x02", 2) + static_cast<char>(text.size()) + text + u16(descriptor.size()) +
                     descriptor + bmp);
            std::string name = "S/S.bmp";
            Image* lib = loadLibraryFont(name);
            if (lib == nullptr) fail("loadLibraryFont refused a seed font");
            if (lib->width <= 96 && lib->height <= 32) {
                std::string in;
                in += static_cast<char>(lib->height - 1);
                in += static_cast<char>(n & 4);  // transparent or opaque, on an image
                in += u16(2) + u16(3);
                in += static_cast<char>(text.size()) + text;
                in += static_cast<char>(lib->width - 1);
                in += std::string(reinterpret_cast<const char*>(lib->pixels),
                                  static_cast<size_t>(lib->pitch) * lib->height);
                seed("fuzz_library_text", "saved" + tag, in);
            }
            destroyImage(lib);
        }
        destroyFont(font);
    }
    seed("fuzz_descriptor_reader", "reals", "1.5,2.5,-0.5,1e3, 2D2\t-7.25E-1\r3,,x12,12ab\n\n99999999999,-99999999999\r\n");

    // Text buffer: separator, text, then operation bytes.
    auto script = [](const std::string& sep, const std::string& text, const std::string& ops) {
        return static_cast<char>(sep.size()) + sep + u16(text.size()) + text + ops;
    };
    seed("fuzz_text_buffer", "lines", script("\r\n", "first\r\nsecond\tline\r\n\r\nlast", std::string("\x04\x00\x02\x00\x0b\x00\x00\x41\x11\x00\x13\x00", 12)));
    seed("fuzz_text_buffer", "bars", script("|", "a|b||\tc", std::string("\x07\x00\x03\x00\x05\x02\x01\x0f\x01\x03xyz\x10\x00\x02hi\x12\x00", 18)));
    seed("fuzz_text_buffer", "none", script("", "one\ttwo\nthree", std::string("\x0c\x00\x0c\x00\x04\x00\x09\x00\x11\x00", 10)));

    closeScreen();
    fs::current_path(root);
    fs::remove_all(work);
    return 0;
}
