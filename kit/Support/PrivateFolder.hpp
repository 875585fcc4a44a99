#pragma once
// Folders only the user may enter: the per-user fallbacks in the temporary
// folder, the assistant socket's folder, the working folder of made Shortcut
// files. A folder is used only when lstat shows a real directory (never a
// symbolic link) owned by the user and closed to group and others, so a name
// that someone else made first in a shared folder is refused, not followed.

#include <sys/types.h>

#include <string>

namespace vellquin::PrivateFolder {

// Whether the folder at path is a real directory of uid with no access for
// group or others.
bool isPrivate(const std::string& path, uid_t uid);

// Makes the folder with mode 0700 when it is missing (its parent must
// exist), then checks it as isPrivate does.
bool ensure(const std::string& path, uid_t uid);

} // namespace vellquin::PrivateFolder
