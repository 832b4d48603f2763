// bitmapfont-export --format folder: the maker's render and save, headless.
#include "export/folder_format.h"

#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontlib/bitmap_font.h"
#include "raster/rasteriser.h"
#include "platform/files.h"

namespace {

// FreeType's library and face for one run.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

// The words for a failed file call, "write failed" when no cause is known.
std::string systemWords(const FileFailure& why) {
    return why.kind == FileFailure::Unknown ? "write failed" : failureText(why);
}

}  // namespace

ExportResult runFolderExport(const ExportOptions& options, const FolderOptions& folder) {
    ExportResult result;
    std::string& error = result.error;
    const std::string& fontPath = options.fonts.empty() ? std::string() : options.fonts.front();
    const size_t slash = options.output.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : options.output.substr(0, slash));
    const std::string name = slash == std::string::npos ? options.output : options.output.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        error = options.output + ": give DIR/NAME with a name";
        return result;
    }

    Face f;
    if (FT_Init_FreeType(&f.library) != 0) {
        error = "FreeType could not start";
        return result;
    }
    if (!fileReadable(fontPath) || FT_New_Face(f.library, fontPath.c_str(), 0, &f.face) != 0) {
        f.face = nullptr;
        error = fontPath + ": " + (fileReadable(fontPath) ? "not a font FreeType can open" : "cannot be read");
        return result;
    }

    RenderSettings s;
    s.pointSize = static_cast<int32_t>(std::nearbyint(options.points));
    s.dpi = options.dpi;
    s.firstChar = folder.firstChar;
    s.lastChar = folder.lastChar;
    s.style = folder.style;
    s.space = folder.space;
    s.penColour = folder.pen;
    s.backgroundColour = folder.background;
    BitmapFont font;
    initFont(font);
    const bool sizeTaken = renderBitmapFont(f.face, s, font);
    const std::string range = std::to_string(s.firstChar) + "-" + std::to_string(s.lastChar);
    if (!sizeTaken || font.sheet == nullptr) {
        if (!sizeTaken) error = fontPath + ": size refused by FreeType";
        else if (font.sheetWidth == 0 || font.sheetHeight == 0) error = fontPath + ": no glyphs in " + range;
        else error = fontPath + ": sheet too large for " + range;
        destroyFont(font);
        return result;
    }

    // saveFont writes into the current directory, as the maker's save does
    // once its dialog has changed there.
    const std::string back = currentDirectory();
    FileFailure why;
    if (!changeDirectory(dir, &why)) {
        error = dir + ": " + systemWords(why);
        destroyFont(font);
        return result;
    }
    bool existed = true;
    FolderHandle here;
    if (openFolder(here, ".", false, false)) existed = folderEntry(here, name).exists;
    closeFolder(here);
    std::string bmpName = name + ".bmp";  // saveFont cuts ".bmp" from it
    const bool saved = saveFont(font, bmpName, nullptr, &why);
    // A folder this run made and could not fill goes, and only while empty.
    if (!saved && !existed) removeEmptyDirectory(name);
    changeDirectory(back);
    destroyFont(font);
    if (!saved) {
        error = options.output + ": " + systemWords(why);
        return result;
    }
    result.ok = true;
    result.files = {options.output + "/" + name + ".bmp", options.output + "/" + name + ".descriptor"};
    return result;
}
