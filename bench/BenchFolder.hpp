#pragma once
// A fresh folder under the temporary folder for one benchmark, removed with
// everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellquin::bench {

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellquin-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

} // namespace vellquin::bench
