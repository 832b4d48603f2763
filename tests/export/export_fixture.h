// Shared by the exporter tests: a fresh folder per test, the fonts on this
// machine, the program, a reader of the text descriptor and PNG decoding.
#pragma once
#include <gtest/gtest.h>
#include <png.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "tests/support/fonts.h"
#include "tests/support/temp_folder.h"

constexpr const char* kSans = kDejaVuSans;
constexpr const char* kSerif = kDejaVuSerif;
constexpr const char* kCjk = kWqyZenHei;
inline const std::string kProgram = std::string(BFM_BINARY_DIR) + "/export/bitmapfont-export";

// The code points a..b.
inline std::vector<uint32_t> range(uint32_t a, uint32_t b) {
    std::vector<uint32_t> v;
    for (uint32_t c = a; c <= b; ++c) v.push_back(c);
    return v;
}

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.made()); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // A case of its own in the new folder sub: DejaVu Sans, 32..126, written
    // as sub/font.
    ExportOptions caseOptions(const std::string& sub) const {
        std::filesystem::create_directory(dir_ / sub);
        ExportOptions o;
        o.fonts = {kSans};
        o.chars = range(32, 126);
        o.output = path(sub) + "/font";
        return o;
    }
    // Names in the folder, sorted.
    std::vector<std::string> listing(const std::string& sub = "") const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / sub)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Each row's options run after --font DejaVu Sans --output out: exit 2,
    // the message's first line names the row's word, and the folder stays
    // empty.
    using UsageRows = std::vector<std::pair<std::vector<std::string>, std::string>>;
    void expectUsageErrors(const UsageRows& rows, const std::string& out) const;
    TempFolder folder_{"export"};
    const std::filesystem::path dir_ = folder_.path();
};

// Each font of the export opened in lib at the export's size, in order; a
// font that does not open fails the test.
inline std::vector<FT_Face> openExportFaces(FT_Library lib, const ExportOptions& o) {
    std::vector<FT_Face> faces;
    for (const std::string& f : o.fonts) {
        FT_Face face = nullptr;
        EXPECT_EQ(FT_New_Face(lib, f.c_str(), 0, &face), 0) << f;
        if (o.usePoints) {
            FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(o.points * 64), static_cast<FT_UInt>(o.dpi),
                             static_cast<FT_UInt>(o.dpi));
        } else {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.pixels));
        }
        faces.push_back(face);
    }
    return faces;
}


// Single-quotes a word for the shell.
inline std::string shellWord(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the program with args through bash (prefix: shell commands before
// it, such as a ulimit), stdout and stderr into files; returns the exit code.
struct RunResult {
    int code = -1;
    std::string out, err;
};
inline RunResult runProgram(const std::vector<std::string>& args, const std::string& workDir,
                            const std::string& prefix = "") {
    std::string cmd = prefix + " " + shellWord(kProgram);
    for (const std::string& a : args) cmd += " " + shellWord(a);
    const std::string outFile = workDir + "/.stdout", errFile = workDir + "/.stderr";
    const std::string full = "bash -c " + shellWord(cmd + " >" + shellWord(outFile) + " 2>" + shellWord(errFile));
    const int status = std::system(full.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readBytes(outFile);
    r.err = readBytes(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return r;
}

inline void InTempDir::expectUsageErrors(const UsageRows& rows, const std::string& out) const {
    for (const auto& [extra, named] : rows) {
        std::vector<std::string> args = {"--font", kSans, "--output", out};
        args.insert(args.end(), extra.begin(), extra.end());
        SCOPED_TRACE(extra[0] + (extra.size() > 1 ? " " + extra[1] : ""));
        const RunResult r = runProgram(args, dir_.string());
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.substr(0, r.err.find('\n')).find(named), std::string::npos) << r.err;
        EXPECT_EQ(listing(), std::vector<std::string>{});
    }
}

// The text descriptor as tags, each a map of key to raw value (quotes kept
// off strings).
struct Tag {
    std::string name;
    std::map<std::string, std::string> values;
    int num(const std::string& key) const {
        auto it = values.find(key);
        EXPECT_NE(it, values.end()) << name << " lacks " << key;
        return it == values.end() ? -99999 : std::stoi(it->second);
    }
};
inline std::vector<Tag> readTextDescriptor(const std::string& text) {
    std::vector<Tag> tags;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        Tag t;
        size_t i = line.find(' ');
        t.name = line.substr(0, i);
        while (i != std::string::npos && i < line.size()) {
            ++i;
            const size_t eq = line.find('=', i);
            if (eq == std::string::npos) break;
            const std::string key = line.substr(i, eq - i);
            std::string value;
            size_t end;
            if (eq + 1 < line.size() && line[eq + 1] == '"') {
                end = line.find('"', eq + 2);
                value = line.substr(eq + 2, end - eq - 2);
                end = end + 1;
            } else {
                end = line.find(' ', eq + 1);
                value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
            }
            t.values[key] = value;
            i = end;
        }
        tags.push_back(t);
    }
    return tags;
}

// A PNG decoded by libpng to 8-bit RGBA, whatever its colour type (grey
// spread to R, G and B, palettes and tRNS expanded, alpha 255 where the file
// has none), as readers that ask libpng for RGBA get it.
struct Rgba {
    int width = 0, height = 0;
    int colourType = -1;  // the file's own: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 0;
    std::vector<uint8_t> px;
    const uint8_t* at(int x, int y) const { return px.data() + (static_cast<size_t>(y) * width + x) * 4; }
};
inline bool decodePng(const std::string& bytes, Rgba& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    struct Source {
        const std::string* bytes;
        size_t at;
    } source{&bytes, 0};
    std::vector<png_bytep> rows;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t length) {
        auto* s = static_cast<Source*>(png_get_io_ptr(p));
        if (s->at + length > s->bytes->size()) png_error(p, "truncated");
        std::memcpy(data, s->bytes->data() + s->at, length);
        s->at += length;
    });
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    out.colourType = png_get_color_type(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    png_set_expand(png);  // palette to RGB, tRNS to alpha, low bit depths to 8
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(out.width) * 4) png_error(png, "not RGBA after expanding");
    out.px.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
    rows.resize(static_cast<size_t>(out.height));
    for (int y = 0; y < out.height; ++y) rows[static_cast<size_t>(y)] = out.px.data() + static_cast<size_t>(y) * out.width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
