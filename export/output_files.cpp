// The export's output folder: its lock, its staged files, stale pages.
#include "export/output_files.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace {

// parse accepts a token of exactly this many letters and digits, so a token of another length
// would leave files that a later export does not recognise.
constexpr size_t kTokenLength = 8;
constexpr size_t kMaxDescriptorRead = size_t{256} << 20;

// Looks at the half-open range [from, to); an empty range is false, so a page name needs at least
// one digit.
bool allDigits(const std::string& s, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

}  // namespace

std::string outputKey(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    static const char kHex[] = "0123456789abcdef";
    std::string key(8, '0');
    // Fills from the last digit to the first, which keeps leading zeros: a hash of 0x2a gives
    // 0000002a. The key thus has a fixed length.
    for (int i = 7; i >= 0; --i, h >>= 4) key[static_cast<size_t>(i)] = kHex[h & 15];
    return key;
}

// .K.TOKEN.INDEX for the files, .K.TOKEN.commit for the marker.
struct OutputFiles::Names : StagedNames {
    explicit Names(std::string key) : head("." + std::move(key) + ".") {}
    std::string temporary(const std::string& token, size_t index, const std::string&) const override {
        return head + token + "." + std::to_string(index);
    }
    std::string marker(const std::string& token, uint64_t) const override { return head + token + ".commit"; }
    Parsed parse(const std::string& entry) const override {
        Parsed p;
        const size_t dot = head.size() + kTokenLength;
        // With the key 1a2b3c4d, head is 10 bytes and dot is 18. The length test comes first so
        // that entry[dot] exists; it also turns away the lock file, whose name has 14 bytes.
        if (entry.size() <= dot + 1 || entry.compare(0, head.size(), head) != 0 || entry[dot] != '.') return p;
        for (size_t i = head.size(); i < dot; ++i) {
            const char c = entry[i];
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return p;
        }
        const std::string rest = entry.substr(dot + 1);
        if (rest == "commit") {
            p.kind = Parsed::Marker;
        } else if (allDigits(rest, 0, rest.size()) && rest.size() <= 9) {
            p.kind = Parsed::Temporary;
        } else {
            return p;
        }
        // Reached by markers and temporaries alone; other entries return the default Parsed above.
        p.token = entry.substr(head.size(), kTokenLength);
        return p;
    }
    std::string tokenPrefix(const std::string& token) const override { return head + token + "."; }
    std::string head;
};

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles() {
    set_.reset();  // its temporaries go while the lock is still held
    // The lock and the set were made in folder_, so the folder is closed last.
    unlockName(lock_);
    closeFolder(folder_);
}

bool OutputFiles::open(const std::string& folder, const std::string& name, const std::string& firstFile, bool sync,
                       std::string& why) {
    folderPath_ = folder;
    const std::string key = outputKey(name);
    std::string cause;
    FileFailure failure;
    if (!openFolder(folder_, folder, false, false, &failure)) {
        why = folder + ": cannot be opened: " + failureText(failure);
        return false;
    }
    if (!lockName(folder_, "." + key + ".lock", lock_, cause)) {
        why = path(firstFile) + ": cannot write: " + cause.substr(cause.rfind(": ") + 2);
        return false;
    }
    names_ = std::make_unique<Names>(key);
    // Only under the lock: before it, temporaries with this key could belong to an export that is
    // still running.
    settleStaged(folder_, *names_, sync);
    set_ = std::make_unique<StagedSet>(folder_, *names_, sync, folder + "/");
    return true;
}

StagedSet& OutputFiles::set() { return *set_; }

// Must run while the earlier descriptor is still in the folder, since its text decides which pages
// count. If it is absent, empty or unreadable, nothing is stale.
std::vector<std::string> OutputFiles::stalePages(const std::string& descriptor, const std::string& name) const {
    std::vector<std::string> stale;
    std::string earlier;
    if (!readFolderFile(folder_, descriptor, kMaxDescriptorRead, earlier) || earlier.empty()) return stale;
    const std::vector<std::string> finals = set_ ? set_->finals() : std::vector<std::string>();
    const std::set<std::string> ours(finals.begin(), finals.end());
    const std::string head = name + "_";
    for (const std::string& e : folderEntries(folder_)) {
        // For the name "font", head is 5 bytes, so "font_12.png" has its digits at 5 and 6, while
        // "font_.png" fails the length test. That test also keeps e.size() - 4 from wrapping.
        if (e.size() <= head.size() + 4 || e.compare(0, head.size(), head) != 0 ||
            e.compare(e.size() - 4, 4, ".png") != 0 || !allDigits(e, head.size(), e.size() - 4) || ours.count(e) != 0)
            continue;
        // Named by the earlier descriptor: quoted in text, XML and JSON,
        // ended by a zero byte in the binary form.
        bool named = false;
        // Goes on past a match inside a longer name, as a later occurrence may stand alone.
        for (size_t at = earlier.find(e); at != std::string::npos && !named; at = earlier.find(e, at + 1)) {
            // The start and the end of the descriptor count as zero bytes.
            const char before = at == 0 ? '\0' : earlier[at - 1];
            const char after = at + e.size() < earlier.size() ? earlier[at + e.size()] : '\0';
            // A closing quote needs a quote or zero byte in front, so "my_font_0.png" in quotes
            // does not name font_0.png. A closing zero byte accepts any byte in front.
            named = (after == '"' || after == '\0') && (before == '"' || before == '\0' || after == '\0');
        }
        if (named && !folderEntry(folder_, e).directory) stale.push_back(e);
    }
    return stale;
}

std::string OutputFiles::path(const std::string& file) const { return folderPath_ + "/" + file; }

std::string outputNameProblem(const std::string& name, size_t longestExtra) {
    // Unsigned, so that the bytes of UTF-8 characters from 0x80 up are not negative and taken for
    // control characters.
    for (unsigned char c : name) {
        if (c == '"') return "the name has a double quote, which a descriptor cannot name";
        if (c < 0x20 || c == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            return std::string("the name has the control character 0x") + kHex[c >> 4] + kHex[c & 15] +
                   ", which a descriptor cannot name";
        }
    }
    // The longest name a file system takes; the export's own temporaries
    // and lock file have short names of their own.
    constexpr size_t kLongestFileName = 255;
    // An extra of 7 bytes, as in "_99.png", leaves 248 for NAME; an extra of 255 or more leaves 0
    // instead of wrapping.
    const size_t fit = longestExtra < kLongestFileName ? kLongestFileName - longestExtra : 0;
    if (name.size() > fit)
        return "NAME is " + std::to_string(name.size()) + " bytes; at most " + std::to_string(fit) + " fit";
    return "";
}

size_t longestOutputExtra(const std::string& extension, bool pages, uint64_t pagesBound) {
    // Pages count from 0: a bound of 101 makes 100 the highest number, 3 digits, and the extra 1 +
    // 3 + 4 = 8 bytes. A bound of 0 is treated like 1.
    const size_t digits = std::to_string(pagesBound > 1 ? pagesBound - 1 : 0).size();
    return std::max(extension.size(), pages ? 1 + digits + 4 : size_t{0});
}

uint64_t characterBound(size_t chars, const std::string& charsFile) {
    uint64_t bound = chars;
    uint64_t bytes = 0;
    // A file whose size cannot be read adds nothing, and the bound then covers chars alone.
    if (!charsFile.empty() && fileSize(charsFile, bytes)) bound += bytes;
    return bound;
}
