// TextBuffer: setText / getText on arbitrary text and separators, then a
// random sequence of editing operations with the buffer's invariants checked
// after each one.
#include <string>

#include "gadgets/text_buffer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Tabs to stops every two columns: the character after a tab at 1-based
// position p lands on the next odd position after p.
std::string expandTabs(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // Counts from the output so far, so spaces from earlier tabs shift later ones, and the
        // count runs on across separators. In "a\tb" the tab has p = 2 and becomes one space,
        // putting b at 3; a tab at p = 1 becomes two.
        const size_t p = out.size() + 1;
        out.append(p % 2 == 1 ? 2 : 1, ' ');
    }
    return out;
}

// Needs a live buffer with at least one line, so it can't be called after freeTextBuffer.
void checkInvariants(const TextBuffer& tb) {
    FUZZ_CHECK(tb.headLine != nullptr && tb.tailLine != nullptr && tb.currentLine != nullptr);
    FUZZ_CHECK(tb.headLine->prev == nullptr && tb.tailLine->next == nullptr);
    int32_t n = 1;
    bool currentSeen = false;
    const TextLine* prev = nullptr;
    for (const TextLine* line = tb.headLine; line != nullptr; line = line->next, ++n) {
        FUZZ_CHECK(line->lineNumber == n && line->prev == prev);
        // longestLine is only held to be an upper bound; it may stay larger than the longest line
        // present.
        FUZZ_CHECK(static_cast<int64_t>(line->text.size()) <= tb.longestLine);
        currentSeen |= line == tb.currentLine;
        prev = line;
    }
    // n ends one past the last line's number, hence n - 1. Ending on tailLine proves the forward
    // links reach it.
    FUZZ_CHECK(prev == tb.tailLine && lineCount(&tb) == n - 1 && currentSeen);
    // The column is 1-based and may stand just after the last character, so an empty line allows
    // only column 1.
    FUZZ_CHECK(tb.cursorColumn >= 1 &&
               tb.cursorColumn <= static_cast<int64_t>(tb.currentLine->text.size()) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzBytes in(data, size);
    const std::string separator = in.take(in.u8() % 4);
    std::string text = in.take(in.u16() % 2048);
    // setText expands tabs in the string it is given, so the untouched input is kept for the
    // comparison.
    const std::string original = text;

    TextBuffer tb;
    initTextBuffer(&tb);
    checkInvariants(tb);
    setText(&tb, text, separator);
    checkInvariants(tb);
    FUZZ_CHECK(text == expandTabs(original));
    FUZZ_CHECK(getText(&tb, separator) == text);
    FUZZ_CHECK(cursorLineNumber(&tb) == 1 && cursorColumn(&tb) == 1);

    while (!in.empty()) {
        const uint8_t op = in.u8();
        // Signed, -128 to 127, so line and column arguments also fall below 1 and past the end.
        const int32_t a = static_cast<int8_t>(in.u8());
        const int32_t lines = lineCount(&tb);
        switch (op % 20) {
            case 0: insertAtCursor(&tb, std::string(1, static_cast<char>(a))); break;
            // The cast back to unsigned keeps the length at 0 to 3 for negative a: -1 gives 255 %
            // 4 = 3.
            case 1: insertAtCursor(&tb, in.take(static_cast<uint8_t>(a) % 4)); break;
            case 2: backspace(&tb); break;
            case 3: deleteAtCursor(&tb); break;
            case 4: splitLineAtCursor(&tb); break;
            case 5: setCursor(&tb, a, static_cast<int8_t>(in.u8())); break;
            case 6: cursorToTextStart(&tb); break;
            case 7: cursorToTextEnd(&tb); break;
            case 8: cursorToLastLine(&tb); break;
            case 9: cursorUp(&tb); break;
            case 10: cursorDown(&tb); break;
            case 11: cursorLeft(&tb); break;
            case 12: cursorRight(&tb); break;
            case 13: cursorToLineStart(&tb); break;
            case 14: cursorToLineEnd(&tb); break;
            case 15: setLine(&tb, a, in.take(in.u8() % 8)); break;
            case 16: appendLine(&tb, in.take(in.u8() % 8)); break;
            case 17: {
                // Joins and splits must not lose or invent characters.
                const std::string before = getText(&tb, "");
                const int32_t line = cursorLineNumber(&tb);
                const bool atStart = cursorColumn(&tb) == 1 && line == 1;
                backspace(&tb);
                const std::string after = getText(&tb, "");
                // Joining with "" leaves line breaks out of the sizes. With lines "ab" and "c" and
                // the cursor at the start of "c", backspace drops the line count and both sizes
                // are 3; within a line the count stays and one character goes.
                FUZZ_CHECK(after.size() + (atStart ? 0 : (lineCount(&tb) == lines ? 1 : 0)) ==
                           before.size());
                break;
            }
            case 18: clearText(&tb); break;
            case 19: {
                // An empty separator would run the lines together, so a newline stands in for it.
                std::string again = getText(&tb, separator.empty() ? "\n" : separator);
                const std::string copy = again;
                setText(&tb, again, separator.empty() ? "\n" : separator);
                // Edits can insert raw tabs, which setText would expand, so the text is compared
                // only when it has none.
                if (copy.find('\t') == std::string::npos)
                    FUZZ_CHECK(getText(&tb, separator.empty() ? "\n" : separator) == copy);
                break;
            }
        }
        checkInvariants(tb);
        (void)getLine(&tb, a);
        (void)findLine(&tb, a);
    }
    freeTextBuffer(&tb);
    FUZZ_CHECK(tb.headLine == nullptr && lineCount(&tb) == 0);
    return 0;
}
