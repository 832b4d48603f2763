// Writes the seed corpus of every fuzz target into <folder>/<target>/, all
// made here: small BMPs from encodeBmp, fonts rendered from tiny BDF faces
// written below and saved with saveFont, library fonts built from those,
// descriptor texts, text-buffer scripts, exporter settings and character
// lists, small fonts cut out of DejaVu Sans with GPOS and kern tables.
// Usage: fuzz_seed_maker <folder>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "raster/rasteriser.h"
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

// DejaVu Sans cut down to a few kerned characters, its GPOS kept or left
// out, with a made-up format 0 kern table over its glyphs or without one.
std::string kerningFont(bool withGpos, bool withKern) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (blob == nullptr) fail("DejaVu Sans not found");
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr) fail("no subset input");
    for (const uint32_t c : {32u, 44u, 45u, 46u, 65u, 76u, 84u, 86u, 111u, 121u, 0x410u, 0x413u, 0x414u, 0x41Bu, 0x423u})
        hb_set_add(hb_subset_input_unicode_set(input), c);
    hb_face_t* subset = hb_subset_or_fail(face, input);
    if (subset == nullptr) fail("subsetting DejaVu Sans failed");
    // The subset is a builder face; read it back as a font file to list its tables.
    hb_blob_t* cutBlob = hb_face_reference_blob(subset);
    hb_face_t* cut = hb_face_create(cutBlob, 0);
    const unsigned glyphs = hb_face_get_glyph_count(cut);

    std::string kern;
    auto put16 = [&](uint32_t v) {
        kern += static_cast<char>((v >> 8) & 255);
        kern += static_cast<char>(v & 255);
    };
    std::vector<uint32_t> pairs;
    for (uint32_t l = 1; l < glyphs; ++l)
        for (uint32_t r = 1; r < glyphs; ++r)
            if ((l * 7 + r * 3) % 4 == 0) pairs.push_back(l << 16 | r);
    put16(0);
    put16(1);
    put16(0);
    put16(14 + 6 * static_cast<uint32_t>(pairs.size()));
    put16(0x0001);  // format 0, horizontal
    put16(static_cast<uint32_t>(pairs.size()));
    for (int i = 0; i < 3; ++i) put16(0);  // search fields, unused by readers that bisect
    for (uint32_t p : pairs) {
        put16(p >> 16);
        put16(p & 0xFFFF);
        put16(static_cast<uint16_t>(-static_cast<int32_t>(20 + ((p >> 16) * 37 + (p & 0xFFFF) * 11) % 180)));
    }

    hb_face_t* builder = hb_face_builder_create();
    hb_tag_t tags[64];
    unsigned count = 64;
    hb_face_get_table_tags(cut, 0, &count, tags);
    for (unsigned i = 0; i < count; ++i) {
        if (tags[i] == HB_TAG('G', 'P', 'O', 'S') && !withGpos) continue;
        hb_blob_t* table = hb_face_reference_table(cut, tags[i]);
        hb_face_builder_add_table(builder, tags[i], table);
        hb_blob_destroy(table);
    }
    if (withKern) {
        hb_blob_t* table = hb_blob_create(kern.data(), static_cast<unsigned>(kern.size()), HB_MEMORY_MODE_DUPLICATE,
                                          nullptr, nullptr);
        hb_face_builder_add_table(builder, HB_TAG('k', 'e', 'r', 'n'), table);
        hb_blob_destroy(table);
    }
    hb_blob_t* out = hb_face_reference_blob(builder);
    unsigned length = 0;
    const char* bytes = hb_blob_get_data(out, &length);
    std::string font(bytes != nullptr ? bytes : "", length);
    hb_blob_destroy(out);
    hb_face_destroy(builder);
    hb_face_destroy(cut);
    hb_blob_destroy(cutBlob);
    hb_face_destroy(subset);
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    if (font.empty()) fail("no kerning seed font");
    return font;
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
    seed("fuzz_settings", "whole",
         "window.height=18.5\nwindow.dpi=120\nwindow.style=2\nwindow.pen=FF00AA\nfolder.open=/usr/share/fonts\n"
         "export.chars=32-126,0x104-0x17F\nexport.format=xml\nexport.kerning=off\nexport.padding=1,2,3,4\n"
         "export.outline=2:FF0000\nexport.sample=Hi \\n there\n");
    seed("fuzz_settings", "damaged", std::string("window.dpi=lots\nexport.size=99999\n\x00\xFF=1\nwindow.to\r\n# note\n", 57));
    seed("fuzz_names", "utf8", "Schrift-\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC.bmp");
    seed("fuzz_names", "latin1", "caf\xE9 \xC4rger\x80\xFF");
    seed("fuzz_names", "broken", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE2\x82");
    seed("fuzz_text_buffer", "lines", script("\r\n", "first\r\nsecond\tline\r\n\r\nlast", std::string("\x04\x00\x02\x00\x0b\x00\x00\x41\x11\x00\x13\x00", 12)));
    seed("fuzz_text_buffer", "bars", script("|", "a|b||\tc", std::string("\x07\x00\x03\x00\x05\x02\x01\x0f\x01\x03xyz\x10\x00\x02hi\x12\x00", 18)));
    seed("fuzz_text_buffer", "none", script("", "one\ttwo\nthree", std::string("\x0c\x00\x0c\x00\x04\x00\x09\x00\x11\x00", 10)));

    // Exporter: settings bytes (pixel size, first code, count, padding,
    // spacing, page side and looks) before each face; character lists and files.
    for (const auto& [name, face] : {std::pair{"bdf8", &face8}, {"bdf12", &face12}}) {
        seed("fuzz_export_font", name + std::string("auto"), std::string("\x08\x20\x00\x2F\x01\x01\x00", 7) + *face);
        seed("fuzz_export_font", name + std::string("paged"), std::string("\x0C\x41\x00\x04\x00\x02\x10", 7) + *face);
        seed("fuzz_export_font", name + std::string("mono"), std::string("\x08\x20\x00\x2F\x05\x01\x00", 7) + *face);
        seed("fuzz_export_font", name + std::string("sdf"), std::string("\x0C\x41\x00\x08\x1D\x01\x00", 7) + *face);
        seed("fuzz_export_font", name + std::string("msdf"), std::string("\x0C\x41\x00\x08\x71\x01\x00", 7) + *face);
        seed("fuzz_export_font", name + std::string("looks"), std::string("\x0C\x41\x00\x08\x01\x02\x80", 7) + *face);
    }
    // Distance fields: settings, corner angle, contour count, then per
    // contour its point count, points (x, y as 16-bit 26.6, tag) and end.
    auto point = [](int x, int y, char tag) {
        std::string p;
        for (int v : {x, y}) p += std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        return p + tag;
    };
    {
        std::string square = std::string("\x01\x3D\x02", 3) + "\x04" + point(0, 0, 1) + point(640, 0, 1) +
                             point(640, 640, 1) + point(0, 640, 1) + std::string(1, '\0');
        square += "\x04" + point(320, 320, 1) + point(960, 320, 1) + point(960, 960, 1) + point(320, 960, 1) +
                  std::string(1, '\0');
        seed("fuzz_distance_field", "overlap", square);
        const std::string curves = std::string("\x06\x3D\x01", 3) + "\x05" + point(0, 0, 1) + point(512, 512, 0) +
                                   point(1024, 0, 1) + point(700, -300, 2) + point(300, -300, 2) + std::string(1, '\0');
        seed("fuzz_distance_field", "curves", curves);
    }
    {
        // An export's folder: entries (kind, name's index, bytes), then the
        // marker's lines. Kinds: 0 file, 1 link to a file outside, 2 link to
        // a folder outside, 3 dangling link, 4 folder, 5 pipe. Names: 0
        // f.fnt, 1 f_0.png, 3 f_7.png, 4 the lock, 5..7 temporaries 0..2
        // of one token, 8 its marker.
        const auto entry = [](int kind, int name, const std::string& bytes) {
            return std::string{static_cast<char>(kind), static_cast<char>(name)} + u16(bytes.size()) + bytes;
        };
        const std::string earlier = "page id=0 file=\"f_1.png\"\npage id=1 file=\"f_7.png\"\n";
        seed("fuzz_settle_export", "earlier",
             "\x03" + entry(0, 0, earlier) + entry(0, 2, "p1") + entry(0, 3, "p7") + std::string(1, '\0'));
        // Killed after the first file moved: the new page in place, the old
        // one beside it, the new descriptor waiting.
        seed("fuzz_settle_export", "half moved",
             "\x04" + entry(0, 1, "new page") + entry(0, 5, "old page") + entry(0, 6, "new descriptor") +
                 entry(0, 0, earlier) + "\x81\x11\x00\x01");
        seed("fuzz_settle_export", "planted",
             "\x05" + entry(1, 0, "") + entry(4, 1, "") + entry(2, 4, "") + entry(5, 8, "") + entry(3, 5, "") +
                 std::string(1, '\0'));
        seed("fuzz_settle_export", "hostile marker",
             "\x02" + entry(0, 5, "new descriptor") + entry(1, 3, "") + "\x80\x00\x06\x08user.txt");
    }
    seed("fuzz_export_chars", "list", "\x01" "32-126,0x4E00-0x4E0F,169,0x10FFFF-0x10FFFE");
    seed("fuzz_export_chars", "text", "\x00" "Az\r\n\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80\n");
    seed("fuzz_export_chars", "badtext", "\x00" "ok\xE4\xB8");
    // Kerning: the size byte (127 is 32 px), the workers byte, the font.
    const std::string kerningPrefix("\x7F\x00", 2);
    seed("fuzz_kerning", "gpos", kerningPrefix + kerningFont(true, false));
    seed("fuzz_kerning", "kern", kerningPrefix + kerningFont(false, true));
    seed("fuzz_kerning", "both", std::string("\x2F\x01", 2) + kerningFont(true, true));
    // Face choice: face, instance, axes (tag, value) before the font.
    seed("fuzz_face_choice", "plain", std::string("\x00\x00\x00", 3) + kerningFont(false, false));
    std::string variable;
    if (readWholeFile("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf", variable)) {
        seed("fuzz_face_choice", "axes", std::string("\x00\x01\x02\x00\x40\x0B\x02\x10\xFF", 9) + variable);
    }

    closeScreen();
    fs::current_path(root);
    fs::remove_all(work);
    return 0;
}
