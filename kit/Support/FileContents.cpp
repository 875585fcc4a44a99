/*
 * Reads a whole regular file into memory under a size cap, and gives other file types an error
 * category of their own. read() opens the path, checks type and size on the descriptor, then
 * copies in chunks. Each refusal leaves through failed(), while an absent path returns the default
 * Result, whose kind is missing.
 */
#include "Support/FileContents.hpp"
#include "Support/FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellquin::FileContents {

namespace {

// Must run before another call can change errno; in read() it is evaluated before the descriptor's
// destructor closes the file.
std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

using Descriptor = FileDescriptor;

class NotRegularCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "file type"; }

    std::string message(int value) const override {
        switch (static_cast<NotRegular>(value)) {
        case NotRegular::folder: return "is a folder, not a regular file";
        case NotRegular::namedPipe: return "is a named pipe, not a regular file";
        case NotRegular::characterDevice: return "is a character device, not a regular file";
        case NotRegular::blockDevice: return "is a block device, not a regular file";
        case NotRegular::socket: return "is a socket, not a regular file";
        case NotRegular::other: break;
        }
        return "is not a regular file";
    }

    // Callers that only know errno's words still tell a folder from the rest.
    bool equivalent(int value, const std::error_condition& condition) const noexcept override {
        if (static_cast<NotRegular>(value) == NotRegular::folder) {
            return condition == std::errc::is_a_directory;
        }
        return condition == std::errc::invalid_argument;
    }
};

Result failed(std::error_code error) {
    Result result;
    result.kind = Result::Kind::failed;
    result.error = error;
    return result;
}

} // namespace

const std::error_category& notRegularCategory() {
    // Error categories compare by address, so isNotRegular() relies on this being the one
    // instance.
    static const NotRegularCategory category;
    return category;
}

std::error_code make_error_code(NotRegular kind) {
    return {static_cast<int>(kind), notRegularCategory()};
}

bool isNotRegular(std::error_code error) {
    return error.category() == notRegularCategory();
}

// Expects a mode already known not to be regular: a regular one would also come out as other. Each
// return converts to an error_code through make_error_code().
std::error_code notRegularError(unsigned mode) {
    if (S_ISDIR(mode)) return NotRegular::folder;
    if (S_ISFIFO(mode)) return NotRegular::namedPipe;
    if (S_ISCHR(mode)) return NotRegular::characterDevice;
    if (S_ISBLK(mode)) return NotRegular::blockDevice;
    if (S_ISSOCK(mode)) return NotRegular::socket;
    return NotRegular::other;
}

Result read(const std::filesystem::path& file, std::size_t maxSize) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        // ENOTDIR arises when a parent in the path is a plain file, as in "notes.txt/x".
        if (errno == ENOENT || errno == ENOTDIR) return {};
        // A socket cannot be opened at all; say what it is.
        if (errno == ENXIO) {
            struct stat info {};
            // With no descriptor to ask, the path is looked up again, only to choose which error
            // to return.
            if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return failed(notRegularError(info.st_mode));
            return failed(std::error_code(ENXIO, std::generic_category()));
        }
        return failed(lastError());
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failed(lastError());
    if (!S_ISREG(info.st_mode)) return failed(notRegularError(info.st_mode));
    // A file of exactly maxSize bytes passes.
    if (static_cast<std::uintmax_t>(info.st_size) > maxSize) {
        return failed(std::make_error_code(std::errc::file_too_large));
    }
    // A regular file never blocks; the flag only matters for the open.
    int flags = ::fcntl(fd.get(), F_GETFL);
    // Clears just the one flag and keeps the other status flags.
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(lastError());

    std::string bytes;
    // The size it has now, so a large file is not copied as it grows; one
    // that grows meanwhile is still read to its end, up to the cap.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A signal came before any byte was read, so the read is simply repeated.
            if (errno == EINTR) continue;
            return failed(lastError());
        }
        if (n == 0) break;
        // Checked before appending, so bytes never exceeds the cap: with a cap of 100 and 60 held,
        // a chunk of 40 fits and 41 fails. The size check above cannot replace this, as files
        // under /proc can report size 0 yet have content.
        if (bytes.size() + static_cast<std::size_t>(n) > maxSize) {
            return failed(std::make_error_code(std::errc::file_too_large));
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    Result result;
    result.kind = Result::Kind::bytes;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace vellquin::FileContents
