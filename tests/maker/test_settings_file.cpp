// The key=value reader and writer under the maker's settings: which lines
// count, which are skipped, and that what is written reads back.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "maker/settings_file.h"
#include "platform/files.h"

namespace {

// Keys a, b and c; c takes digits only.
bool accepted(const std::string& key, const std::string& value) {
    if (key == "a" || key == "b") return true;
    if (key == "c") return !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
    return false;
}

TEST(SettingsFile, LinesAreTakenOrCountedOneByOne) {
    const struct {
        std::string bytes;
        std::map<std::string, std::string> values;
        int32_t ignored;
    } cases[] = {
        {"a=1\nb=two words\nc=3\n", {{"a", "1"}, {"b", "two words"}, {"c", "3"}}, 0},
        {"a=1\r\nb=x=y", {{"a", "1"}, {"b", "x=y"}}, 0},             // CR LF; "=" in a value; no last LF
        {"a=1\na=2\n", {{"a", "2"}}, 0},                               // the later line wins
        {"\n# note\n\r\na=\n", {{"a", ""}}, 0},                         // blank and comment lines
        {"c=x\nd=1\n=1\nnoequals\n", {}, 4},                           // wrong type, unknown, no key, no "="
        {"a=\xC3\xA4\xE2\x82\xAC\n", {{"a", "\xC3\xA4\xE2\x82\xAC"}}, 0},  // UTF-8
        {"a=\xC3\nb=\xC0\xAF\nb=\xED\xA0\x80\na=\x01\nb=\t\n", {}, 5},     // cut, overlong, surrogate, controls
        {"a=" + std::string(kMaxSettingLine, 'x') + "\nb=ok", {{"b", "ok"}}, 1},
    };
    for (const auto& c : cases) {
        const SettingsRead r = parseSettings(c.bytes, accepted);
        EXPECT_EQ(r.values, c.values) << c.bytes.substr(0, 40);
        EXPECT_EQ(r.ignored, c.ignored) << c.bytes.substr(0, 40);
    }
}

TEST(SettingsFile, WrittenFilesReadBackAndLeaveOutWhatCouldNot) {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bfm_settings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string path = pattern + "/config/bitmapfont/maker.conf";  // two folders to make
    const std::map<std::string, std::string> values = {
        {"a", "1"}, {"b", "\xC3\xA4 = x"}, {"c", "42"}, {"bad\nkey", "1"}, {"b2", "line\nbreak"}, {"k=", "v"}};
    ASSERT_TRUE(writeSettingsFile(path, values));
    std::string text;
    ASSERT_TRUE(readWholeFile(path, text));
    EXPECT_EQ(text, "a=1\nb=\xC3\xA4 = x\nc=42\n");
    SettingsRead r;
    ASSERT_TRUE(readSettingsFile(path, accepted, r));
    EXPECT_EQ(r.values, (std::map<std::string, std::string>{{"a", "1"}, {"b", "\xC3\xA4 = x"}, {"c", "42"}}));
    EXPECT_EQ(r.ignored, 0);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    EXPECT_FALSE(readSettingsFile(pattern + "/none.conf", accepted, r));
    EXPECT_TRUE(r.values.empty());
    // A folder where the file should go: refused, nothing left behind.
    ASSERT_TRUE(std::filesystem::create_directory(pattern + "/taken"));
    EXPECT_FALSE(writeSettingsFile(pattern + "/taken", values));
    EXPECT_FALSE(std::filesystem::exists(pattern + "/taken.new"));
    std::filesystem::remove_all(pattern);
}

}  // namespace
