#pragma once
// A folder that refuses writes as a real disk does: a read-only bind mount
// over it, a small tmpfs on it filled to the last page, or the folder made
// immutable. It takes root (the tests run as root); made() is false
// otherwise, and the case says so and is skipped. Undone when it goes (a
// mount detached, the flag cleared), so the folder can be removed.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace vellquin::testing {

class RefusingFolder {
public:
    enum class Kind { readOnly, full, immutable };

    // Sets or clears the immutable flag of a file or folder; false, with
    // errno, when it could not be.
    static bool markImmutable(const std::filesystem::path& path, bool on) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        const int error = errno;
        ::close(fd);
        errno = error;
        return done;
    }

    RefusingFolder(std::filesystem::path folder, Kind kind) : folder_(std::move(folder)), kind_(kind) {
        std::filesystem::create_directories(folder_);
        switch (kind_) {
        case Kind::readOnly:
            mounted_ = ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
            made_ = mounted_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
            break;
        case Kind::full:
            mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
            made_ = mounted_ && fill();
            break;
        case Kind::immutable: made_ = setImmutable(true); break;
        }
        if (!made_) why_ = std::error_code(errno, std::generic_category()).message();
    }
    ~RefusingFolder() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        if (kind_ == Kind::immutable && made_) setImmutable(false);
    }
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;

    bool made() const { return made_; }
    // Why it could not be made.
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return folder_; }
    // What the system says to a write there.
    std::string refusal() const {
        const int error = kind_ == Kind::readOnly ? EROFS : kind_ == Kind::full ? ENOSPC : EPERM;
        return std::error_code(error, std::generic_category()).message();
    }

private:
    // Writes a file until the tmpfs has no page left.
    bool fill() {
        const int file = ::open((folder_ / "filling").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0) return false;
        static const char block[4096] = {};
        while (::write(file, block, sizeof block) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(file);
        return full;
    }
    bool setImmutable(bool on) { return markImmutable(folder_, on); }

    std::filesystem::path folder_;
    Kind kind_;
    bool mounted_ = false;
    bool made_ = false;
    std::string why_;
};

} // namespace vellquin::testing
