// The set of characters to export: a list on the command line and the
// characters of a UTF-8 text file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

bool parseCharList(const std::string& list, std::vector<uint32_t>& out, std::string& error);
// Parses "32-126,0x4E00-0x4E0F,169": comma-separated code points, decimal or
// hex with 0x, and ranges A-B (a reversed range is swapped). Appends the
// code points to out, in the order given. False with error naming the item
// for an empty or malformed item or a code point past 0x10FFFF.

bool decodeUtf8Chars(const std::string& text, std::vector<uint32_t>& out, std::string& error,
                     size_t firstByte = 0);
// Decodes UTF-8 text and appends every character but line ends (LF, CR) to
// out. False with error "invalid UTF-8 at byte N" (N from 0) for a bad lead
// byte, a truncated or overlong sequence, a surrogate or a value past
// 0x10FFFF; out is then left as it was. N counts from firstByte, for text
// that is a piece of a longer one.

void sortUnique(std::vector<uint32_t>& codes);
// Sorts and removes repeats.
