// The text buffer: lines in a doubly linked list, a cursor, splitting and
// joining of whole texts, and text files.
#include "gadgets/text_buffer.h"

#include "platform/files.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace {

// The cap is one below the largest int32_t so that length + 1, the column after the last
// character, still fits.
int32_t lengthOf(const std::string& s) {
    // Lines are short; saturate rather than wrap for a hostile multi-gigabyte one.
    return s.size() > static_cast<size_t>(INT32_MAX - 1) ? INT32_MAX - 1
                                                          : static_cast<int32_t>(s.size());
}

// Edits only raise this figure: deleting characters or shortening a line leaves it alone, so it is
// an upper bound for the present lines and not their exact maximum. startEmpty and setText set it
// back to 0.
void raiseLongest(TextBuffer* tb, const std::string& s) {
    int32_t n = lengthOf(s);
    if (n > tb->longestLine) tb->longestLine = n;
}

// Columns are 1-based and run to one past the last character: five characters allow 1 to 6, an
// empty line only 1.
int32_t clampColumn(const TextLine* line, int32_t column) {
    if (column < 1) return 1;
    int32_t end = lengthOf(line->text) + 1;
    return column > end ? end : column;
}

// Byte offset of the cursor within its line, kept inside the line.
size_t cursorOffset(const TextBuffer* tb) {
    return static_cast<size_t>(clampColumn(tb->currentLine, tb->cursorColumn) - 1);
}

void releaseLines(TextBuffer* tb) {
    TextLine* line = tb->headLine;
    while (line != nullptr) {
        // The link has to be read before the line that holds it is deleted.
        TextLine* next = line->next;
        delete line;
        line = next;
    }
    // Leaves no lines and no current line, the state the editing functions test for before they
    // touch anything. A caller that goes on using the buffer must append a line and place the
    // cursor.
    tb->headLine = tb->tailLine = tb->currentLine = nullptr;
    tb->cursorColumn = 0;
}

// The numbers are stored in the lines, and findLine, lineCount and cursorLineNumber rely on them,
// so an insertion or removal in the middle of the list must be followed by this walk.
void renumberLines(TextBuffer* tb) {
    int32_t n = 1;
    for (TextLine* line = tb->headLine; line != nullptr; line = line->next) line->lineNumber = n++;
}

// New empty line after tailLine (or the first line of an empty list).
TextLine* appendEmptyLine(TextBuffer* tb) {
    TextLine* line = new TextLine;
    line->prev = tb->tailLine;
    // The number continues from the tail, so appending needs no renumbering as long as the tail's
    // own number is right.
    line->lineNumber = tb->tailLine != nullptr ? tb->tailLine->lineNumber + 1 : 1;
    if (tb->tailLine != nullptr)
        tb->tailLine->next = line;
    else
        tb->headLine = line;
    tb->tailLine = line;
    return line;
}

// New empty line linked directly after the given one; the caller renumbers.
TextLine* insertLineAfter(TextBuffer* tb, TextLine* after) {
    // The tail case is dealt with here, which is why after->next can be used below without a test.
    if (after == tb->tailLine) return appendEmptyLine(tb);
    TextLine* line = new TextLine;
    line->prev = after;
    line->next = after->next;
    after->next->prev = line;
    after->next = line;
    return line;
}

// Neither the cursor nor the line numbers are updated. The caller must move currentLine away if it
// is the line being freed, and renumber afterwards.
void unlinkLine(TextBuffer* tb, TextLine* line) {
    if (line->prev != nullptr)
        line->prev->next = line->next;
    else
        tb->headLine = line->next;
    if (line->next != nullptr)
        line->next->prev = line->prev;
    else
        tb->tailLine = line->prev;
    delete line;
}

// Brings the buffer to its basic state: one empty line with the cursor at column 1, so that typing
// can start at once.
void startEmpty(TextBuffer* tb) {
    releaseLines(tb);
    tb->longestLine = 0;
    tb->currentLine = appendEmptyLine(tb);
    tb->cursorColumn = 1;
}

void expandTabs(std::string& s) {
    if (s.find('\t') == std::string::npos) return;
    // One pass into a new string: replacing in place would cost time
    // proportional to the square of the number of tabs.
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (char c : s) {
        if (c != '\t') {
            out.push_back(c);
            continue;
        }
        // Positions are 1-based: the character after the tab lands on the next
        // odd position after it.
        const size_t p = out.size() + 1;
        // A tab at position 1 gives 2 / 2 * 2 + 1 = 3 and so two spaces; at position 2 it gives 3
        // / 2 * 2 + 1 = 3 and so one space.
        const size_t stop = (p + 1) / 2 * 2 + 1;
        out.append(stop - p, ' ');
    }
    s.swap(out);
}

}  // namespace

// ---- Life cycle -------------------------------------------------------------

void initTextBuffer(TextBuffer* tb) {
    if (tb == nullptr) return;
    startEmpty(tb);
}

void freeTextBuffer(TextBuffer* tb) {
    if (tb == nullptr) return;
    // Frees the lines but not the TextBuffer itself. Afterwards the editing functions return at
    // once until the buffer gets a line again.
    releaseLines(tb);
}

void clearText(TextBuffer* tb) {
    if (tb == nullptr) return;
    startEmpty(tb);
}

// ---- Editing at the cursor --------------------------------------------------

void insertAtCursor(TextBuffer* tb, const std::string& s) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    TextLine* line = tb->currentLine;
    line->text.insert(cursorOffset(tb), s);
    tb->cursorColumn = clampColumn(line, tb->cursorColumn) + 1;
    // After an empty insertion the line has not grown, so the step above could pass its end: in
    // "abc" column 4 becomes 5 and is brought back to 4.
    if (s.empty()) tb->cursorColumn = clampColumn(line, tb->cursorColumn);
    raiseLongest(tb, line->text);
}

void backspace(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    TextLine* line = tb->currentLine;
    int32_t column = clampColumn(line, tb->cursorColumn);
    if (column > 1) {
        // The character left of the cursor goes: at column 3 that is offset 1, the second
        // character.
        line->text.erase(static_cast<size_t>(column - 2), 1);
        tb->cursorColumn = column - 1;
        return;
    }
    TextLine* prev = line->prev;
    if (prev == nullptr) return;
    // Measured before the texts are joined, so the cursor lands on the seam: "ab" and "cd" give
    // column 3.
    int32_t joinAt = lengthOf(prev->text) + 1;
    prev->text += line->text;
    // The text has to be copied to the previous line before this, because unlinkLine frees the
    // line; currentLine points at freed memory until the next statement.
    unlinkLine(tb, line);
    tb->currentLine = prev;
    tb->cursorColumn = joinAt;
    renumberLines(tb);
    raiseLongest(tb, prev->text);
}

void deleteAtCursor(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    TextLine* line = tb->currentLine;
    size_t at = cursorOffset(tb);
    if (at < line->text.size()) {
        line->text.erase(at, 1);
        return;
    }
    // At the end of a line the deletion removes the line break instead: the next line's text is
    // joined on and the cursor stays where it is. On the last line nothing happens.
    TextLine* next = line->next;
    if (next == nullptr) return;
    line->text += next->text;
    unlinkLine(tb, next);
    renumberLines(tb);
    raiseLongest(tb, line->text);
}

void splitLineAtCursor(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    TextLine* line = tb->currentLine;
    size_t at = cursorOffset(tb);
    TextLine* fresh = insertLineAfter(tb, line);
    // The rest is copied before it is cut off. For "abcd" with the cursor at column 3 the offset
    // is 2, so the new line gets "cd" and the old one keeps "ab". Neither part is longer than the
    // old line, so longestLine needs no update.
    fresh->text = line->text.substr(at);
    line->text.erase(at);
    tb->currentLine = fresh;
    tb->cursorColumn = 1;
    renumberLines(tb);
}

// ---- Moving the cursor ------------------------------------------------------

void setCursor(TextBuffer* tb, int32_t n, int32_t column) {
    // A number without a line gives null here, and setCursorLine then leaves the cursor where it
    // was.
    setCursorLine(tb, findLine(tb, n), column);
}

void setCursorLine(TextBuffer* tb, TextLine* line, int32_t column) {
    if (tb == nullptr || line == nullptr) return;
    tb->currentLine = line;
    tb->cursorColumn = clampColumn(line, column);
}

void cursorToTextStart(TextBuffer* tb) {
    if (tb == nullptr) return;
    setCursorLine(tb, tb->headLine, 1);
}

void cursorToTextEnd(TextBuffer* tb) {
    if (tb == nullptr || tb->tailLine == nullptr) return;
    setCursorLine(tb, tb->tailLine, lengthOf(tb->tailLine->text) + 1);
}

void cursorToLastLine(TextBuffer* tb) {
    if (tb == nullptr) return;
    setCursorLine(tb, tb->tailLine, 1);
}

void cursorUp(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    // On the first line prev is null and the cursor stays. The column is clamped to the new line
    // and the old one is not remembered: going from column 10 through "abc" continues at column 4.
    setCursorLine(tb, tb->currentLine->prev, tb->cursorColumn);
}

void cursorDown(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    setCursorLine(tb, tb->currentLine->next, tb->cursorColumn);
}

void cursorLeft(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    // A step left from column 1 goes to the end of the previous line; on the first line the cursor
    // stays at column 1.
    int32_t column = clampColumn(tb->currentLine, tb->cursorColumn) - 1;
    if (column >= 1) {
        tb->cursorColumn = column;
    } else if (tb->currentLine->prev == nullptr) {
        tb->cursorColumn = 1;
    } else {
        tb->currentLine = tb->currentLine->prev;
        tb->cursorColumn = lengthOf(tb->currentLine->text) + 1;
    }
}

void cursorRight(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    int32_t end = lengthOf(tb->currentLine->text) + 1;
    // A step right from the end of a line goes to column 1 of the next; on the last line the
    // cursor stays after the last character.
    int32_t column = clampColumn(tb->currentLine, tb->cursorColumn) + 1;
    if (column <= end) {
        tb->cursorColumn = column;
    } else if (tb->currentLine->next == nullptr) {
        tb->cursorColumn = end;
    } else {
        tb->currentLine = tb->currentLine->next;
        tb->cursorColumn = 1;
    }
}

void cursorToLineStart(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    tb->cursorColumn = 1;
}

void cursorToLineEnd(TextBuffer* tb) {
    if (tb == nullptr || tb->currentLine == nullptr) return;
    tb->cursorColumn = lengthOf(tb->currentLine->text) + 1;
}

// ---- Queries ----------------------------------------------------------------

int32_t cursorLineNumber(const TextBuffer* tb) {
    // Line numbers start at 1, so 0 stands for no current line.
    return tb != nullptr && tb->currentLine != nullptr ? tb->currentLine->lineNumber : 0;
}

int32_t cursorColumn(const TextBuffer* tb) { return tb != nullptr ? tb->cursorColumn : 0; }

int32_t lineCount(const TextBuffer* tb) {
    // Takes the count from the tail's number without a walk, so it is right only while the
    // numbering is up to date.
    return tb != nullptr && tb->tailLine != nullptr ? tb->tailLine->lineNumber : 0;
}

TextLine* findLine(const TextBuffer* tb, int32_t n) {
    if (tb == nullptr) return nullptr;
    // Walks from the head and compares the stored numbers, so the time grows with n. To visit many
    // lines, follow next; asking for each by number takes quadratic time.
    for (TextLine* line = tb->headLine; line != nullptr; line = line->next)
        if (line->lineNumber == n) return line;
    return nullptr;
}

int32_t lineNumberOf(const TextBuffer*, const TextLine* line) {
    return line != nullptr ? line->lineNumber : 0;
}

int32_t longestLineLength(const TextBuffer* tb) { return tb != nullptr ? tb->longestLine : 0; }

// ---- Whole lines ------------------------------------------------------------

std::string getLine(const TextBuffer* tb, int32_t n) {
    const TextLine* line = findLine(tb, n);
    return line != nullptr ? line->text : std::string();
}

std::string lineText(const TextBuffer*, const TextLine* line) {
    return line != nullptr ? line->text : std::string();
}

void setLine(TextBuffer* tb, int32_t n, const std::string& s) {
    setLineText(tb, findLine(tb, n), s);
}

void setLineText(TextBuffer* tb, TextLine* line, const std::string& s) {
    if (tb == nullptr || line == nullptr) return;
    line->text = s;
    raiseLongest(tb, s);
    // A shorter text must not leave the cursor past the end of its line.
    if (line == tb->currentLine) tb->cursorColumn = clampColumn(line, tb->cursorColumn);
}

void appendLine(TextBuffer* tb, const std::string& s) {
    if (tb == nullptr) return;
    TextLine* line = appendEmptyLine(tb);
    line->text = s;
    raiseLongest(tb, s);
    // Only a buffer without a current line gets its cursor placed here; otherwise appending leaves
    // the cursor alone.
    if (tb->currentLine == nullptr) {
        tb->currentLine = line;
        tb->cursorColumn = 1;
    }
}

// ---- Whole text and files ---------------------------------------------------

void setText(TextBuffer* tb, std::string& s, const std::string& separator) {
    if (tb == nullptr) return;
    // Works on the caller's own string, which therefore comes back with its tabs turned into
    // spaces. The const overload below makes a copy to avoid that.
    expandTabs(s);
    // s may be one of the lines about to be released.
    const std::string text = s;
    releaseLines(tb);
    tb->longestLine = 0;
    if (separator.empty()) {
        // Nothing to split at; searching for "" would never move on.
        appendLine(tb, text);
    } else {
        size_t start = 0;
        for (;;) {
            size_t e = text.find(separator, start);
            // The last piece runs to the end of the text and is appended even when it is empty:
            // with separator "," the text "a,b," gives "a", "b" and an empty line, and an empty
            // text gives one empty line. So getText with the same separator returns the text as
            // split.
            if (e == std::string::npos) e = text.size();
            appendLine(tb, text.substr(start, e - start));
            if (e >= text.size()) break;
            start = e + separator.size();
        }
    }
    tb->currentLine = tb->headLine;
    tb->cursorColumn = 1;
    renumberLines(tb);
}

void setText(TextBuffer* tb, const std::string& s, const std::string& separator) {
    std::string copy = s;
    // copy is not const, so this picks the overload above and does not call itself.
    setText(tb, copy, separator);
}

std::string getText(const TextBuffer* tb, const std::string& separator) {
    std::string out;
    if (tb == nullptr) return out;
    for (const TextLine* line = tb->headLine; line != nullptr; line = line->next) {
        // The separator goes between lines only, with none after the last.
        if (line != tb->headLine) out += separator;
        out += line->text;
    }
    return out;
}

void loadTextFile(TextBuffer* tb, const std::string& fileName, const std::string& separator) {
    if (tb == nullptr) return;
    std::string bytes;
    // A failed read leaves the present text and cursor untouched, because only setText releases
    // the old lines.
    if (!readWholeFile(fileName, bytes)) return;
    setText(tb, bytes, separator);
}

void saveTextFile(const TextBuffer* tb, const std::string& fileName,
                  const std::string& separator) {
    if (tb == nullptr) return;
    writeWholeFile(fileName, getText(tb, separator));
}

void showTextBuffer(const TextBuffer* tb) {
    Image* s = screen();
    if (tb == nullptr || tb->headLine == nullptr || s == nullptr) return;
    lockScreen();
    clearScreen();
    int32_t k = 0;
    for (const TextLine* line = tb->headLine; line != nullptr; line = line->next, ++k)
        drawText(s, 0, 16 * k, line->text);
    if (tb->currentLine != nullptr)
        drawText(s, (tb->cursorColumn - 1) * 8, tb->currentLine->lineNumber * 16 - 15, "_");
    unlockScreen();
}
