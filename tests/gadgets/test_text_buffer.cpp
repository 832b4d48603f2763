// The text buffer: editing, cursor movement, whole-text splitting with tab
// expansion, the longest-line mark, files and the debugging view.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gadgets/text_buffer.h"
#include "platform/backend_script.h"
#include "platform/draw.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// Links, numbering and cursor range hold after every operation.
void expectInvariants(const TextBuffer& tb) {
    // ASSERT_NE returns from this helper alone, so the calling test goes on after such a failure.
    // It has to come before the checks that read through headLine and currentLine.
    ASSERT_NE(tb.headLine, nullptr);
    ASSERT_NE(tb.currentLine, nullptr);
    EXPECT_EQ(tb.headLine->prev, nullptr);
    EXPECT_EQ(tb.tailLine->next, nullptr);
    int32_t n = 0;
    bool cursorFound = false;
    const TextLine* prev = nullptr;
    // Walking forward while comparing prev with the node just left tests both link directions in
    // one pass. Ending on tailLine then shows that the forward chain reaches the recorded tail.
    for (const TextLine* line = tb.headLine; line != nullptr; line = line->next) {
        ++n;
        EXPECT_EQ(line->lineNumber, n);
        EXPECT_EQ(line->prev, prev);
        // The cursor line is matched by address, so a currentLine still pointing at a node that a
        // join unlinked fails here even if its text looks right.
        if (line == tb.currentLine) cursorFound = true;
        prev = line;
    }
    EXPECT_EQ(prev, tb.tailLine);
    EXPECT_EQ(lineCount(&tb), n);
    EXPECT_TRUE(cursorFound);
    EXPECT_GE(tb.cursorColumn, 1);
    // Columns count from 1, and size + 1 is the place behind the last character: "ab" allows 1 to
    // 3, an empty line just 1.
    EXPECT_LE(tb.cursorColumn, static_cast<int32_t>(tb.currentLine->text.size()) + 1);
}

// Ties init and free to a scope, so a table loop gets a new buffer per case and the lines are
// released even when an ASSERT leaves the test early.
struct Buffer {
    TextBuffer tb;
    Buffer() { initTextBuffer(&tb); }
    ~Buffer() { freeTextBuffer(&tb); }
};

TEST(TextBuffer, NewAndClearedBuffersHoldOneEmptyLine) {
    Buffer b;
    expectInvariants(b.tb);
    EXPECT_EQ(lineCount(&b.tb), 1);
    EXPECT_EQ(getLine(&b.tb, 1), "");
    EXPECT_EQ(cursorColumn(&b.tb), 1);
    EXPECT_EQ(longestLineLength(&b.tb), 0);
    setText(&b.tb, "abc|de", "|");
    clearText(&b.tb);
    expectInvariants(b.tb);
    EXPECT_EQ(getText(&b.tb, "|"), "");
    EXPECT_EQ(longestLineLength(&b.tb), 0);
    // Freed by hand to look at the state in between. Column 0 and a null head tell a freed buffer
    // from an empty one, which has one line and column 1.
    freeTextBuffer(&b.tb);
    EXPECT_EQ(b.tb.headLine, nullptr);
    EXPECT_EQ(b.tb.currentLine, nullptr);
    EXPECT_EQ(b.tb.cursorColumn, 0);
    EXPECT_EQ(lineCount(&b.tb), 0);
    // A freed buffer holds no lines: edits and moves do nothing.
    insertAtCursor(&b.tb, "x");
    backspace(&b.tb);
    cursorRight(&b.tb);
    splitLineAtCursor(&b.tb);
    EXPECT_EQ(b.tb.headLine, nullptr);
    // The same struct must be usable again after a free. This also gives the destructor of b an
    // initialised buffer to release.
    initTextBuffer(&b.tb);
    expectInvariants(b.tb);
}

// Each case: start from text (lines split at "|") with the cursor at
// (line, column), apply one operation, compare the text and the cursor.
TEST(TextBuffer, EditingAndCursorMovementTable) {
    // op is a std::function so that plain functions such as backspace and lambdas that supply
    // extra arguments fit in one table.
    struct Case {
        const char* what;
        const char* text;
        int32_t line, column;
        std::function<void(TextBuffer*)> op;
        const char* expected;
        int32_t expectedLine, expectedColumn;
    } cases[] = {
        {"backspace joins onto the previous line", "ab|cd", 2, 1, backspace, "abcd", 1, 3},
        {"backspace joins a middle line", "ab|cd|ef", 2, 1, backspace, "abcd|ef", 1, 3},
        {"backspace at column 1 of line 1", "ab|cd", 1, 1, backspace, "ab|cd", 1, 1},
        {"backspace removes the previous character", "abc", 1, 3, backspace, "ac", 1, 2},
        {"delete at the end of the last line", "ab|cd", 2, 3, deleteAtCursor, "ab|cd", 2, 3},
        {"delete at a line end joins the next line", "ab|cd|ef", 1, 3, deleteAtCursor,
         "abcd|ef", 1, 3},
        {"delete removes the character under the cursor", "abc", 1, 2, deleteAtCursor, "ac", 1,
         2},
        {"split at column 1 moves the whole line", "xyz", 1, 1, splitLineAtCursor, "|xyz", 2, 1},
        {"split at the end adds an empty line", "xyz", 1, 4, splitLineAtCursor, "xyz|", 2, 1},
        {"split in the middle", "xyz|q", 1, 2, splitLineAtCursor, "x|yz|q", 2, 1},
        {"split the last line", "a|xyz", 2, 3, splitLineAtCursor, "a|xy|z", 3, 1},
        {"insert before the cursor", "ab", 1, 2, [](TextBuffer* t) { insertAtCursor(t, "X"); },
         "aXb", 1, 3},
        {"insert several bytes moves by one", "ab", 1, 2,
         [](TextBuffer* t) { insertAtCursor(t, "XY"); }, "aXYb", 1, 3},
        {"insert at the line end", "ab", 1, 3, [](TextBuffer* t) { insertAtCursor(t, "c"); },
         "abc", 1, 4},
        {"insert nothing at the end stays in the line", "ab", 1, 3,
         [](TextBuffer* t) { insertAtCursor(t, ""); }, "ab", 1, 3},
        {"right at a line end wraps", "ab|cd", 1, 3, cursorRight, "ab|cd", 2, 1},
        {"right at the text end stays", "ab|cd", 2, 3, cursorRight, "ab|cd", 2, 3},
        {"right inside a line", "ab|cd", 1, 1, cursorRight, "ab|cd", 1, 2},
        {"left at column 1 wraps", "ab|cd", 2, 1, cursorLeft, "ab|cd", 1, 3},
        {"left at the text start stays", "ab|cd", 1, 1, cursorLeft, "ab|cd", 1, 1},
        {"down clamps the column", "abcd|x", 1, 5, cursorDown, "abcd|x", 2, 2},
        {"down on the last line", "abcd|x", 2, 2, cursorDown, "abcd|x", 2, 2},
        {"up clamps the column", "x|abcd", 2, 5, cursorUp, "x|abcd", 1, 2},
        {"up on the first line", "x|abcd", 1, 2, cursorUp, "x|abcd", 1, 2},
        {"text end", "ab|cde", 1, 1, cursorToTextEnd, "ab|cde", 2, 4},
        {"last line", "ab|cde", 1, 2, cursorToLastLine, "ab|cde", 2, 1},
        {"text start", "ab|cde", 2, 3, cursorToTextStart, "ab|cde", 1, 1},
        {"line end", "ab|cde", 2, 1, cursorToLineEnd, "ab|cde", 2, 4},
        {"line start", "ab|cde", 2, 3, cursorToLineStart, "ab|cde", 2, 1},
        {"setCursor column 0", "ab|cd", 1, 3, [](TextBuffer* t) { setCursor(t, 2, 0); },
         "ab|cd", 2, 1},
        {"setCursor negative column", "ab|cd", 1, 3, [](TextBuffer* t) { setCursor(t, 2, -7); },
         "ab|cd", 2, 1},
        {"setCursor clamps a large column", "ab|cd", 1, 1,
         [](TextBuffer* t) { setCursor(t, 2, 99); }, "ab|cd", 2, 3},
        {"setCursor to a missing line", "ab|cd", 1, 2, [](TextBuffer* t) { setCursor(t, 9, 1); },
         "ab|cd", 1, 2},
        {"setCursorLine", "ab|cd", 1, 1,
         [](TextBuffer* t) { setCursorLine(t, t->tailLine, 2); }, "ab|cd", 2, 2},
        {"setLine shorter pulls the cursor in", "abcd", 1, 5,
         [](TextBuffer* t) { setLine(t, 1, "a"); }, "a", 1, 2},
        {"setLine on a missing line", "ab", 1, 1, [](TextBuffer* t) { setLine(t, 3, "z"); }, "ab",
         1, 1},
        {"appendLine keeps the cursor", "ab", 1, 2, [](TextBuffer* t) { appendLine(t, "cd"); },
         "ab|cd", 1, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Buffer b;
        setText(&b.tb, k.text, "|");
        setCursor(&b.tb, k.line, k.column);
        // The start position is asserted first, so a wrong setCursor is not mistaken for a fault
        // in the operation. A failure here ends the whole test, including the cases still to come.
        ASSERT_EQ(cursorLineNumber(&b.tb), k.line);
        ASSERT_EQ(cursorColumn(&b.tb), k.column);
        k.op(&b.tb);
        // Joining with "|" makes empty lines visible: "|xyz" is an empty line followed by "xyz",
        // and "xyz|" is the reverse.
        EXPECT_EQ(getText(&b.tb, "|"), k.expected);
        EXPECT_EQ(cursorLineNumber(&b.tb), k.expectedLine);
        EXPECT_EQ(cursorColumn(&b.tb), k.expectedColumn);
        // Finds damage that the joined text hides. Splitting "xyz|q" at column 2, for example,
        // must also renumber the line "q" from 2 to 3.
        expectInvariants(b.tb);
    }
}

// Tab stops lie two columns apart, and a tab fills up to the next one. After "ab" it becomes two
// spaces (offset 2 to 4), after "a" or "abc" one space (1 to 2, 3 to 4).
TEST(TextBuffer, SetTextSplitsAndExpandsTabs) {
    struct Case {
        std::string text, separator;
        std::vector<std::string> lines;
    } cases[] = {
        {"a|b|", "|", {"a", "b", ""}},
        {"ab\tc", "|", {"ab  c"}},
        {"\tx", "|", {"  x"}},
        {"a\tx", "|", {"a x"}},
        {"abc\tx", "|", {"abc x"}},
        {"\t\t", "|", {"    "}},
        {"\t", "|", {"  "}},
        {"", "|", {""}},
        {"|", "|", {"", ""}},
        {"a||b", "|", {"a", "", "b"}},
        {"one\r\ntwo\r\n\r\nx", "\r\n", {"one", "two", "", "x"}},
        {"a\rb\nc", "\r\n", {"a\rb\nc"}},
        {"a||b", "||", {"a", "b"}},
        {"a|b", "", {"a|b"}},  // no separator to split at
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("text \"" + k.text + "\" separator \"" + k.separator + "\"");
        Buffer b;
        // setText writes the expanded text back into the string it is given, so the const table
        // entry is copied first.
        std::string s = k.text;
        setText(&b.tb, s, k.separator);
        expectInvariants(b.tb);
        // Has to stop the test on a mismatch: getLine gives "" for a line that does not exist,
        // which would pass for an expected empty line in the loop below.
        ASSERT_EQ(lineCount(&b.tb), static_cast<int32_t>(k.lines.size()));
        std::string joined;
        size_t longest = 0;
        for (size_t i = 0; i < k.lines.size(); ++i) {
            EXPECT_EQ(getLine(&b.tb, static_cast<int32_t>(i + 1)), k.lines[i]) << "line " << i + 1;
            // The separator goes between lines, not after the last one. The lines "a", "b" and ""
            // therefore join to "a|b|", which keeps the trailing separator.
            joined += (i ? k.separator : "") + k.lines[i];
            // Lengths are taken after tab expansion: "ab\tc" counts as 5, not 4.
            longest = std::max(longest, k.lines[i].size());
        }
        EXPECT_EQ(cursorLineNumber(&b.tb), 1);
        EXPECT_EQ(cursorColumn(&b.tb), 1);
        EXPECT_EQ(longestLineLength(&b.tb), static_cast<int32_t>(longest));
        // The caller's string is expanded too, and getText gives it back.
        EXPECT_EQ(s, joined);
        EXPECT_EQ(getText(&b.tb, k.separator), joined);
    }
    Buffer b;
    EXPECT_EQ(getLine(&b.tb, 0), "");
    EXPECT_EQ(getLine(&b.tb, 2), "");
    EXPECT_EQ(findLine(&b.tb, 2), nullptr);
    EXPECT_EQ(lineNumberOf(&b.tb, findLine(&b.tb, 1)), 1);
}

// The mark rises when an edit makes a longer line and stays when lines shrink. Of the calls used
// here, setText and clearText start it again.
TEST(TextBuffer, LongestLineIsAHighWaterMark) {
    Buffer b;
    TextBuffer* tb = &b.tb;
    setText(tb, "abcdef|x", "|");
    EXPECT_EQ(longestLineLength(tb), 6);
    // Column 7 is behind the "f". Two backspaces leave "abcd" with the cursor at its end, column
    // 5, which is where deleteAtCursor joins the next line instead of removing a character.
    setCursor(tb, 1, 7);
    backspace(tb);
    backspace(tb);
    deleteAtCursor(tb);  // joins "abcd" and "x"
    EXPECT_EQ(getText(tb, "|"), "abcdx");
    EXPECT_EQ(longestLineLength(tb), 6);
    setLine(tb, 1, "");
    EXPECT_EQ(longestLineLength(tb), 6);

    setText(tb, "abcd|efg", "|");  // restarts from 0
    EXPECT_EQ(longestLineLength(tb), 4);
    setCursor(tb, 2, 1);
    backspace(tb);  // join writes "abcdefg"
    EXPECT_EQ(longestLineLength(tb), 7);
    cursorToLineEnd(tb);
    insertAtCursor(tb, "h");
    EXPECT_EQ(longestLineLength(tb), 8);
    // The new line counts although the cursor is not on it.
    appendLine(tb, "0123456789");
    EXPECT_EQ(longestLineLength(tb), 10);
    setLineText(tb, tb->headLine, std::string(12, 'z'));
    EXPECT_EQ(longestLineLength(tb), 12);
    // A split makes no line longer, so the mark stays at 12.
    splitLineAtCursor(tb);
    EXPECT_EQ(longestLineLength(tb), 12);
    clearText(tb);
    EXPECT_EQ(longestLineLength(tb), 0);
}

struct TextFileTest : ::testing::Test {
    // ctest runs each test as its own process in one folder: one file per test.
    std::string path =
        std::string("text_buffer_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
        ".txt";
    // The framework also calls this when an ASSERT has ended the test body, so the file is removed
    // then too. Removing a file that is already gone does no harm.
    void TearDown() override { std::remove(path.c_str()); }
    // Binary mode keeps CR LF pairs from being translated on platforms that do so. A file that
    // can't be opened reads as an empty string.
    static std::string readBytes(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void writeBytes(const std::string& p, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the next call reads it. Opening it this way also empties an existing file.
        std::ofstream(p, std::ios::binary) << bytes;
    }
};

TEST_F(TextFileTest, SavedAndLoadedByteForByte) {
    static const char kRaw[] = "one\r\n\x00\xFF\xE4 two\r\n\r\nlast\n";
    // The text contains a zero byte, at which construction from a plain pointer would stop. The
    // explicit length keeps what follows it, and the - 1 drops the terminator of the literal.
    const std::string raw(kRaw, sizeof kRaw - 1);
    struct Case {
        std::string bytes, separator;
        int32_t lines;
    } cases[] = {
        {raw, "\r\n", 4},    // a lone LF stays inside its line
        {"a|b|", "|", 3},    // a trailing separator comes back
        {"", "\r\n", 1},     // an empty file is one empty line
        {"x\ny", "\n", 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("separator of " + std::to_string(k.separator.size()) + " bytes");
        writeBytes(path, k.bytes);
        Buffer b;
        loadTextFile(&b.tb, path, k.separator);
        expectInvariants(b.tb);
        EXPECT_EQ(lineCount(&b.tb), k.lines);
        // With the input file gone, the bytes compared below can only come from saveTextFile.
        std::remove(path.c_str());
        saveTextFile(&b.tb, path, k.separator);
        EXPECT_EQ(readBytes(path), k.bytes);
    }
    // Saving truncates a longer file.
    writeBytes(path, std::string(100, 'q'));
    Buffer b;
    setText(&b.tb, "ab|c", "|");
    // The separator for saving need not be the one the text was split at. The 5 bytes written here
    // must replace all 100 old ones.
    saveTextFile(&b.tb, path, "\r\n");
    EXPECT_EQ(readBytes(path), "ab\r\nc");
}

TEST_F(TextFileTest, MissingOrUnwritableFilesChangeNothing) {
    Buffer b;
    setText(&b.tb, "keep|me", "|");
    // setText leaves the cursor at 1, 1. Moving it to 2, 2 makes a failed load that resets the
    // cursor show up.
    setCursor(&b.tb, 2, 2);
    loadTextFile(&b.tb, "no_such_dir/no_such_file.txt", "|");
    EXPECT_EQ(getText(&b.tb, "|"), "keep|me");
    EXPECT_EQ(cursorLineNumber(&b.tb), 2);
    EXPECT_EQ(cursorColumn(&b.tb), 2);
    saveTextFile(&b.tb, "no_such_dir/out.txt", "|");
    // Opening for reading creates nothing, so a stream that is not good shows that the save made
    // neither the folder nor the file.
    std::ifstream in("no_such_dir/out.txt");
    EXPECT_FALSE(in.good());
    // Tabs read from a file are expanded like any other text.
    writeBytes(path, "a\tb");
    // The tab at offset 1 becomes one space, so a text with tabs does not come back byte for byte
    // when saved again.
    loadTextFile(&b.tb, path, "|");
    EXPECT_EQ(getText(&b.tb, "|"), "a b");
}

TEST(TextBufferView, ShowsLinesAndCursorUnderscore) {
    ScriptBackend backend;
    ASSERT_TRUE(openScreen(160, 64, &backend));
    // 160 / 20 gives cells 8 pixels wide and 64 / 4 gives 16 high, the sizes that the glyph
    // positions below rely on.
    setTextGrid(20, 4);  // 16-pixel cells
    setColours(0x00FF0000, 0x00000010);
    // A marker in the fourth text row, away from both letters and the underscore. It can take the
    // background colour only if the view clears the screen before drawing.
    setPixel(screen(), 100, 50, 0x00ABCDEF);
    Buffer b;
    setText(&b.tb, "A|B", "|");
    setCursor(&b.tb, 2, 2);
    showTextBuffer(&b.tb);
    EXPECT_EQ(getPixel(screen(), 100, 50), 0x00000010u);  // cleared
    // Compares just the pixels that the glyph sets, so background or another glyph in the same
    // cell does not matter. The ASSERT_NE leaves the lambda, not the test.
    auto expectGlyph = [](int32_t x, int32_t y, uint8_t code) {
        const uint8_t* glyph = builtinGlyph(16, code);
        ASSERT_NE(glyph, nullptr);
        for (int32_t row = 0; row < 16; ++row)
            for (int32_t col = 0; col < 8; ++col) {
                // The highest bit of a glyph row is its leftmost pixel.
                if (glyph[row] & (0x80 >> col)) {
                    EXPECT_EQ(getPixel(screen(), x + col, y + row), 0x00FF0000u)
                        << "glyph " << code << " at " << col << "," << row;
                }
            }
    };
    expectGlyph(0, 0, 'A');
    expectGlyph(0, 16, 'B');
    expectGlyph(8, 2 * 16 - 15, '_');
    closeScreen();
}

}  // namespace
