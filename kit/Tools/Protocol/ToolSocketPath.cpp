/*
 * Builds the socket's path in layers: path() extends folder(), which extends runtimeFolder(), and
 * an empty result at the bottom passes up unchanged. All of it works from an Environment value, so
 * only current() reads the process's variables. address() stands apart and turns a finished path
 * into the form socket calls take.
 */
#include "Tools/Protocol/ToolSocketPath.hpp"

#include "Support/PrivateFolder.hpp"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace vellquin::ToolSocketPath {

namespace {
// Copies the text, so the result does not depend on getenv's storage, which a later change to the
// environment may overwrite.
std::optional<std::string> nonEmpty(const char* value) {
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}
} // namespace

Environment Environment::current() {
    Environment environment;
    environment.runtimeDirectory = nonEmpty(std::getenv("XDG_RUNTIME_DIR"));
    environment.temporaryDirectory = nonEmpty(std::getenv("TMPDIR")).value_or("/tmp");
    environment.uid = getuid();
    return environment;
}

std::optional<std::string> runtimeFolder(const Environment& environment) {
    if (environment.runtimeDirectory && !environment.runtimeDirectory->empty()) return environment.runtimeDirectory;
    const std::string uid = std::to_string(environment.uid);
    std::string userFolder = environment.userRuntimeRoot + "/" + uid;
    // This folder is only tested, while the fallback below may be made: uid 1000 tries
    // /run/user/1000, then /tmp/Vellquin-1000.
    if (PrivateFolder::isPrivate(userFolder, environment.uid)) return userFolder;
    std::string fallback = fallbackFolder(environment);
    if (PrivateFolder::ensure(fallback, environment.uid)) return fallback;
    return std::nullopt;
}

std::string fallbackFolder(const Environment& environment) {
    return environment.temporaryDirectory + "/Vellquin-" + std::to_string(environment.uid);
}

std::optional<std::string> folder(const Environment& environment) {
    std::optional<std::string> base = runtimeFolder(environment);
    if (!base) return std::nullopt;
    return *base + "/" + std::string(folderName);
}

std::optional<std::string> path(const Environment& environment) {
    std::optional<std::string> socketFolder = folder(environment);
    if (!socketFolder) return std::nullopt;
    return *socketFolder + "/" + std::string(fileName);
}

std::optional<Address> address(std::string_view path) {
    Address result{};
    // The added 1 is the terminating zero: with a 108-byte sun_path, 107 bytes fit and 108 are
    // refused.
    if (path.empty() || path.size() + 1 > sizeof result.address.sun_path) return std::nullopt;
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    result.address.sun_family = AF_UNIX;
    // No terminator is copied; the zeroed result already holds one after the path.
    std::memcpy(result.address.sun_path, path.data(), path.size());
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return result;
}

} // namespace vellquin::ToolSocketPath
