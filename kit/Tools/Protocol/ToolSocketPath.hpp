#pragma once
// Where the assistant socket lives. On Linux the app and vellquin-mcp see the
// same file system, so both sides work the path out the same way:
//
//   $XDG_RUNTIME_DIR/vellquin/vellquin.sock
//
// When XDG_RUNTIME_DIR is unset or empty (assistants often start vellquin-mcp
// with a bare environment) the runtime folder is /run/user/<uid> if it is the
// user's own private folder, else Vellquin-<uid> in the temporary folder
// ($TMPDIR or /tmp), made 0700 and used only while PrivateFolder accepts it.
// There is never a shared name in /tmp. The app makes the "vellquin" folder
// (0700) and binds the socket (0600) in it.

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellquin::ToolSocketPath {

inline constexpr std::string_view fileName = "vellquin.sock";
inline constexpr std::string_view folderName = "vellquin";
// The app's identifier: its D-Bus name and application id.
inline constexpr std::string_view bundleID = "com.tessaloven.Vellquin";

// What the path depends on; tests give their own.
struct Environment {
    std::optional<std::string> runtimeDirectory; // XDG_RUNTIME_DIR
    std::string temporaryDirectory = "/tmp";     // TMPDIR
    uid_t uid = 0;
    std::string userRuntimeRoot = "/run/user";

    // The running process's environment and user.
    static Environment current();
};

// The user's runtime folder as described above; nothing when the fallback
// folder exists but is not the user's own private folder.
std::optional<std::string> runtimeFolder(const Environment& environment);
// The fallback: Vellquin-<uid> in the temporary folder, made or not.
std::string fallbackFolder(const Environment& environment);
// The socket's folder and the socket file.
std::optional<std::string> folder(const Environment& environment);
std::optional<std::string> path(const Environment& environment);

// A Unix-domain address for path. sun_path holds 108 bytes with the
// terminating zero; a path that does not fit (or holds a zero byte) gives
// nothing rather than a truncated address.
struct Address {
    sockaddr_un address;
    socklen_t length;
};
std::optional<Address> address(std::string_view path);

} // namespace vellquin::ToolSocketPath
