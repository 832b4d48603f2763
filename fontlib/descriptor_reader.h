// Reads the numbers of a font descriptor one item at a time. Kept apart from
// the font operations so it can be fuzzed on its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Largest descriptor read: the header's 6 values and 256 lines of 7, each
// value at most 11 characters ("-2147483648") followed by at most 2 bytes of
// separator (", " or CR LF). Every descriptor saveFont writes fits.
constexpr size_t kMaxDescriptorBytes = (6 + 256 * 7) * (11 + 2);

struct DescriptorReader {
    std::string bytes;  // the whole file
    size_t pos = 0;     // next byte to read
};

void openDescriptorBytes(DescriptorReader& reader, std::string bytes);
// Starts reading bytes from the beginning.

bool openDescriptorFile(DescriptorReader& reader, const std::string& path);
// Starts reading the file at path. A file that cannot be read, or that is
// longer than kMaxDescriptorBytes, reads as empty, so every item of it reads 0. Answers whether the file was read.

int32_t readDescriptorItem(DescriptorReader& reader);
// Next item as a 32-bit integer.
// - Spaces, tabs and line ends (LF, CR LF, lone CR) before an item are
//   skipped, so blank lines hold no items.
// - An item ends at a comma, a line end, a space or a tab; spaces and tabs
//   after it are skipped, then one comma or one line end is taken as its
//   separator. "1, 2", "1 2", "1,2" and "1\n2" all read 1 then 2.
// - An item with ".", "e" or "d" in any case is a real number ("d" is an
//   exponent letter like "e"), rounded to nearest, halves to even.
// - Only the item's leading number counts: "12ab" reads 12, an item without
//   one ("abc", or an empty item as in ",,") reads 0.
// - Values past the 32-bit range saturate at INT32_MIN / INT32_MAX.
// - Past the end every item reads 0.
