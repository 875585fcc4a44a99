/*
 * Opens, watches and shuts down the listening end of a Unix socket. start() runs under lock_ and
 * hands over to listenAt(), which publishes fd_ and launches the accept thread only once the
 * socket listens; a failed attempt leaves a retry watch instead. What the connection threads need
 * lives in shared_, behind locks of its own, so closing them does not involve lock_. Teardown runs
 * the other way round: the accept thread is joined first, then the connections are drained, shut
 * down and joined.
 */
#include "Features/AssistantLink/ToolSocketParts.hpp"

#include "Platform/Log.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <list>
#include <string>
#include <utility>

namespace vellquin {

using namespace ToolSocketParts;

// The values are positional and must follow the order of the members in Limits. With 32 of 128
// connections, one process's share is a quarter: one longest request of the four held, and 32 of
// the 128 MiB of replies.
ToolSocket::Limits ToolSocket::Limits::standard() {
    return {ToolProtocol::maxRequestBytes,
            128,
            ::geteuid(),
            4 * ToolProtocol::maxRequestBytes,
            seconds(10),
            seconds(10),
            32,
            std::size_t{128} << 20,
            4};
}

ToolSocket::ToolSocket(std::string path, Respond respond, Executor& executor, Limits limits)
    : path_(std::move(path)), shared_(std::make_shared<Shared>(std::move(respond), limits, executor)),
      limits_(limits) {}

// stop() comes first, so no connection is accepted after endConnections() has taken the list.
// Shared may outlive the socket, so its executor and hooks are cleared under its lock.
ToolSocket::~ToolSocket() {
    stop();
    endConnections();
    std::lock_guard guard(shared_->lock);
    shared_->executor = nullptr;
    shared_->afterLargeWork = nullptr;
    shared_->onLost = nullptr;
}

void ToolSocket::setAfterLargeWork(std::function<void()> hook) {
    std::lock_guard guard(shared_->lock);
    shared_->afterLargeWork = std::move(hook);
}

void ToolSocket::setOnLost(std::function<void()> hook) {
    std::lock_guard guard(shared_->lock);
    shared_->onLost = std::move(hook);
}

bool ToolSocket::isListening() {
    std::lock_guard guard(lock_);
    return fd_ >= 0;
}

std::size_t ToolSocket::openConnections() const {
    return shared_->open.load();
}

std::size_t ToolSocket::heldBytes() const {
    return shared_->held.held();
}

std::size_t ToolSocket::replyBytes() const {
    return shared_->replies.held();
}

void ToolSocket::endConnections() {
    std::list<Shared::Served> served;
    {
        std::lock_guard guard(shared_->servedLock);
        // Moved out so that servedLock is not held during the waits and joins below.
        served = std::move(shared_->served);
        shared_->served.clear();
    }
    // A reply already given goes out first: the call it answers may have
    // changed the library, and closed unanswered it looked failed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMilliseconds);
    // The deadline is shared: if the first connection takes 200 of the 250 ms, 50 are left for all
    // the others.
    for (Shared::Served& one : served) {
        std::unique_lock guard(one.connection->lock);
        one.connection->answered.wait_until(guard, until, [&] {
            return !one.connection->replying && !one.connection->reply;
        });
    }
    // Every connection is shut down before the first join, so the threads wind up side by side;
    // the notify reaches one that sleeps on its condition instead of in a socket call.
    for (Shared::Served& one : served) {
        std::lock_guard guard(one.connection->lock);
        one.connection->ending = true;
        if (one.connection->fd >= 0) ::shutdown(one.connection->fd, SHUT_RDWR);
        one.connection->answered.notify_all();
    }
    shared_->wakeTurns();
    for (Shared::Served& one : served) {
        if (one.thread.joinable()) one.thread.join();
    }
}

bool ToolSocket::start() {
    std::lock_guard guard(lock_);
    if (fd_ >= 0) return true;
    // An accept thread that ended after a failure has let go of the lock for
    // good; joining it here cannot wait on us.
    if (acceptThread_.joinable()) acceptThread_.join();
    endRetryWatch();

    std::optional<ToolSocketPath::Address> address = ToolSocketPath::address(path_);
    if (!address) {
        // No retry watch here: no change on disk makes the path shorter. On Linux sun_path has 108
        // bytes, so 107 are left beside the closing zero.
        return refuse("path too long: " + path_,
                      std::string(cannotReach) + "the path where they would connect, " + path_ + ", is longer than " +
                          std::to_string(sizeof(sockaddr_un::sun_path) - 1) +
                          " bytes, more than a socket can have. Start Vellquin in a session whose runtime folder "
                          "(XDG_RUNTIME_DIR) has a shorter path" +
                          thenOpenAgain);
    }
    if (listenAt(*address)) return true;
    // Whatever stood in the way may go: the socket is made again then, as
    // when its folder is removed.
    watchForRetry();
    return false;
}

bool ToolSocket::listenAt(const ToolSocketPath::Address& address) {
    if (!preparePath()) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // Kept before close(), which may overwrite errno.
        const std::string why = errnoText(errno);
        return refuse("socket() failed: " + why,
                      std::string(cannotReach) + "its socket could not be made (" + why + ")" + thenOpenAgain);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
        const std::string why = errnoText(errno);
        ::close(fd);
        return refuse("bind failed: " + why, std::string(cannotReach) + "its socket at " + path_ +
                                                 " could not be opened (" + why + ")" + whenFolderChanges);
    }
    // The folder is closed to others, so the moment before chmod exposes
    // nothing.
    ::chmod(path_.c_str(), 0600);
    // Until this succeeds connects are refused, so the mode is already set when the first client
    // gets in. From bind on the file exists, hence the unlink on failure.
    if (::listen(fd, backlog) != 0) {
        const std::string why = errnoText(errno);
        ::close(fd);
        ::unlink(path_.c_str());
        return refuse("listen failed: " + why, std::string(cannotReach) + "its socket at " + path_ +
                                                   " could not be opened (" + why + ")" + thenOpenAgain);
    }
    refusal_.reset();
    fd_ = fd;
    struct stat bound {};
    if (::lstat(path_.c_str(), &bound) == 0) {
        boundDevice_ = bound.st_dev;
        boundInode_ = bound.st_ino;
    }
    // The folder is watched for the socket going: without it assistants
    // would be told the app is not running while it is.
    int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    // The first two events concern entries in the folder, the SELF ones the folder itself. The
    // last two flags make the call fail on a non-directory or a symbolic link.
    if (watch >= 0 && ::inotify_add_watch(watch, folder.c_str(),
                                          IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                              IN_DONT_FOLLOW) < 0) {
        const int error = errno;
        ::close(watch);
        watch = -1;
        // close() may have changed errno, which the log line below reads. Listening goes on
        // without a watch.
        errno = error;
    }
    if (watch < 0) Log::app().error("tool socket: its folder cannot be watched: " + errnoText(errno));
    // Reset before the thread starts, which would otherwise find the flag a previous stop() left
    // set.
    stopping_ = false;
    acceptThread_ = std::thread([this, fd, watch] {
        pthread_setname_np(pthread_self(), "vellquin.tools");
        acceptLoop(fd, watch);
        if (watch >= 0) ::close(watch);
    });
    Log::app().notice("tool socket listening at " + path_);
    return true;
}

// The thread is taken out under lock_ but joined without it, since the accept thread may need that
// lock to finish after a failure.
void ToolSocket::stop() {
    std::thread thread;
    {
        std::lock_guard guard(lock_);
        endRetryWatch();
        // After an accept failure fd_ can be -1 while the ended thread still has to be joined.
        if (fd_ < 0 && !acceptThread_.joinable()) return;
        stopping_ = true;
        // Wakes a thread blocked in accept.
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        thread = std::move(acceptThread_);
    }
    {
        // Notifying under pauseLock_ keeps the wake from falling between a waiter's check and its
        // sleep.
        std::lock_guard guard(pauseLock_);
        pause_.notify_all();
    }
    if (thread.joinable()) thread.join();
    std::lock_guard guard(lock_);
    // Closed only after the join, so the accept loop never uses a descriptor number that has been
    // given out again; checked afresh because lock_ was released meanwhile.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        unlinkOwn();
    }
}

} // namespace vellquin
