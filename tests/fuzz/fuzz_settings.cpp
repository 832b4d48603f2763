// maker.conf as the maker reads it: any bytes parse without fault, every
// line is either taken or counted, what is taken is a value the maker's
// fields accept, and what the writer makes of the taken values reads back
// to the same values with nothing ignored.
#include <string>

#include "maker/maker_settings.h"
#include "maker/settings_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const SettingsRead read = parseSettings(bytes, makerSettingAccepted);
    size_t lines = 0;
    for (char c : bytes) lines += c == '\n';
    FUZZ_CHECK(read.ignored >= 0 && static_cast<size_t>(read.ignored) <= lines + 1);
    FUZZ_CHECK(read.values.size() + static_cast<size_t>(read.ignored) <= lines + 1);
    for (const auto& [key, value] : read.values) FUZZ_CHECK(makerSettingAccepted(key, value));

    const SettingsRead again = parseSettings(settingsText(read.values), makerSettingAccepted);
    FUZZ_CHECK(again.ignored == 0);
    FUZZ_CHECK(again.values == read.values);
    return 0;
}
