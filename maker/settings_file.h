// A small settings file of "key=value" lines, read key by key: a line that
// cannot be used is skipped and counted, never the whole file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <string>

// Lines longer than this are damaged (no value of ours comes near it), and
// a file larger than kMaxSettingsBytes is not read at all.
constexpr size_t kMaxSettingLine = 4096;
constexpr size_t kMaxSettingsBytes = 1 << 20;

// Whether value is one that key can have; false for a key nobody knows.
using SettingAccepted = std::function<bool(const std::string& key, const std::string& value)>;

struct SettingsRead {
    std::map<std::string, std::string> values;  // the lines that were taken
    int32_t ignored = 0;                        // the lines that were not
};

SettingsRead parseSettings(const std::string& bytes, const SettingAccepted& accepted);
// Lines end in LF (a CR before it is dropped; the last line may lack its
// end). Blank lines and lines starting with "#" are skipped silently. Every
// other line is ignored and counted unless it holds at most
// kMaxSettingLine bytes of UTF-8 without control characters, in the form
// key=value (the first "=" divides), with a value accepted for the key. A
// later line of a key replaces an earlier one.

std::string settingsText(const std::map<std::string, std::string>& values);
// One "key=value" line per entry, in key order, each ending in LF; entries
// whose key or value could not be read back (a line end or control
// character, "=" in the key, a line too long) are left out.

bool readSettingsFile(const std::string& path, const SettingAccepted& accepted, SettingsRead& read);
// parseSettings of the file at path. False (read empty) when there is no
// readable file; a file past kMaxSettingsBytes counts as one ignored line.

bool writeSettingsFile(const std::string& path, const std::map<std::string, std::string>& values);
// Writes settingsText to a temporary file beside path and renames it over
// path, making the folder (and the one above it) when missing, so a reader
// sees the old file or the new one, never a part. False when it could not
// be written; nothing is left behind then.

// Writes settings files on a thread of its own, one after another, so that
// a slow or hung file system never holds up the window.
class SettingsWriter {
public:
    SettingsWriter() = default;
    SettingsWriter(const SettingsWriter&) = delete;
    SettingsWriter& operator=(const SettingsWriter&) = delete;
    ~SettingsWriter();  // waits for the write under way

    void write(const std::string& path, std::map<std::string, std::string> values);
    // writeSettingsFile(path, values) after the one before it; done here,
    // before write returns, when no thread can be started.

    void finish();
    // Waits until every write asked for is done.

private:
    std::future<void> pending_;
};

std::string settingsIgnoredLine(int32_t ignored);
// "settings: 1 line ignored", "settings: 2 lines ignored".
