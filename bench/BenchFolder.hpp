#pragma once
// A fresh folder under the temporary folder for one benchmark, removed with
// everything in it, and a way to put files into it.

#include <cstdio>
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

// Writes the bytes to the file, or ends the program.
inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

} // namespace vellquin::bench
