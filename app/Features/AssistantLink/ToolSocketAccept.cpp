#include "Features/AssistantLink/ToolSocketParts.hpp"

#include "Platform/Log.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vellquin {

using namespace ToolSocketParts;

void ToolSocket::closeAfterFailure(int fd, int error) {
    {
        std::lock_guard guard(lock_);
        if (stopping_ || fd_ != fd) return;
        ::close(fd_);
        fd_ = -1;
        unlinkOwn();
    }
    Log::app().error("tool socket: accept failed, closed: " + errnoText(error));
}

void ToolSocket::reapConnections() {
    std::list<Shared::Served> ended;
    {
        std::lock_guard guard(shared_->servedLock);
        for (auto one = shared_->served.begin(); one != shared_->served.end();) {
            auto next = std::next(one);
            if (one->finished) ended.splice(ended.end(), shared_->served, one);
            one = next;
        }
    }
    // Each has let go of the lock for good; joining it waits on nothing.
    for (Shared::Served& one : ended) one.thread.join();
}

void ToolSocket::acceptLoop(int fd, int watch) {
    using namespace std::chrono_literals;
    std::chrono::milliseconds pause{0};
    bool watching = watch >= 0;
    for (;;) {
        if (watching) {
            pollfd ready[2] = {{fd, POLLIN, 0}, {watch, POLLIN, 0}};
            if (::poll(ready, 2, -1) < 0 && errno == EINTR) continue;
            if (ready[1].revents != 0) {
                alignas(inotify_event) char events[4096];
                while (::read(watch, events, sizeof events) > 0) {
                }
                if (!stopping_ && lost()) {
                    // Told once; the owner starts a new socket, with a
                    // watch of its own.
                    watching = false;
                    Log::app().error("tool socket: " + path_ + " was removed or replaced; assistants cannot reach it");
                    shared_->tellLost(shared_);
                }
                if (ready[0].revents == 0) continue;
            }
        }
        int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            const int error = errno;
            if (stopping_) return;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO || error == EAGAIN) continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                if (pause == 0ms) Log::app().error("tool socket: accept paused: " + errnoText(error));
                pause = std::min<std::chrono::milliseconds>(std::max(pause * 2, 10ms), 1000ms);
                std::unique_lock guard(pauseLock_);
                pause_.wait_for(guard, pause, [this] { return stopping_.load(); });
                continue;
            }
            closeAfterFailure(fd, error);
            return;
        }
        pause = 0ms;

        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != limits_.ownerUID) {
            Log::app().error("tool socket: refused a connection from uid " + std::to_string(peer.uid));
            ::close(connection);
            continue;
        }
        std::shared_ptr<ByteBudget> held;
        bool full = shared_->open.load() >= limits_.maxConnections;
        // A process that holds fewer places takes one from the process
        // holding the most, an idle one or one whose reader reads none of
        // its reply; its own thread ends it at once, so the count is over
        // the cap only for that moment. (Fewer, not none: its last
        // connection may still be ending as it connects again.)
        if (full && makeRoom(shared_->placesOf(peer.pid))) full = false;
        if (full || !(held = shared_->admit(peer.pid))) {
            // Told, so the caller can say the app is busy rather than gone.
            // A fresh connection's send buffer takes the line whole.
            const std::string busy = ToolProtocol::busy();
            (void)!::send(connection, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(connection);
            continue;
        }
        shared_->open.fetch_add(1);
        reapConnections();
        std::lock_guard guard(shared_->servedLock);
        Shared::Served& served = shared_->served.emplace_back();
        served.connection = std::make_shared<Connection>(connection, peer.pid, std::move(held));
        try {
            served.thread = std::thread([shared = shared_, connection = served.connection] {
                pthread_setname_np(pthread_self(), "vellquin.client");
                serve(shared, connection);
                std::lock_guard guard(shared->servedLock);
                for (Shared::Served& one : shared->served) {
                    if (one.connection == connection) one.finished = true;
                }
            });
        } catch (const std::system_error&) {
            shared_->served.pop_back();
            shared_->leave(peer.pid);
            shared_->open.fetch_sub(1);
            ::close(connection);
        }
    }
}

} // namespace vellquin
