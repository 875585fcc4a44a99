#include "Core/DocumentFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vellquin::DocumentFile {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::error_code lastError() {
    return {errno, std::generic_category()};
}

} // namespace

Result read(const std::filesystem::path& file, std::size_t cap) {
    Result result;
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of
    // waiting for a writer; O_NOCTTY: a terminal never becomes ours.
    Descriptor descriptor{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (descriptor.fd < 0) {
        result.error = lastError();
        return result;
    }
    struct stat info {};
    if (::fstat(descriptor.fd, &info) != 0) {
        result.error = lastError();
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.error = std::make_error_code(std::errc::is_a_directory);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = std::make_error_code(std::errc::invalid_argument);
        return result;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > cap) {
        result.error = std::make_error_code(std::errc::file_too_large);
        return result;
    }
    // A regular file never blocks, but it may grow while being read: read at
    // most one byte past the cap to notice.
    result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(descriptor.fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            result.error = lastError();
            result.bytes.clear();
            return result;
        }
        if (count == 0) break;
        result.bytes.append(buffer, static_cast<std::size_t>(count));
        if (result.bytes.size() > cap) {
            result.error = std::make_error_code(std::errc::file_too_large);
            result.bytes.clear();
            return result;
        }
    }
    return result;
}

bool hasProposalExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return extension == ".vellquin";
}

std::string explain(const std::string& fileName, std::error_code error) {
    const std::string name = "\u201C" + fileName + "\u201D";
    if (error == std::errc::no_such_file_or_directory) {
        return "The file " + name + " couldn\u2019t be opened because there is no such file.";
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "The file " + name + " couldn\u2019t be opened because you don\u2019t have permission to view it.";
    }
    if (error == std::errc::file_too_large) {
        return "The file " + name + " couldn\u2019t be opened because it is too large.";
    }
    if (error == std::errc::is_a_directory || error == std::errc::invalid_argument) {
        return "The file " + name + " couldn\u2019t be opened because it isn\u2019t a regular file.";
    }
    return "The file " + name + " couldn\u2019t be opened.";
}

} // namespace vellquin::DocumentFile
