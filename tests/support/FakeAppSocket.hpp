#pragma once
// A stand-in for the app's assistant socket: it accepts connections one at a
// time, reads one request line from each, records it, sends what the handler
// gives and closes the connection; or turns every connection away unread.
// A request the handler gives nothing for is held unanswered, as the app
// holds a proposal while the person decides, and the next is served; the
// test answers it, or sees its peer close it. Header-only for tests and
// benchmarks.

#include "WaitLimit.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vellquin::testing {

class FakeAppSocket {
public:
    // Given the request line (without its newline), the bytes to send back;
    // nothing holds the connection unanswered.
    using Handler = std::function<std::optional<std::string>(const std::string& request)>;

    // Every connection gets these bytes at once, unread, and is closed, as
    // the app turns connections away at its limit.
    struct TurnAway {
        std::string bytes;
    };

    FakeAppSocket(const std::string& path, Handler handler) : handler_(std::move(handler)) { start(path); }
    FakeAppSocket(const std::string& path, TurnAway turnAway) : turnAway_(std::move(turnAway)) { start(path); }

    ~FakeAppSocket() {
        char byte = 0;
        (void)!::write(wake_[1], &byte, 1);
        thread_.join();
        for (const Held& held : held_) {
            if (held.fd >= 0) close(held.fd);
        }
        close(listener_);
        close(wake_[0]);
        close(wake_[1]);
    }

    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Connections accepted so far.
    int connections() const { return connections_.load(); }

    // Waits until count requests are held; false when the time ran out.
    bool waitForHeld(std::size_t count, std::chrono::milliseconds timeout = waitLimit) {
        std::unique_lock lock(mutex_);
        return heldChanged_.wait_for(lock, timeout, [&] { return held_.size() >= count; });
    }

    // The held request whose line contains text; -1 when none does.
    int heldIndex(const std::string& text) const {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (held_[i].request.find(text) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    }

    // Whether the peer closed the held connection, waiting for it at most
    // timeout.
    bool closedByPeer(int index, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        const int fd = heldFD(index);
        if (fd < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            char byte;
            const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd wait{fd, POLLIN | POLLRDHUP, 0};
            poll(&wait, 1, static_cast<int>(left.count()));
        }
    }

    // Sends the bytes on the held connection and closes it.
    void answerHeld(int index, const std::string& bytes) {
        int fd;
        {
            std::lock_guard lock(mutex_);
            fd = std::exchange(held_.at(static_cast<std::size_t>(index)).fd, -1);
        }
        if (fd < 0) return;
        sendAll(fd, bytes);
        close(fd);
    }

private:
    void start(const std::string& path) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        unlink(path.c_str());
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
            throw std::runtime_error("cannot listen on " + path);
        }
        if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        thread_ = std::thread([this] { serve(); });
    }

    static void sendAll(int connection, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
    }

    void serve() {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            connections_.fetch_add(1);
            if (turnAway_) {
                sendAll(connection, turnAway_->bytes);
                close(connection);
                continue;
            }
            std::string request;
            char buffer[65536];
            for (;;) {
                ssize_t n = read(connection, buffer, sizeof buffer);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
                if (request.find('\n') != std::string::npos) break;
            }
            request = request.substr(0, request.find('\n'));
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            std::optional<std::string> reply = handler_(request);
            if (!reply) {
                std::lock_guard lock(mutex_);
                held_.push_back({request, connection});
                heldChanged_.notify_all();
                continue;
            }
            sendAll(connection, *reply);
            close(connection);
        }
    }

    struct Held {
        std::string request;
        // -1 once answered.
        int fd;
    };

    int heldFD(int index) const {
        std::lock_guard lock(mutex_);
        if (index < 0 || static_cast<std::size_t>(index) >= held_.size()) return -1;
        return held_[static_cast<std::size_t>(index)].fd;
    }

    Handler handler_;
    std::optional<TurnAway> turnAway_;
    std::atomic<int> connections_{0};
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<Held> held_;
    std::condition_variable heldChanged_;
};

} // namespace vellquin::testing
