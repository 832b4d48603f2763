/*
 * Reads and writes a text file of key=value lines. When reading, a line has to pass the form test
 * in parseSettings and then the caller's accepted test before it reaches the map. When writing,
 * settingsText builds the whole text first, and it reaches its place by a rename. SettingsWriter
 * runs such writes in the background, each job holding the future of the one before it, so they
 * never overlap within one writer.
 */
#include "maker/settings_file.h"

#include <memory>

#include "platform/files.h"

namespace {

// UTF-8 without control characters (tab included): what a line may hold.
bool plainText(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        if (b < 0x20 || b == 0x7F) return false;
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        uint32_t cp;
        if ((b & 0xE0) == 0xC0) n = 1, cp = b & 0x1F;
        else if ((b & 0xF0) == 0xE0) n = 2, cp = b & 0x0F;
        else if ((b & 0xF8) == 0xF0) n = 3, cp = b & 0x07;
        else return false;
        // i + n is the last byte of the sequence and has to exist: a lone 0xC3 at the end of the
        // text is refused here.
        if (i + n >= s.size()) return false;  // cut short
        for (size_t k = 1; k <= n; ++k) {
            const uint8_t c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        // The smallest code point that needs this many bytes. A longer form than needed is
        // refused: C1 81 decodes to 0x41, below 0x80.
        const uint32_t least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp >= 0x80 && cp < 0xA0) return false;  // C1 controls
        i += n + 1;
    }
    return true;
}

bool writableEntry(const std::string& key, const std::string& value) {
    return !key.empty() && key.find('=') == std::string::npos && plainText(key) && plainText(value) &&
           key.size() + 1 + value.size() <= kMaxSettingLine;
}

// The folder part of path ("" when there is none).
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "a/b/c.conf" gives "a/b", and that gives "a". A file directly under "/" gives "", as there
    // is no folder to make.
    return slash == std::string::npos || slash == 0 ? "" : path.substr(0, slash);
}

}  // namespace

SettingsRead parseSettings(const std::string& bytes, const SettingAccepted& accepted) {
    SettingsRead read;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Without a last LF, end is the size, so start passes it and the loop ends.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        // The length is taken after the CR is dropped. "key=" passes with an empty value, which is
        // left to accepted to judge.
        if (line.size() > kMaxSettingLine || eq == std::string::npos || eq == 0 || !plainText(line)) {
            ++read.ignored;
            continue;
        }
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        // A refused line leaves the value of an earlier line with the same key in place.
        if (!accepted(key, value)) {
            ++read.ignored;
            continue;
        }
        read.values[key] = value;
    }
    return read;
}

std::string settingsText(const std::map<std::string, std::string>& values) {
    std::string text;
    for (const auto& [key, value] : values)
        if (writableEntry(key, value)) text += key + "=" + value + "\n";
    return text;
}

bool readSettingsFile(const std::string& path, const SettingAccepted& accepted, SettingsRead& read) {
    read = SettingsRead{};
    if (path.empty() || !fileReadable(path)) return false;
    std::string bytes;
    // True with one ignored line tells the caller that a file is there but gave nothing; false is
    // kept for no file.
    if (!readFileAtMost(path, kMaxSettingsBytes, bytes)) {
        read.ignored = 1;
        return true;
    }
    read = parseSettings(bytes, accepted);
    return true;
}

bool writeSettingsFile(const std::string& path, const std::map<std::string, std::string>& values) {
    if (path.empty()) return false;
    const std::string folder = folderOf(path);
    // A readable file proves that its folder exists. The results of makeDirectory are not looked
    // at, because a folder still missing makes the write below fail.
    if (!folder.empty() && !fileReadable(path)) {
        const std::string above = folderOf(folder);
        if (!above.empty()) makeDirectory(above);  // fails harmlessly when it is there
        makeDirectory(folder);
    }
    // In the same folder, so that the rename stays within one file system. The name is fixed, so
    // two writes to one path must not run at once.
    const std::string temp = path + ".new";
    if (!writeWholeFile(temp, settingsText(values))) {
        removeFile(temp);
        return false;
    }
    if (!renameFile(temp, path)) {
        removeFile(temp);
        return false;
    }
    return true;
}

SettingsWriter::~SettingsWriter() { finish(); }

void SettingsWriter::finish() {
    // Waiting for the newest job is enough, since each job first waits for its predecessor. wait
    // leaves the future valid, so finish can be called again.
    if (pending_.valid()) pending_.wait();
}

void SettingsWriter::write(const std::string& path, std::map<std::string, std::string> values) {
    struct Job {
        std::string path;
        std::map<std::string, std::string> values;
        std::future<void> before;  // the one before it goes first: the file ends with the last values
        void run() {
            if (before.valid()) before.wait();
            writeSettingsFile(path, values);
        }
    };
    // Shared, so that the job outlives a failed start and can still run below. Moving pending_
    // into it also leaves pending_ empty: assigning over the future of a running async task would
    // block until that task ends.
    auto job = std::make_shared<Job>(Job{path, std::move(values), std::move(pending_)});
    try {
        pending_ = std::async(std::launch::async, [job] { job->run(); });
    } catch (const std::exception&) {  // no thread (or no memory for one): here
        // run still waits for the earlier write, so the order holds here too. pending_ stays empty
        // and the next write starts a new chain.
        job->run();
    }
}

std::string settingsIgnoredLine(int32_t ignored) {
    return "settings: " + std::to_string(ignored) + (ignored == 1 ? " line ignored" : " lines ignored");
}
