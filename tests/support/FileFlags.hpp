#pragma once
// A folder's flags as chattr sets them, for the cases that make one
// immutable, and the ways the cases block the assistant socket's folder.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vellquin::testing {

// Sets or clears the folder's immutable flag; false when the file system or
// the user's rights do not allow it.
inline bool setImmutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// A way of standing in the socket's folder's way in a runtime folder, and of
// clearing it again; the line the socket logs when it cannot listen.
struct SocketFolderBlock {
    const char* name;
    // False when it cannot be done here (flags need a file system that keeps
    // them and the right to set them).
    std::function<bool(const std::filesystem::path& runtime)> block;
    std::function<bool(const std::filesystem::path& runtime)> clear;
    const char* logged;
};

inline std::vector<SocketFolderBlock> socketFolderBlocks() {
    namespace fs = std::filesystem;
    return {
        {"a file in its folder's place",
         [](const fs::path& runtime) {
             std::ofstream(runtime / "vellquin") << "in the way";
             return true;
         },
         [](const fs::path& runtime) { return fs::remove(runtime / "vellquin"); }, "tool socket: not a folder"},
        {"its folder open to others",
         [](const fs::path& runtime) {
             fs::create_directory(runtime / "vellquin");
             fs::permissions(runtime / "vellquin", fs::perms::all);
             return true;
         },
         [](const fs::path& runtime) {
             fs::permissions(runtime / "vellquin", fs::perms::owner_all);
             return true;
         },
         "tool socket: folder is not private"},
        {"an immutable runtime folder", [](const fs::path& runtime) { return setImmutable(runtime, true); },
         [](const fs::path& runtime) { return setImmutable(runtime, false); }, "tool socket: cannot make"},
    };
}

} // namespace vellquin::testing
