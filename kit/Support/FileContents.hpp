#pragma once
// The one way the programs read a whole file from disk: settings, stores,
// the bookmark key, documents, desktop and autostart entries, icons, the
// chat app's state, the blocking rules and their cache.
//
// The path is opened with O_NONBLOCK (opening a named pipe would otherwise
// wait for a writer that may never come, and a signal would not get the
// main loop back), O_NOCTTY and O_CLOEXEC. Only then is its type known:
// fstat on the opened descriptor, so nothing swapped in after a check is
// read. Anything but a regular file is refused with an error that names
// what was found; a file over the size cap is refused (EFBIG) before its
// bytes are read, and one that grows past the cap while being read too.
// Symbolic links are followed: the caller decides whether a link may be
// read at all.

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace vellquin::FileContents {

// Large enough for any file the programs keep.
inline constexpr std::size_t defaultMaxSize = 64u << 20;

struct Result {
    enum class Kind { bytes, missing, failed };
    Kind kind = Kind::missing;
    // The whole file, when kind is bytes.
    std::string bytes;
    // Why the read failed: an errno code, EFBIG over the cap, or one of
    // NotRegular for what is not a regular file.
    std::error_code error;

    bool hasBytes() const { return kind == Kind::bytes; }
};

// Reads the whole file. Nothing at the path (or a path through a plain
// file) is missing; anything else that stops the read is failed.
Result read(const std::filesystem::path& file, std::size_t maxSize = defaultMaxSize);

// What was found where a regular file was wanted. A folder's code compares
// equal to std::errc::is_a_directory, the others' to std::errc::invalid_argument.
enum class NotRegular { folder = 1, namedPipe, characterDevice, blockDevice, socket, other };

const std::error_category& notRegularCategory();
std::error_code make_error_code(NotRegular kind);
// Whether the read was refused because the path is not a regular file.
bool isNotRegular(std::error_code error);
// The code for a file mode (st_mode) that is not a regular file.
std::error_code notRegularError(unsigned mode);

} // namespace vellquin::FileContents

template <>
struct std::is_error_code_enum<vellquin::FileContents::NotRegular> : std::true_type {};
