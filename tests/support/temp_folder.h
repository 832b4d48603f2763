// A test's own folder under the system's temporary folder, and whole-file
// reads and writes for its checks.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Made at construction, removed with everything in it at destruction, so an
// ASSERT that leaves a test early leaves nothing behind. With enter, it is
// the current directory from construction until destruction, which puts the
// previous one back. made() is false (and the test has failed) when the
// folder could not be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix, bool enter = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a folder like " << pattern;
            return;
        }
        std::error_code ec;
        path_ = std::filesystem::canonical(pattern, ec);  // as getcwd reports it
        if (ec) path_ = pattern;
        if (enter) {
            home_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempFolder() {
        std::error_code ec;
        if (!home_.empty()) std::filesystem::current_path(home_, ec);
        if (path_.empty()) return;
        // A test may have taken its own rights away to provoke a failure.
        for (const auto& e : std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec)) {
            if (e.is_directory(ec) && !e.is_symlink(ec))
                std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_, home_;
};

// Every byte of the file at path ("" when it cannot be read).
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes bytes as the whole file at path; false when that failed.
inline bool writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}
