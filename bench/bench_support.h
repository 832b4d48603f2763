// What several benchmarks share: the fastest time kept per row, a median of
// ratios, a run of character codes and a folder for the outputs of one run.
#pragma once
#include <stdlib.h>  // mkdtemp

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The fastest time seen per row name, in seconds.
inline std::map<std::string, double>& fastest() {
    static std::map<std::string, double> m;
    return m;
}
// Keeps seconds as the row's time when it is the row's fastest so far.
inline void keep(const std::string& name, double seconds) {
    auto it = fastest().find(name);
    if (it == fastest().end() || seconds < it->second) fastest()[name] = seconds;
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The codes a to b, both included.
inline std::vector<uint32_t> range(uint32_t a, uint32_t b) {
    std::vector<uint32_t> v;
    for (uint32_t c = a; c <= b; ++c) v.push_back(c);
    return v;
}

// A new folder under the system's temporary folder, made at the first call
// and the same for the whole run; the program removes it before it ends.
inline const std::string& outputFolder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return dir;
}
