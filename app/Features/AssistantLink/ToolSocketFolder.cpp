#include "Features/AssistantLink/ToolSocketParts.hpp"

#include "Platform/Log.hpp"
#include "Support/PrivateFolder.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vellquin {

using namespace ToolSocketParts;

int ToolSocketParts::probeError(int probe, const ToolSocketPath::Address& address) {
    int result;
    do {
        result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address.address), address.length);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
    if (errno != EINPROGRESS && errno != EAGAIN) return errno;
    pollfd wait{probe, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&wait, 1, ToolSocket::probeTimeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return 0;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(probe, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

std::string ToolSocketParts::errnoText(int error) {
    return std::strerror(error);
}

bool ToolSocket::refuse(const std::string& logged, std::string sentence) {
    Log::app().error("tool socket: " + logged);
    refusal_ = std::move(sentence);
    return false;
}

std::optional<std::string> ToolSocket::refusal() const {
    std::lock_guard guard(lock_);
    return refusal_;
}

bool ToolSocket::preparePath() {
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    if (!PrivateFolder::ensure(folder, ::geteuid())) {
        struct stat found {};
        if (::lstat(folder.c_str(), &found) != 0) {
            // Made again for the reason it is not: its parent gone, say.
            const std::string why = errnoText(::mkdir(folder.c_str(), 0700) == 0 ? EAGAIN : errno);
            return refuse("cannot make " + folder + ": " + why,
                          std::string(cannotReach) + "the folder " + folder +
                              ", where they would connect, could not be made (" + why + "). Make sure " +
                              std::filesystem::path(folder).parent_path().string() + " is a folder of yours" +
                              thenOpenAgain);
        }
        if (!S_ISDIR(found.st_mode)) {
            return refuse("not a folder, left alone: " + folder,
                          std::string(cannotReach) + "something that is not a folder stands at " + folder +
                              ", where they would connect, and Vellquin leaves it alone. Move it out of the way" +
                              thenOpenAgain);
        }
        return refuse("folder is not private: " + folder,
                      std::string(cannotReach) + "the folder " + folder +
                          ", where they would connect, belongs to another user or is open to others, so Vellquin "
                          "does not use it. Remove that folder if it is yours (Vellquin makes it again)" +
                          thenOpenAgain);
    }
    struct stat status {};
    if (::lstat(path_.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        const std::string why = errnoText(errno);
        return refuse("cannot look at " + path_ + ": " + why,
                      std::string(cannotReach) + path_ + ", where they would connect, cannot be looked at (" + why +
                          "). Make sure its folder is yours" + thenOpenAgain);
    }
    if (!S_ISSOCK(status.st_mode)) {
        return refuse("not a socket, left alone: " + path_,
                      std::string(cannotReach) + "something that is not its socket stands at " + path_ +
                          ", where they would connect, and Vellquin leaves it alone. Move it out of the way" +
                          thenOpenAgain);
    }
    // A socket somebody still answers on belongs to another instance.
    std::optional<ToolSocketPath::Address> address = ToolSocketPath::address(path_);
    if (!address) return true;
    // Asked without blocking: a listener that never accepts must not hold
    // the main thread.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return false;
    const int error = probeError(probe, *address);
    ::close(probe);
    if (error != ECONNREFUSED) {
        return refuse("another Vellquin serves " + path_,
                      "Assistants can\u2019t reach this Vellquin: another copy of Vellquin already answers them at " +
                          path_ + ". Quit the other copy" + thenOpenAgain);
    }
    ::unlink(path_.c_str());
    return true;
}

void ToolSocket::unlinkOwn() {
    // Another copy's socket made since, or anything else, stays.
    struct stat found {};
    if (::lstat(path_.c_str(), &found) != 0 || found.st_dev != boundDevice_ || found.st_ino != boundInode_) return;
    ::unlink(path_.c_str());
}

bool ToolSocket::lost() const {
    struct stat found {};
    if (::lstat(path_.c_str(), &found) != 0) return errno == ENOENT || errno == ENOTDIR;
    return !S_ISSOCK(found.st_mode) || found.st_dev != boundDevice_ || found.st_ino != boundInode_;
}

} // namespace vellquin
