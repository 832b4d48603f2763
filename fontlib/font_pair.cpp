// Replacing a saved font's two files in one step (see font_pair.h).
#include "fontlib/font_pair.h"

#include <cstdint>
#include <vector>

#include "fontlib/bitmap_font.h"
#include "fontlib/descriptor_reader.h"
#include "platform/bmp.h"
#include "platform/staged_files.h"

namespace {

constexpr const char* kSheetKind = ".bmp";
constexpr const char* kDescriptorKind = ".descriptor";
constexpr const char* kMarkerKind = ".commit";
constexpr const char* kTempTag = "~";
constexpr size_t kTokenLength = 8;
constexpr size_t kIdDigits = 8;
static_assert(std::char_traits<char>::length(kMarkerKind) + 1 + kTokenLength + 1 + kIdDigits == kFontNameExtraBytes,
              "the marker is the longest name in the folder");

std::string tempName(const std::string& b, const char* kind, const std::string& token) {
    return b + kind + kTempTag + token;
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

// The pair's names: B.bmp~T and B.descriptor~T, and the empty marker whose
// name holds the new sheet's id. The sheet is swapped into place, the
// descriptor renamed after it.
class PairNames : public StagedNames {
public:
    explicit PairNames(std::string b) : b_(std::move(b)) {}
    std::string temporary(const std::string& token, size_t, const std::string& final) const override {
        return final + kTempTag + token;
    }
    std::string marker(const std::string& token, uint64_t keyId) const override {
        return markerName(b_, token, keyId);
    }
    Parsed parse(const std::string& entry) const override {
        Parsed p;
        for (const char* kind : {kSheetKind, kDescriptorKind}) {
            if (!p.token.empty()) break;
            p.token = tokenOf(entry, b_, kind);
        }
        if (!p.token.empty()) {
            p.kind = Parsed::Temporary;
        } else if (readMarkerName(entry, b_, p.token, p.keyId)) {
            p.kind = Parsed::Marker;
            p.keyIdKnown = true;
        }
        return p;
    }
    bool markerListsFiles() const override { return false; }
    std::vector<std::string> fixedFinals() const override { return {b_ + kSheetKind, b_ + kDescriptorKind}; }

private:
    std::string b_;
};

}  // namespace

bool settlePair(const FolderHandle& folder, const std::string& b) {
    return settleStaged(folder, PairNames(b), true);
}

bool replacePair(const FolderHandle& folder, const std::string& b, const Image* sheet,
                 const std::string& descriptor, const Progress* progress, FileFailure& why) {
    why = FileFailure{};
    const uint64_t sheetBytes = bmpFileSize(sheet);
    if (sheetBytes == 0) return false;
    const int64_t total = static_cast<int64_t>(sheetBytes + descriptor.size());
    const PairNames names(b);
    StagedSet set(folder, names, true);
    const std::string sheetName = b + kSheetKind, descriptorName = b + kDescriptorKind;
    std::string message;  // the set's sentence; the font's caller shows the cause alone
    NewFile sheetFile, descriptorFile;
    if (!set.create(sheetName, sheetFile, message) || !set.create(descriptorName, descriptorFile, message)) {
        if (sheetFile.isOpen()) finishNewFile(sheetFile, false);
        why = set.failure();
        return false;
    }
    const bool written = writeBmp(sheetFile, sheet, progress, total);
    if (!set.finish(sheetName, sheetFile, message) || !written) {
        finishNewFile(descriptorFile, false);
        why = set.failure();
        return false;
    }
    writeNewFile(descriptorFile, descriptor.data(), descriptor.size());
    if (!set.finish(descriptorName, descriptorFile, message) || !set.commit({}, message)) {
        why = set.failure();
        return false;
    }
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
