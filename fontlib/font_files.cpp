// Saving and loading a font: the folder B holding B/B.bmp and B/B.descriptor.
#include <string>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "fontlib/descriptor_reader.h"
#include "fontlib/font_names.h"
#include "platform/bmp.h"
#include "platform/files.h"

namespace {

void appendLine(std::string& out, const int32_t* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += std::to_string(values[i]);  // the same digits as "%d"
    }
    out += "\r\n";
}

std::string descriptorText(const BitmapFont& font) {
    std::string out;
    const int32_t header[6] = {font.sheetWidth, font.sheetHeight, font.style,
                               font.baseline,   font.firstChar,   font.lastChar};
    appendLine(out, header, 6);
    for (int32_t c = font.firstChar; c <= font.lastChar; ++c) {
        if (c < 0 || c > 255) continue;  // only 256 metric slots exist
        const GlyphMetrics& m = font.glyphs[c];
        const int32_t line[7] = {c, m.sheetX, m.advance, m.width, m.height, m.offsetX, m.offsetY};
        appendLine(out, line, 7);
    }
    return out;
}

bool writeTemp(const std::string& temp, const std::string& bytes) {
    if (writeWholeFile(temp, bytes)) return true;
    removeFile(temp);
    return false;
}

}  // namespace

bool saveFont(BitmapFont& font, std::string& name, const Progress* /*progress: not reported yet*/) {
    if (font.sheet == nullptr) return false;
    if (!cutBmpExtension(name)) return false;
    const std::string& b = name;
    // B names both the folder and the files in it, so it must be a bare name:
    // "" would write "/.bmp" at the root, "../x" outside the folder, and a
    // NUL byte would cut the path short onto another file.
    if (b.empty() || b == "." || b == ".." || b.find('/') != std::string::npos ||
        b.find('\0') != std::string::npos)
        return false;
    makeDirectory(b);  // may exist already

    const std::string bmpPath = b + "/" + b + ".bmp";
    const std::string descriptorPath = b + "/" + b + ".descriptor";
    const std::string bmpTemp = bmpPath + kSaveTempSuffix;
    const std::string descriptorTemp = descriptorPath + kSaveTempSuffix;

    std::vector<uint8_t> bmp = encodeBmp(font.sheet);
    if (bmp.empty()) return false;
    // Both files are written in full before either replaces its old copy.
    if (!writeTemp(bmpTemp, std::string(bmp.begin(), bmp.end()))) return false;
    if (!writeTemp(descriptorTemp, descriptorText(font))) {
        removeFile(bmpTemp);
        return false;
    }
    if (!renameFile(bmpTemp, bmpPath)) {
        removeFile(bmpTemp);
        removeFile(descriptorTemp);
        return false;
    }
    if (!renameFile(descriptorTemp, descriptorPath)) {
        removeFile(descriptorTemp);
        return false;
    }
    return true;
}

bool loadFont(BitmapFont& font, std::string& name) {
    if (!cutBmpExtension(name)) return false;
    const std::string& p = name;
    resetFont(font);

    DescriptorReader reader;
    openDescriptorFile(reader, p + ".descriptor");
    font.sheetWidth = readDescriptorItem(reader);
    font.sheetHeight = readDescriptorItem(reader);
    font.style = readDescriptorItem(reader);
    font.baseline = readDescriptorItem(reader);
    font.firstChar = readDescriptorItem(reader);
    font.lastChar = readDescriptorItem(reader);
    if (font.firstChar < 0 || font.firstChar > 255 || font.lastChar < 0 || font.lastChar > 255) {
        resetFont(font);
        return false;
    }
    for (int32_t c = font.firstChar; c <= font.lastChar; ++c) {
        readDescriptorItem(reader);  // the code; values are taken by position
        GlyphMetrics& m = font.glyphs[c];
        m.sheetX = readDescriptorItem(reader);
        m.advance = readDescriptorItem(reader);
        m.width = readDescriptorItem(reader);
        m.height = readDescriptorItem(reader);
        m.offsetX = readDescriptorItem(reader);
        m.offsetY = readDescriptorItem(reader);
    }

    // A size below 1 or past the limit leaves no sheet: imageInfo then
    // reports -1 geometry and a null address.
    createSheet(font, font.sheetWidth, font.sheetHeight, 0);
    int64_t size = 0;
    imageInfo(font.sheet, font.sheetWidth, font.sheetHeight, font.bytesPerPixel, font.sheetPitch,
              font.sheetPixels, size);
    if (font.sheet == nullptr) return false;
    // Without its pixels the font still draws safely (coverage 0), but the
    // caller must learn that it is not the saved font.
    return loadBmp(font.sheet, p + ".bmp");
}
