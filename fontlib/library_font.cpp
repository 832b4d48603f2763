// Conversion of a saved style-1 font into the graphics layer's library-font
// image: header row 0, then the glyph sheet in rows 1 onward.
#include <new>
#include <string>
#include <utility>

#include "fontlib/bitmap_font.h"
#include "fontlib/descriptor_reader.h"
#include "fontlib/font_names.h"
#include "fontlib/font_pair.h"
#include "platform/bmp.h"
#include "platform/draw.h"

namespace {

// loadLibraryFont once the name test has passed; may run out of memory.
Image* loadLibraryPair(const std::string& p) {
    FolderHandle folder;
    std::string base, descriptor;
    const bool settled = openSavedFont(p, folder, base, descriptor);
    // Closed on every way out; the sheet file is read first thing below.
    struct Closer {
        FolderHandle& f;
        ~Closer() { closeFolder(f); }
    } closer{folder};
    if (!settled) return nullptr;

    DescriptorReader reader;
    openDescriptorBytes(reader, std::move(descriptor));
    const int32_t w = readDescriptorItem(reader);
    const int32_t h = readDescriptorItem(reader);
    const int32_t style = readDescriptorItem(reader);
    readDescriptorItem(reader);  // baseline: not part of a library font
    const int32_t first = readDescriptorItem(reader);
    const int32_t last = readDescriptorItem(reader);
    if (style != LibraryOptimized) return nullptr;
    if (first < 0 || first > 255 || last < 0 || last > 255) return nullptr;
    if (w < 1 || h < 1 || static_cast<int64_t>(w) * (static_cast<int64_t>(h) + 1) > kMaxSheetPixels)
        return nullptr;
    // Row 0 holds 4 x w bytes; a header that would run into the glyph rows
    // is refused rather than cut, since a shortened range would silently
    // lose characters.
    const int64_t count = last >= first ? static_cast<int64_t>(last) - first + 1 : 0;
    if (3 + count > 4 * static_cast<int64_t>(w)) return nullptr;

    std::string bmp;
    readFolderFile(folder, base + ".bmp", static_cast<size_t>(sheetFileLimit(w, h)), bmp);
    const auto* data = reinterpret_cast<const uint8_t*>(bmp.data());
    int32_t fileWidth = 0, fileHeight = 0;
    // A sheet of another font would give glyphs cut from the wrong places.
    if (bmpSize(data, bmp.size(), fileWidth, fileHeight) && (fileWidth != w || fileHeight != h))
        return nullptr;

    Image* font = createImage(w, h + 1);
    Image* sheet = createImage(w, h);
    if (font == nullptr || sheet == nullptr) {
        destroyImage(font);
        destroyImage(sheet);
        return nullptr;
    }
    // A missing or unreadable sheet file leaves the mask fill: glyphs that
    // draw nothing in transparent mode.
    loadBmpBytes(sheet, data, bmp.size());

    uint8_t* header = font->pixels;
    header[0] = 0;  // version
    header[1] = static_cast<uint8_t>(first);
    header[2] = static_cast<uint8_t>(last);
    for (int32_t c = first; c <= last; ++c) {
        readDescriptorItem(reader);  // code
        readDescriptorItem(reader);  // sheetX: glyphs follow the running sum of widths
        const int32_t advance = readDescriptorItem(reader);
        for (int i = 0; i < 4; ++i) readDescriptorItem(reader);  // width, height, offsets
        header[3 + (c - first)] = static_cast<uint8_t>(advance & 0xFF);
    }

    copyRectangle(sheet, 0, 0, w - 1, h - 1, font, 0, 1);
    destroyImage(sheet);
    return font;
}

}  // namespace

Image* loadLibraryFont(std::string& name) {
    if (!cutBmpExtension(name)) return nullptr;
    try {
        return loadLibraryPair(name);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
