/*
 * Turns a failed file call into the words of an error box and asks before a font is replaced.
 * failureCause picks the words for a FileFailure, showFailure puts the shown name before them, and
 * failureMessage lays the result out in box lines, with "|" as the line break. Both boxes get
 * their name from messageName, so it is cut to the same length in each. Nothing is kept between
 * calls, and lengths are counted in bytes.
 */
#include "maker/save_helpers.h"

#include <vector>

#include "gadgets/message_box.h"
#include "platform/files.h"

namespace {

constexpr size_t kCauseLines = 4;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// cause in lines of at most kBoxLineChars, broken after the last space that
// keeps a line short enough; a word longer than a line is cut.
std::vector<std::string> wrapped(const std::string& cause) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < cause.size()) {
        while (at < cause.size() && cause[at] == ' ') ++at;
        // Only spaces were left, so no empty line is added.
        if (at >= cause.size()) break;
        if (cause.size() - at <= kBoxLineChars) {
            lines.push_back(cause.substr(at));
            break;
        }
        // The search starts one past a full line: a space at at + 60 still leaves a line of
        // exactly 60.
        size_t cut = cause.rfind(' ', at + kBoxLineChars);
        // rfind can also land on a space before at, in a line already taken; both cases mean that
        // no space breaks this line, so the word is cut.
        if (cut == std::string::npos || cut <= at) cut = at + kBoxLineChars;
        lines.push_back(cause.substr(at, cut - at));
        // cut is past at, so the loop ends; the space at the cut is skipped on the next round.
        at = cut;
    }
    return lines;
}

}  // namespace

bool endsInExtension(const std::string& name, const std::string& extension) {
    // Sizes are unsigned: without this test the subtraction below would wrap for a name shorter
    // than the extension.
    if (name.size() < extension.size()) return false;
    const size_t from = name.size() - extension.size();
    for (size_t i = 0; i < extension.size(); ++i)
        if (upper(name[from + i]) != upper(extension[i])) return false;
    return true;
}

namespace {

// "Read-only file system" as the middle of a sentence.
std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace

std::string failureCause(const FileFailure& why) {
    switch (why.kind) {
    case FileFailure::Unknown: return "write failed";
    case FileFailure::NameTooLong: return "name too long";
    case FileFailure::Exists:
    case FileFailure::NotAFolder: return "a file is in the way";
    default: break;
    }
    return lowerFirst(failureText(why));
}

std::string messageName(const std::string& name) {
    std::string shown = shownName(name);
    // A name of 40 stays whole; one of 41 becomes its first 37 and the dots, 40 again.
    if (shown.size() > kShownNameChars) shown = shown.substr(0, kShownNameChars - 3) + "...";
    return shown;
}

bool replaceConfirmed(const std::string& name, const std::string& title) {
    return messageBox(100, 100, "Replace the font " + messageName(name) + "?", title,
                      ButtonsYesNo) == ResultYes;
}

std::string failureMessage(const std::string& lead, const std::string& text) {
    // A "|" would break the line: a file name may hold one, so it is shown
    // as the box-drawing bar of code page 437.
    std::string cause = text;
    for (char& c : cause)
        if (c == '|') c = '\xB3';
    const std::string oneLine = lead + " " + cause;
    if (oneLine.size() <= kBoxLineChars) return oneLine;
    std::vector<std::string> lines = wrapped(cause);
    if (lines.size() > kCauseLines) {
        lines.resize(kCauseLines);
        std::string& last = lines.back();
        // Room for the dots: a last line of 60 is cut to 57, one of 50 keeps its text and grows to
        // 53.
        if (last.size() > kBoxLineChars - 3) last.resize(kBoxLineChars - 3);
        last += "...";
    }
    std::string message = lead;
    for (const std::string& line : lines) message += "|" + line;
    return message;
}

void showFailure(const std::string& lead, const std::string& name, const std::string& cause) {
    messageBox(100, 100, failureMessage(lead, messageName(name) + ": " + cause), "Error", ButtonsOk);
}
