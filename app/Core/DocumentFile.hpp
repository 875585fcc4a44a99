#pragma once
// Reading a document the person opens (a proposal document handed over by
// the desktop or the command line) on the main thread without letting the
// file block it: through FileContents, so only a regular file under the
// size cap is read and a FIFO or a device never is. Symbolic links are
// followed: the person picked the path.

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace vellquin::DocumentFile {

// Documents are a few kilobytes; this leaves room for a very large bar.
inline constexpr std::size_t maxSize = 16u << 20;

struct Result {
    std::string bytes;
    // Empty when the bytes are the whole file.
    std::error_code error;
};

Result read(const std::filesystem::path& file, std::size_t maxSize = DocumentFile::maxSize);


// The sentence that says why the file could not be read, for a person.
std::string explain(const std::string& fileName, std::error_code error);

} // namespace vellquin::DocumentFile
