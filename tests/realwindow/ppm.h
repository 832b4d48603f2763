// 8-bit binary PPM (P6) files: what ImageMagick's `import -depth 8 ppm:` writes
// for a window screenshot, and what the real-window tools write for frames.
#pragma once
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/image.h"

namespace ppm {

// Next header token, skipping whitespace and "#" comments; the single
// whitespace after the last token is consumed with it.
inline bool readToken(FILE* f, std::string& out) {
    out.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '#') {
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
        } else if (!std::isspace(c)) {
            break;
        }
    }
    while (c != EOF && !std::isspace(c)) {
        out.push_back(static_cast<char>(c));
        c = std::fgetc(f);
    }
    return !out.empty();
}

// RGB bytes of an 8-bit P6 file, or empty with a message.
inline std::vector<unsigned char> read(const char* path, int32_t& width, int32_t& height) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::printf("cannot open %s\n", path);
        return {};
    }
    std::string magic, w, h, maxval;
    std::vector<unsigned char> rgb;
    if (readToken(f, magic) && magic == "P6" && readToken(f, w) && readToken(f, h) &&
        readToken(f, maxval) && maxval == "255") {
        width = std::atoi(w.c_str());
        height = std::atoi(h.c_str());
        if (width > 0 && height > 0 && width <= 4096 && height <= 4096) {
            rgb.resize(static_cast<size_t>(width) * height * 3);
            if (std::fread(rgb.data(), 1, rgb.size(), f) != rgb.size()) rgb.clear();
        }
    }
    std::fclose(f);
    if (rgb.empty()) std::printf("%s is not a whole 8-bit P6 file\n", path);
    return rgb;
}

// The RGB bytes of an image, row by row (the alpha byte is not shown).
inline std::vector<unsigned char> rgbOf(const Image* image) {
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<size_t>(image->width) * image->height * 3);
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x) {
            const uint32_t p = *pixelAddress(image, x, y);
            rgb.push_back(static_cast<unsigned char>(p >> 16));
            rgb.push_back(static_cast<unsigned char>(p >> 8));
            rgb.push_back(static_cast<unsigned char>(p));
        }
    return rgb;
}

inline bool write(const std::string& path, int32_t width, int32_t height, const std::vector<unsigned char>& rgb) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace ppm
