#include "platform/config_folder.h"

#include <cstdlib>

namespace {

// The variable's value when it names an absolute path, else "".
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return "";
    return value;
}

}  // namespace

std::string configFolder(const std::string& program) {
    // A relative XDG_CONFIG_HOME is to be ignored, as if it were unset.
    std::string base = absoluteVariable("XDG_CONFIG_HOME");
    if (base.empty()) {
        const std::string home = absoluteVariable("HOME");
        if (home.empty()) return "";
        base = home + (home.back() == '/' ? "" : "/") + ".config";
    }
    return base + (base.back() == '/' ? "" : "/") + program;
}
