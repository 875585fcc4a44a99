/*
 * Checks that the socket's path can be used, tells whether the bound socket still stands there,
 * and watches for a change after a start that failed. preparePath looks at the folder, then at the
 * path, and removes a socket file only when a probing connect is refused; refuse keeps the
 * sentence that refusal gives out. lost and unlinkOwn compare the path with the bound socket's
 * device and inode. watchForRetry compares snapshots of three places on its own thread, which
 * endRetryWatch stops and joins.
 */
#include "Features/AssistantLink/ToolSocketParts.hpp"

#include "Platform/Log.hpp"
#include "Support/PrivateFolder.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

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
    // Still undecided after the time-out counts as somebody being there, since preparePath removes
    // the file when the connect is refused.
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
                              onceDone);
        }
        // lstat does not follow links, so a symbolic link to a folder ends up here too.
        if (!S_ISDIR(found.st_mode)) {
            return refuse("not a folder, left alone: " + folder,
                          std::string(cannotReach) + "something that is not a folder stands at " + folder +
                              ", where they would connect, and Vellquin leaves it alone. Move it out of the way" +
                              onceDone);
        }
        return refuse("folder is not private: " + folder,
                      std::string(cannotReach) + "the folder " + folder +
                          ", where they would connect, belongs to another user or is open to others, so Vellquin "
                          "does not use it. Remove that folder if it is yours (Vellquin makes it again)" +
                          onceDone);
    }
    struct stat status {};
    if (::lstat(path_.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        const std::string why = errnoText(errno);
        return refuse("cannot look at " + path_ + ": " + why,
                      std::string(cannotReach) + path_ + ", where they would connect, cannot be looked at (" + why +
                          "). Make sure its folder is yours" + onceDone);
    }
    if (!S_ISSOCK(status.st_mode)) {
        return refuse("not a socket, left alone: " + path_,
                      std::string(cannotReach) + "something that is not its socket stands at " + path_ +
                          ", where they would connect, and Vellquin leaves it alone. Move it out of the way" +
                          onceDone);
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
    // ECONNREFUSED is what a socket file without a listener gives, and the only outcome that lets
    // the file be removed. On 0, or an error such as EACCES, it stays.
    if (error != ECONNREFUSED) {
        return refuse("another Vellquin serves " + path_,
                      "Assistants can\u2019t reach this Vellquin: another copy of Vellquin already answers them at " +
                          path_ + ". Quit the other copy" + onceDone);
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
    // Either error means the path, or a folder on the way to it, is gone. Another one, such as
    // EACCES, leaves the question open and does not count as lost.
    if (::lstat(path_.c_str(), &found) != 0) return errno == ENOENT || errno == ENOTDIR;
    return !S_ISSOCK(found.st_mode) || found.st_dev != boundDevice_ || found.st_ino != boundInode_;
}

namespace {

// One place as the socket's start met it: what stands there and its flags
// (immutable, append-only), which no inotify event tells of.
struct Place {
    // When lstat fails, only this is set, so a missing place that appears goes from ENOENT to 0
    // and compares as changed.
    int error = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    dev_t device = 0;
    ino_t inode = 0;
    int flags = 0;
    bool operator==(const Place&) const = default;
};

Place lookAt(const std::string& path) {
    Place place;
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0) {
        place.error = errno;
        return place;
    }
    // Times and sizes are left out, so an unrelated file made in a folder does not count as a
    // change of that folder.
    place.mode = found.st_mode;
    place.owner = found.st_uid;
    place.device = found.st_dev;
    place.inode = found.st_ino;
    if (S_ISDIR(found.st_mode)) {
        // O_DIRECTORY and O_NOFOLLOW hold even if the folder was swapped for something else since
        // the lstat. When it cannot be opened, the flags stay 0.
        const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (folder >= 0) {
            (void)::ioctl(folder, FS_IOC_GETFLAGS, &place.flags);
            ::close(folder);
        }
    }
    return place;
}

// The runtime folder, the socket's folder and the socket's path.
using Places = std::array<Place, 3>;

std::array<std::string, 3> placesOf(const std::string& path) {
    const std::filesystem::path socket(path);
    // For "/a/b/c.sock" this gives "/a", "/a/b" and "/a/b/c.sock".
    return {socket.parent_path().parent_path().string(), socket.parent_path().string(), path};
}

Places lookAt(const std::array<std::string, 3>& paths) {
    return {lookAt(paths[0]), lookAt(paths[1]), lookAt(paths[2])};
}

} // namespace

// Good for one change: the thread tells of it and ends. An earlier thread must have been joined
// through endRetryWatch first, because assigning to a joinable std::thread terminates the program.
// The thread works on shared_ and copies, so it does not touch the ToolSocket itself.
void ToolSocket::watchForRetry() {
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return;
    const std::array<std::string, 3> paths = placesOf(path_);
    // As it is now, right after the start that failed: any change from it
    // may be what the person did.
    const Places before = lookAt(paths);
    try {
        retryThread_ = std::thread([shared = shared_, wake, paths, before] {
            pthread_setname_np(pthread_self(), "vellquin.retry");
            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (watch >= 0) {
                const std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                           IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
                // Either may be missing or no folder: the looks see it then.
                (void)::inotify_add_watch(watch, paths[0].c_str(), mask);
                (void)::inotify_add_watch(watch, paths[1].c_str(), mask);
            }
            // inotify tells every change but a flag's; those are looked for
            // again, more seldom the longer nothing changes (a few lstat
            // calls, never on the main loop).
            using namespace std::chrono_literals;
            // Doubles only when poll times out: 250 ms, 500 ms, 1 s, 2 s, 4 s, then 8 s from there
            // on, which is about the longest a changed flag goes unnoticed.
            std::chrono::milliseconds pause = 250ms;
            for (;;) {
                pollfd ready[2] = {{wake, POLLIN, 0}, {watch, POLLIN, 0}};
                const int woke = ::poll(ready, watch >= 0 ? 2 : 1, static_cast<int>(pause.count()));
                if (woke < 0 && errno != EINTR) break;
                // Checked before the looks, so a watch being ended does not tell of a change found
                // in the same round.
                if (ready[0].revents != 0) break;
                if (watch >= 0 && ready[1].revents != 0) {
                    alignas(inotify_event) char events[4096];
                    // What the events say is not used: they are drained so that poll does not
                    // return at once again, and the look below decides.
                    while (::read(watch, events, sizeof events) > 0) {
                    }
                } else if (woke == 0) {
                    pause = std::min<std::chrono::milliseconds>(pause * 2, 8s);
                }
                // Compared with the first snapshot, not the last look, so a change made before the
                // inotify watches were in place is found too.
                if (lookAt(paths) != before) {
                    // The start that follows logs what it found.
                    shared->tellLost(shared);
                    break;
                }
            }
            // wake stays open here, since endRetryWatch may still write to it and closes it after
            // the join.
            if (watch >= 0) ::close(watch);
        });
    } catch (const std::system_error&) {
        ::close(wake);
        return;
    }
    retryWake_ = wake;
}

// A thread that has told its change and ended is still joinable, so it is cleaned up here as well.
// The write ends a poll that could otherwise sleep for 8 s, and the close has to follow the join
// because the thread polls that descriptor. The retry thread must not call this, as it would join
// itself.
void ToolSocket::endRetryWatch() {
    if (!retryThread_.joinable()) return;
    const std::uint64_t one = 1;
    (void)!::write(retryWake_, &one, sizeof one);
    retryThread_.join();
    ::close(retryWake_);
    retryWake_ = -1;
}

} // namespace vellquin
