/*
 * Creates a folder if needed, then judges whatever stands at the path from a single lstat.
 */
#include "Support/PrivateFolder.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace vellquin::PrivateFolder {

bool isPrivate(const std::string& path, uid_t uid) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

bool ensure(const std::string& path, uid_t uid) {
    // An existing path is not yet a failure; isPrivate() decides whether it will do.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivate(path, uid);
}

} // namespace vellquin::PrivateFolder
