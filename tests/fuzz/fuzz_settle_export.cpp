// An export's folder as killed exports, other programs and a hostile user
// may leave it: files, links (to files and folders outside, dangling),
// folders and pipes at the names the export uses (its lock, temporaries,
// commit markers, descriptor and pages) and at names of the input's own,
// markers of any text or naming the real ids of the files planted. The
// next export of that name settles the folder and commits its own files.
// Nothing outside the folder is ever written or removed, no link is
// written through, every temporary goes unless a marker that could not be
// finished keeps it, and the commit either succeeds with the new files in
// place or fails leaving nothing of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "export/output_files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// Every entry below a folder, links as themselves, with the bytes of files.
std::map<std::string, std::string> tree(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        std::string what = fs::is_symlink(st) ? "link " + fs::read_symlink(it->path(), ec).string()
                           : fs::is_directory(st) ? "folder"
                           : fs::is_regular_file(st) ? "file " + std::to_string(fs::file_size(it->path(), ec))
                                                     : "other";
        if (fs::is_regular_file(st)) {
            FILE* f = std::fopen(it->path().c_str(), "rb");
            if (f != nullptr) {
                char buf[4096];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) what.append(buf, n);
                std::fclose(f);
            }
        }
        out[it->path().string()] = what;
    }
    return out;
}

std::string hex16(uint64_t v) {
    char s[17];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(v));
    return s;
}

// head + 8 letters or digits + "." + up to 9 digits, as the export names
// its temporaries.
bool isTemporary(const std::string& name, const std::string& head) {
    if (name.size() < head.size() + 10 || name.compare(0, head.size(), head) != 0 || name[head.size() + 8] != '.')
        return false;
    for (size_t i = head.size(); i < head.size() + 8; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    const std::string digits = name.substr(head.size() + 9);
    return digits.size() <= 9 && digits.find_first_not_of("0123456789") == std::string::npos;
}

uint64_t idOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzFolder();
    emptyFuzzFolder();
    FuzzBytes in(data, size);
    FUZZ_CHECK(makeDirectory("D") && makeDirectory("outside") && makeDirectory("outside/sub"));
    FUZZ_CHECK(writeFuzzFile("outside/keep", "outside the folder"));
    FUZZ_CHECK(writeFuzzFile("outside/sub/f.fnt", "outside too"));
    FUZZ_CHECK(writeFuzzFile("D/user.txt", "the user's"));

    const std::string head = "." + outputKey("f") + ".";
    const std::vector<std::string> known = {
        "f.fnt", "f_0.png", "f_1.png", "f_7.png", head + "lock",
        head + "AAAAAAAA.0", head + "AAAAAAAA.1", head + "AAAAAAAA.2", head + "AAAAAAAA.commit",
        head + "BBBBBBBB.0", head + "BBBBBBBB.commit", head + "BBBBBBBB.x", "user.txt",
    };
    // Entries planted: kind, name, bytes.
    const size_t count = in.u8() % 12;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t kind = in.u8() % 6;
        const uint8_t pick = in.u8();
        std::string name;
        if (pick < known.size() * 16) {
            name = known[pick % known.size()];
        } else {
            name = in.take(in.u8() % 24);
            for (char& c : name)
                if (c == '/' || c == '\0') c = '_';
            if (name.empty() || name == "." || name == "..") continue;
        }
        const std::string path = "D/" + name;
        std::error_code ec;
        fs::remove_all(path, ec);
        const std::string bytes = in.take(in.u16() % 512);
        switch (kind) {
            case 0: writeFuzzFile(path, bytes); break;
            case 1: fs::create_symlink("../outside/keep", path, ec); break;
            case 2: fs::create_symlink("../outside/sub", path, ec); break;
            case 3: fs::create_symlink("../outside/none", path, ec); break;
            case 4: fs::create_directory(path, ec); break;
            case 5: mkfifo(path.c_str(), 0600); break;
        }
    }
    // A marker the way a committed export writes it, naming the ids of
    // what was planted, so that finishing and undoing are reached too.
    const uint8_t markerLines = in.u8();
    if (markerLines & 0x80) {
        std::string text = "staged\n";
        for (int line = 0; line < (markerLines & 3) + 1; ++line) {
            const uint8_t which = in.u8();
            const std::string final = known[which % 4];
            const std::string idFrom = (which & 0x10) ? "D/" + final : "D/" + head + "AAAAAAAA." + std::to_string(line);
            text += hex16(idOf(idFrom)) + " " + final + "\n";
        }
        const uint8_t stale = in.u8();
        if (stale & 1) text += "stale f_7.png\n";
        if (stale & 2) text += "stale ../outside/keep\n";
        if (stale & 4) text += "stale " + in.take(in.u8() % 16) + "\n";
        if (!(stale & 8)) text += "end\n";
        std::error_code ec;
        fs::remove_all("D/" + head + "AAAAAAAA.commit", ec);
        writeFuzzFile("D/" + head + "AAAAAAAA.commit", text);
    }
    const auto outside = tree("outside");

    // The next export: settle, then its own files committed.
    bool opened = false, committed = false;
    {
        OutputFiles out;
        std::string why;
        // Something other than a file at the lock's name stops the export
        // before it settles anything.
        opened = out.open("D", "f", "f_0.png", false, why);
        if (opened) {
            const bool written = out.set().write("f_0.png", "new page", why) && out.set().write("f.fnt", "new descriptor", why);
            if (written && out.set().place(out.stalePages("f.fnt", "f"), why)) {
                out.set().complete();
                committed = true;
            }
        }
    }
    FUZZ_CHECK(tree("outside") == outside);

    if (!opened) return 0;
    // What is left of the export's own names: temporaries only where a
    // marker stays for a later settle.
    bool markerLeft = false;
    std::vector<std::string> temporaries;
    for (const auto& e : fs::directory_iterator("D")) {
        const std::string name = e.path().filename().string();
        if (name.rfind(head, 0) != 0 || !fs::is_regular_file(e.symlink_status())) continue;
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".commit") == 0) {
            markerLeft = true;
        } else if (isTemporary(name, head)) {
            temporaries.push_back(name);
        }
    }
    FUZZ_CHECK(markerLeft || temporaries.empty());
    if (committed) {
        const auto here = tree("D");
        FUZZ_CHECK(here.count("D/f.fnt") && here.at("D/f.fnt") == "file 14new descriptor");
        FUZZ_CHECK(here.count("D/f_0.png") && here.at("D/f_0.png") == "file 8new page");
    }
    return 0;
}
