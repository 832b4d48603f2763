// Replacing a saved font's two files in one step (see font_pair.h).
#include "fontlib/font_pair.h"

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "fontlib/descriptor_reader.h"
#include "platform/bmp.h"

namespace {

constexpr const char* kSheetKind = ".bmp";
constexpr const char* kDescriptorKind = ".descriptor";
constexpr const char* kMarkerKind = ".commit";
constexpr const char* kTempTag = "~";
constexpr size_t kTokenLength = 8;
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

// A marker's text: the file ids of the new sheet and descriptor files,
// "<sheet id> <descriptor id>\n". False for anything else (a marker cut
// short before it was flushed).
bool readMarker(const std::string& text, uint64_t& sheetId, uint64_t& descriptorId) {
    if (text.empty() || text.back() != '\n') return false;
    char* end = nullptr;
    sheetId = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != ' ') return false;
    const char* second = end + 1;
    descriptorId = std::strtoull(second, &end, 10);
    return end != second && *end == '\n' && end + 1 == text.c_str() + text.size();
}

enum class Where { InPlace, UnderTemporaryName, Gone };

Where whereIs(const FolderHandle& folder, const std::string& final, const std::string& temp, uint64_t id) {
    const FolderEntry inPlace = folderEntry(folder, final);
    if (inPlace.exists && inPlace.regularFile && inPlace.fileId == id) return Where::InPlace;
    const FolderEntry waiting = folderEntry(folder, temp);
    if (waiting.exists && waiting.regularFile && waiting.fileId == id) return Where::UnderTemporaryName;
    return Where::Gone;
}

// Finishes the save of token when its marker is complete and both its files
// are still there. False only when a move that should finish it failed.
bool finishCommitted(const FolderHandle& folder, const std::string& b, const std::string& token) {
    std::string text;
    uint64_t sheetId = 0, descriptorId = 0;
    if (!readFolderFile(folder, tempName(b, kMarkerKind, token), 64, text) ||
        !readMarker(text, sheetId, descriptorId))
        return true;  // never committed: no file was moved
    const std::string sheet = b + kSheetKind, descriptor = b + kDescriptorKind;
    const std::string sheetTemp = tempName(b, kSheetKind, token);
    const std::string descriptorTemp = tempName(b, kDescriptorKind, token);
    const Where s = whereIs(folder, sheet, sheetTemp, sheetId);
    const Where d = whereIs(folder, descriptor, descriptorTemp, descriptorId);
    // Files are moved only once marker and folder are on the disk; a new
    // file that is gone means the commit never reached it (or someone else
    // replaced the pair since): there is nothing to finish.
    if (s == Where::Gone || d == Where::Gone) return true;
    bool exchanged = false;
    if (s == Where::UnderTemporaryName && !moveEntry(folder, sheetTemp, sheet, exchanged)) return false;
    if (d == Where::UnderTemporaryName && !moveEntry(folder, descriptorTemp, descriptor, exchanged)) return false;
    return syncFolder(folder);
}

void removeAll(const FolderHandle& folder, const std::vector<std::string>& names) {
    for (const std::string& n : names) removeEntry(folder, n);
}

}  // namespace

bool settlePair(const FolderHandle& folder, const std::string& b) {
    const std::vector<std::string> entries = folderEntries(folder);
    std::set<std::string> markers;
    for (const std::string& e : entries) {
        const std::string token = tokenOf(e, b, kMarkerKind);
        if (!token.empty()) markers.insert(token);
    }
    std::set<std::string> unfinished;
    for (const std::string& token : markers)
        if (!finishCommitted(folder, b, token)) unfinished.insert(token);

    // What is left of our pattern is spent: temporaries of saves that never
    // committed, old files swapped out by a finished one, finished markers.
    // Directories of the same name are not ours and stay.
    bool removed = false;
    for (const std::string& e : entries) {
        std::string token;
        for (const char* kind : {kSheetKind, kDescriptorKind, kMarkerKind})
            if (token.empty()) token = tokenOf(e, b, kind);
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
    const std::string markerName = tempName(b, kMarkerKind, token);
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

    NewFile marker;
    if (!createNewFile(folder, markerName, marker)) return giveUp();
    made.push_back(markerName);
    const std::string ids = std::to_string(sheetFile.fileId) + " " + std::to_string(descriptorFile.fileId) + "\n";
    writeNewFile(marker, ids.data(), ids.size());
    // The one flush of the folder puts all three names on the disk before
    // anything moves.
    if (!finishNewFile(marker, true) || !syncFolder(folder)) return giveUp();

    bool sheetSwapped = false, descriptorSwapped = false;
    const std::string sheetName = b + kSheetKind, descriptorName = b + kDescriptorKind;
    if (!moveEntry(folder, sheetTemp, sheetName, sheetSwapped)) return giveUp();
    if (!moveEntry(folder, descriptorTemp, descriptorName, descriptorSwapped)) {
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
