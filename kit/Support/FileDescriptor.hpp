#pragma once

// An open file descriptor that is closed on every path out.

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace vellquin {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now and reports the error close gives (a late write error on
    // some file systems).
    std::error_code close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code() : std::error_code(errno, std::generic_category());
    }

private:
    int fd_;
};

} // namespace vellquin
