// Replacing a saved font's two files in one step (see font_pair.h).
#include "fontlib/font_pair.h"

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "fontlib/descriptor_reader.h"
#include "platform/bmp.h"

namespace {

constexpr const char* kSheetKind = ".bmp";
constexpr const char* kDescriptorKind = ".descriptor";
constexpr const char* kMarkerKind = ".commit";
constexpr const char* kTempTag = "~";
constexpr size_t kTokenLength = 8;
constexpr size_t kIdDigits = 8;
static_assert(std::char_traits<char>::length(kMarkerKind) + 1 + kTokenLength + 1 + kIdDigits == kFontNameExtraBytes,
              "the marker is the longest name in the folder");
constexpr char kTokenChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string tempName(const std::string& b, const char* kind, const std::string& token) {
    return b + kind + kTempTag + token;
}

std::string newToken() {
    static std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof kTokenChars - 2);
    std::string token(kTokenLength, '0');
    for (char& c : token) c = kTokenChars[pick(device)];
    return token;
}

// The token when name is b + kind + "~" + token, else "".
std::string tokenOf(const std::string& name, const std::string& b, const char* kind) {
    const std::string prefix = b + kind + kTempTag;
    if (name.size() != prefix.size() + kTokenLength || name.compare(0, prefix.size(), prefix) != 0) return "";
    const std::string token = name.substr(prefix.size());
    for (char c : token) {
        const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letterOrDigit) return "";
    }
    return token;
}

// The marker's name carries the low 32 bits of the new sheet file's id as
// 8 hex digits: "B.commit~T-0012ABCD". Being empty, it needs no flush of
// its own; the folder's flush puts its name on the disk with the others.

uint32_t shortId(uint64_t id) { return static_cast<uint32_t>(id); }

std::string markerName(const std::string& b, const std::string& token, uint64_t sheetId) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string id(kIdDigits, '0');
    for (size_t i = 0; i < kIdDigits; ++i) id[kIdDigits - 1 - i] = kHex[(shortId(sheetId) >> (4 * i)) & 15];
    return tempName(b, kMarkerKind, token) + "-" + id;
}

// The token and sheet id of a marker name of font b; false for any other name.
bool readMarkerName(const std::string& name, const std::string& b, std::string& token, uint32_t& sheetId) {
    const size_t head = b.size() + std::char_traits<char>::length(kMarkerKind) + 1 + kTokenLength;
    if (name.size() != head + 1 + kIdDigits || name[head] != '-') return false;
    const std::string t = tokenOf(name.substr(0, head), b, kMarkerKind);
    if (t.empty()) return false;
    uint32_t id = 0;
    for (size_t i = head + 1; i < name.size(); ++i) {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return false;
        id = id << 4 | static_cast<uint32_t>(digit);
    }
    token = t;
    sheetId = id;
    return true;
}

bool isFile(const FolderEntry& e, uint32_t id) { return e.exists && e.regularFile && shortId(e.fileId) == id; }

// Finishes the committed save of token whose new sheet file has sheetId.
// The sheet moves first (swapped with the old one, which then waits under
// the temporary name), the descriptor after it (it is never swapped), and
// files move only once the marker's name is on the disk. So: the new sheet
// in place means the moves began, and a descriptor temporary then still
// waits or has moved; the new sheet still waiting means nothing moved, and
// the commit is whole only if the descriptor waits too. False only when a
// move that should finish the save failed.
bool finishCommitted(const FolderHandle& folder, const std::string& b, const std::string& token, uint32_t sheetId) {
    const std::string sheet = b + kSheetKind, descriptor = b + kDescriptorKind;
    const std::string sheetTemp = tempName(b, kSheetKind, token);
    const std::string descriptorTemp = tempName(b, kDescriptorKind, token);
    const bool sheetInPlace = isFile(folderEntry(folder, sheet), sheetId);
    const bool sheetWaits = !sheetInPlace && isFile(folderEntry(folder, sheetTemp), sheetId);
    const FolderEntry d = folderEntry(folder, descriptorTemp);
    const bool descriptorWaits = d.exists && d.regularFile;
    if (!sheetInPlace && !(sheetWaits && descriptorWaits)) return true;  // never committed
    bool exchanged = false;
    if (sheetWaits && !moveEntry(folder, sheetTemp, sheet, exchanged)) return false;
    if (descriptorWaits && !renameEntry(folder, descriptorTemp, descriptor)) return false;
    return syncFolder(folder);
}

void removeAll(const FolderHandle& folder, const std::vector<std::string>& names) {
    for (const std::string& n : names) removeEntry(folder, n);
}

}  // namespace

bool settlePair(const FolderHandle& folder, const std::string& b) {
    const std::vector<std::string> entries = folderEntries(folder);
    std::set<std::string> unfinished;
    for (const std::string& e : entries) {
        std::string token;
        uint32_t sheetId = 0;
        if (readMarkerName(e, b, token, sheetId) && !finishCommitted(folder, b, token, sheetId))
            unfinished.insert(token);
    }

    // What is left of our pattern is spent: temporaries of saves that never
    // committed, old files swapped out by a finished one, finished markers.
    // Directories of the same name are not ours and stay.
    bool removed = false;
    for (const std::string& e : entries) {
        std::string token;
        uint32_t sheetId = 0;
        for (const char* kind : {kSheetKind, kDescriptorKind})
            if (token.empty()) token = tokenOf(e, b, kind);
        if (token.empty()) readMarkerName(e, b, token, sheetId);
        if (token.empty() || unfinished.count(token) != 0) continue;
        removed = removeEntry(folder, e) || removed;
    }
    if (removed) syncFolder(folder);
    return unfinished.empty();
}

bool replacePair(const FolderHandle& folder, const std::string& b, const Image* sheet,
                 const std::string& descriptor, const Progress* progress) {
    const uint64_t sheetBytes = bmpFileSize(sheet);
    if (sheetBytes == 0) return false;
    const int64_t total = static_cast<int64_t>(sheetBytes + descriptor.size());

    // Fresh, exclusive names: nothing that is already there, a planted link
    // included, is ever written through.
    std::string token, sheetTemp, descriptorTemp;
    NewFile sheetFile, descriptorFile;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 16) return false;
        token = newToken();
        sheetTemp = tempName(b, kSheetKind, token);
        descriptorTemp = tempName(b, kDescriptorKind, token);
        if (!createNewFile(folder, sheetTemp, sheetFile)) continue;
        if (createNewFile(folder, descriptorTemp, descriptorFile)) break;
        finishNewFile(sheetFile, false);
        removeEntry(folder, sheetTemp);
    }
    std::vector<std::string> made = {sheetTemp, descriptorTemp};
    auto giveUp = [&] {
        if (sheetFile.fd >= 0) finishNewFile(sheetFile, false);
        if (descriptorFile.fd >= 0) finishNewFile(descriptorFile, false);
        removeAll(folder, made);
        return false;
    };

    bool ok = writeBmp(sheetFile, sheet, progress, total);
    ok = finishNewFile(sheetFile, true) && ok;
    if (!ok) return giveUp();
    writeNewFile(descriptorFile, descriptor.data(), descriptor.size());
    if (!finishNewFile(descriptorFile, true)) return giveUp();

    const std::string marker = markerName(b, token, sheetFile.fileId);
    NewFile markerFile;
    if (!createNewFile(folder, marker, markerFile)) return giveUp();
    made.push_back(marker);
    // The one flush of the folder puts all three names on the disk before
    // anything moves.
    if (!finishNewFile(markerFile, false) || !syncFolder(folder)) return giveUp();

    bool sheetSwapped = false;
    const std::string sheetName = b + kSheetKind, descriptorName = b + kDescriptorKind;
    if (!moveEntry(folder, sheetTemp, sheetName, sheetSwapped)) return giveUp();
    if (!renameEntry(folder, descriptorTemp, descriptorName)) {
        // The descriptor cannot be replaced (an immutable file, say): put the
        // old sheet back, which a swap kept under the temporary name. Where
        // that cannot be done the marker stays, and the font does not load
        // as a mismatched pair.
        if (!sheetSwapped || !swapEntries(folder, sheetTemp, sheetName)) return false;
        return giveUp();
    }
    syncFolder(folder);
    // Committed: the marker and the old files swapped out are spent.
    removeAll(folder, made);
    reportProgress(progress, total, total);
    return true;
}

bool openSavedFont(const std::string& p, FolderHandle& folder, std::string& base,
                   std::string& descriptor) {
    descriptor.clear();
    const size_t slash = p.rfind('/');
    const std::string path = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    base = slash == std::string::npos ? p : p.substr(slash + 1);
    if (!openFolder(folder, path, false, true)) return true;
    if (!settlePair(folder, base)) return false;
    readFolderFile(folder, base + kDescriptorKind, kMaxDescriptorBytes, descriptor);
    return true;
}
