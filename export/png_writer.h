// PNG files of page pictures: the smallest colour type that keeps every
// pixel (grey, grey and alpha, a palette with transparency, or RGBA), rows
// filtered strip by strip and strips of rows compressed in parallel. Whatever type is written, a reader
// decodes the file to exactly the RGBA picture it was given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A picture to write: width x height bytes that are indices into a table
// of 256 RGBA colours (a page's coverage through its palette), or, without
// a table, width x height x 4 bytes R, G, B, A. Rows top-down.
struct PngSource {
    const uint8_t* bytes = nullptr;
    int32_t width = 0, height = 0;
    const uint8_t (*colours)[4] = nullptr;  // 256 entries, or null for RGBA bytes
};

// Fast: a filter per strip chosen on a sample of its rows (the smallest
// sum), ISA-L's quickest level. Small: that, or where a strip is mostly
// runs of one byte its unfiltered rows by zlib's run-length coder,
// whichever is smaller: never larger than fast, about a seventh smaller on
// large glyphs, at up to about four times the encoding time.
enum class PngEffort : uint8_t { Fast, Small };

// A PNG file's bytes as pieces that follow one another: the compressed
// strips as they came, so that a large page is written without first being
// copied into one buffer.
struct PngFile {
    std::vector<std::string> pieces;
    size_t size() const;         // bytes of all pieces
    std::string joined() const;  // the whole file in one string
};

bool encodePngFile(const PngSource& source, int32_t workers, PngEffort effort, PngFile& png, std::string& error);
// The picture as a PNG file, compressed on up to `workers` threads (0: one
// per core; small pictures take one). The bytes depend on the picture and
// the effort only, never on the number of threads. False with error for an
// empty picture, a compressor failure or a picture too large for one chunk.

