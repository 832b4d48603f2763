// Saving and loading a font: the folder B holding B/B.bmp and B/B.descriptor.
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "fontlib/descriptor_reader.h"
#include "fontlib/font_names.h"
#include "fontlib/font_pair.h"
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

// saveFont with its cause always at hand.
bool savePair(BitmapFont& font, std::string& name, const Progress* progress, FileFailure& why) {
    if (font.sheet == nullptr) return false;
    if (!cutBmpExtension(name)) return false;
    const std::string& b = name;
    // B names both the folder and the files in it, so it must be a bare name:
    // "" would write "/.bmp" at the root, "../x" outside the folder, and a
    // NUL byte would cut the path short onto another file.
    if (b.empty() || b == "." || b == ".." || b.find('/') != std::string::npos ||
        b.find('\0') != std::string::npos)
        return false;
    try {
        FileFailure made;
        if (makeDirectory(b, &made)) {  // may exist already
            // The new folder's own name must reach the disk too.
            FolderHandle here;
            if (openFolder(here, ".", false, false)) syncFolder(here);
            closeFolder(here);
        }
        // A link at B would lead the save out of the folder it names.
        FolderHandle folder;
        if (!openFolder(folder, b, true, true, &why)) {
            // A folder missing because it could not be made: that is why.
            if (why.kind == FileFailure::Missing && made.kind != FileFailure::Unknown) why = made;
            return false;
        }
        const bool saved = settlePair(folder, b) &&
                           replacePair(folder, b, font.sheet, descriptorText(font), progress, why);
        closeFolder(folder);
        return saved;
    } catch (const std::bad_alloc&) {
        why = FileFailure{FileFailure::OutOfMemory, ""};
        return false;
    }
}

}  // namespace

bool saveFont(BitmapFont& font, std::string& name, const Progress* progress, FileFailure* why) {
    FileFailure cause;  // Unknown until a file call says otherwise
    const bool saved = savePair(font, name, progress, cause);
    if (!saved && why != nullptr) *why = cause;
    return saved;
}

namespace {

// loadFont once the name test has passed; may run out of memory.
bool loadPair(BitmapFont& font, const std::string& p) {
    FolderHandle folder;
    std::string base, descriptor;
    if (!openSavedFont(p, folder, base, descriptor)) {
        closeFolder(folder);
        return false;
    }
    DescriptorReader reader;
    openDescriptorBytes(reader, std::move(descriptor));
    font.sheetWidth = readDescriptorItem(reader);
    font.sheetHeight = readDescriptorItem(reader);
    font.style = readDescriptorItem(reader);
    font.baseline = readDescriptorItem(reader);
    font.firstChar = readDescriptorItem(reader);
    font.lastChar = readDescriptorItem(reader);
    if (font.firstChar < 0 || font.firstChar > 255 || font.lastChar < 0 || font.lastChar > 255) {
        closeFolder(folder);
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
    if (font.sheet == nullptr) {
        closeFolder(folder);
        return false;
    }
    std::string bmp;
    const bool read = readFolderFile(folder, base + ".bmp",
                                     static_cast<size_t>(sheetFileLimit(font.sheetWidth, font.sheetHeight)), bmp);
    closeFolder(folder);
    // Without its pixels the font still draws safely (coverage 0), but the
    // caller must learn that it is not the saved font.
    if (!read) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(bmp.data());
    int32_t w = 0, h = 0;
    if (bmpSize(data, bmp.size(), w, h) && (w != font.sheetWidth || h != font.sheetHeight)) {
        // A sheet of another font: its glyphs would be cut from the wrong places.
        resetFont(font);
        return false;
    }
    return loadBmpBytes(font.sheet, data, bmp.size());
}

}  // namespace

bool loadFont(BitmapFont& font, std::string& name) {
    if (!cutBmpExtension(name)) return false;
    resetFont(font);
    try {
        if (loadPair(font, name)) return true;
    } catch (const std::bad_alloc&) {
        resetFont(font);
    }
    return false;
}
