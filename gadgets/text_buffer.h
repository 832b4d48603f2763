// A small line editor model: a doubly linked list of lines with a cursor.
// Gadgets edit their text in one, lists keep one item per line. It knows
// nothing about drawing (showTextBuffer is a debugging view).
//
// Invariants after every operation on an initialised buffer: at least one line
// (empty text is one empty line); lineNumber runs 1, 2, 3 ... from headLine to
// tailLine; cursorColumn lies in 1 .. current line's length + 1 (insertAtCursor
// of several bytes may leave it inside the inserted text, see there).
// Columns and line numbers are 1-based. On a freed buffer (no lines) edits and
// cursor moves do nothing and queries answer 0 / "" / null; setText and
// appendLine give it lines again, but initTextBuffer is the proper restart.
#pragma once
#include <cstdint>
#include <string>

struct TextLine {
    std::string text;          // the characters, without separator
    int32_t lineNumber = 0;    // 1 for the first line
    TextLine* prev = nullptr;  // null for the first line
    TextLine* next = nullptr;  // null for the last line
};

struct TextBuffer {
    TextLine* currentLine = nullptr;  // the line holding the cursor
    int32_t cursorColumn = 0;         // cursor stands before this character
    TextLine* headLine = nullptr;
    TextLine* tailLine = nullptr;
    int32_t longestLine = 0;  // high-water mark of line lengths since the last reset
};

// ---- Life cycle -------------------------------------------------------------

void initTextBuffer(TextBuffer* tb);
// Releases any lines tb holds, then one empty line, longestLine 0, cursor at
// column 1 of it.

void freeTextBuffer(TextBuffer* tb);
// Releases all lines; currentLine, headLine, tailLine null, cursorColumn 0.
// The record itself belongs to the caller; initialise it again before reuse.

void clearText(TextBuffer* tb);
// Releases all lines, longestLine 0, one empty line with the cursor at column 1.

// ---- Editing at the cursor --------------------------------------------------

void insertAtCursor(TextBuffer* tb, const std::string& s);
// Inserts s before the cursor and moves the cursor one column right, whatever
// the length of s (callers insert one typed character at a time). An empty s
// moves the cursor right by one but never past the line's end. Raises longestLine.

void backspace(TextBuffer* tb);
// Removes the character before the cursor; at column 1 joins the line onto the
// previous one (cursor at the join point). Nothing at column 1 of line 1.

void deleteAtCursor(TextBuffer* tb);
// Removes the character under the cursor; at the end of a line joins the next
// line onto it (cursor stays). Nothing at the end of the last line.

void splitLineAtCursor(TextBuffer* tb);
// Moves the text from the cursor on to a new line after the current one; the
// cursor goes to column 1 of the new line.

// ---- Moving the cursor ------------------------------------------------------
// "Clamped": a column past the line's length + 1 becomes length + 1.

void setCursor(TextBuffer* tb, int32_t n, int32_t column);
// Cursor to line number n, column below 1 -> 1, clamped. Nothing if there is
// no line n.

void setCursorLine(TextBuffer* tb, TextLine* line, int32_t column);
// The same with the line given directly (a line of tb); nothing for null.

void cursorToTextStart(TextBuffer* tb);  // line 1, column 1
void cursorToTextEnd(TextBuffer* tb);    // last line, column length + 1
void cursorToLastLine(TextBuffer* tb);   // last line, column 1
void cursorUp(TextBuffer* tb);           // previous line, clamped; nothing on line 1
void cursorDown(TextBuffer* tb);         // next line, clamped; nothing on the last line
void cursorLeft(TextBuffer* tb);
// Column - 1; from column 1 to the end of the previous line (stays on line 1).

void cursorRight(TextBuffer* tb);
// Column + 1; from the end of a line to column 1 of the next (stays at the end
// of the last line).

void cursorToLineStart(TextBuffer* tb);  // column 1
void cursorToLineEnd(TextBuffer* tb);    // column length + 1

// ---- Queries ----------------------------------------------------------------

int32_t cursorLineNumber(const TextBuffer* tb);  // current line's number (0 if none)
int32_t cursorColumn(const TextBuffer* tb);      // the cursor column
int32_t lineCount(const TextBuffer* tb);         // tailLine's number, 0 if no lines
TextLine* findLine(const TextBuffer* tb, int32_t n);
// The line numbered n, searched from headLine; null if none.

int32_t lineNumberOf(const TextBuffer* tb, const TextLine* line);  // 0 for null
int32_t longestLineLength(const TextBuffer* tb);                   // longestLine

// ---- Whole lines ------------------------------------------------------------

std::string getLine(const TextBuffer* tb, int32_t n);
// Copy of line n's text; "" if there is no line n.

std::string lineText(const TextBuffer* tb, const TextLine* line);
// Copy of the given line's text ("" for null).

void setLine(TextBuffer* tb, int32_t n, const std::string& s);
// Line n's text := s, raises longestLine; nothing if there is no line n.
// The cursor column is clamped to the new length.

void setLineText(TextBuffer* tb, TextLine* line, const std::string& s);
// The same with the line given directly (nothing for null).

void appendLine(TextBuffer* tb, const std::string& s);
// Adds a line s after the last one, raises longestLine; the cursor stays.
// A cleared buffer holds one empty line: fill it with setLine(tb, 1, first).

// ---- Whole text and files ---------------------------------------------------

void setText(TextBuffer* tb, std::string& s, const std::string& separator);
// Replaces the content: tabs in s are expanded to stops every two columns
// (a tab at 1-based position p of s becomes spaces up to position
// floor((p+1)/2)*2+1), then s is split at every separator (a trailing
// separator gives a trailing empty line). longestLine restarts from 0, cursor
// at line 1, column 1. The tabs are expanded in the caller's string too.
// An empty separator keeps the whole text as one line.

void setText(TextBuffer* tb, const std::string& s, const std::string& separator);
// The same for a constant or temporary string (expanded in a copy).

std::string getText(const TextBuffer* tb, const std::string& separator);
// All lines joined with separator between them, none after the last.

void loadTextFile(TextBuffer* tb, const std::string& fileName, const std::string& separator);
// When fileName can be read: setText with all of its bytes. Otherwise the
// buffer is left as it is. An empty file gives one empty line.

void saveTextFile(const TextBuffer* tb, const std::string& fileName,
                  const std::string& separator);
// Creates or truncates fileName and writes every line's bytes with separator
// after every line but the last; nothing else. Failures pass silently.

void showTextBuffer(const TextBuffer* tb);
// Debugging view: clears the screen, draws line k (from 0) at (0, 16k) in the
// current foreground colour and an underscore at the cursor,
// ((cursorColumn-1)*8, lineNumber*16-15). Nothing without lines or screen.
