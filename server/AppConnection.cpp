#include "AppConnection.hpp"

#include "ServerLog.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/RunningMark.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vellquin {

namespace {

// Closes the descriptor when the call is done with it.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

enum class Wait { ready, cancelled, timedOut };

// Waits for events on fd (none: -1) or for cancel to read, at most timeout
// (forever: -1).
Wait waitFor(int fd, short events, int cancel, int timeoutMilliseconds) {
    for (;;) {
        pollfd fds[2] = {{cancel, POLLIN, 0}, {fd, events, 0}};
        const int ready = poll(fds, 2, timeoutMilliseconds);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Wait::ready; // the call that follows reports it
        if (ready == 0) return Wait::timedOut;
        if (fds[0].revents != 0) return Wait::cancelled;
        return Wait::ready;
    }
}

} // namespace

AppConnection::AppConnection(std::optional<std::string> socketPath, AppLauncher launcher,
                             std::chrono::milliseconds retryDelay, std::size_t maxReplyBytes)
    : socketPath_(std::move(socketPath)), launcher_(std::move(launcher)), retryDelay_(retryDelay),
      maxReplyBytes_(maxReplyBytes) {}

int AppConnection::connect() const {
    if (!socketPath_) return -1;
    std::optional<ToolSocketPath::Address> address = ToolSocketPath::address(*socketPath_);
    if (!address) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

AppLauncher::Launch AppConnection::launchOnce(int cancel) const {
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(launchMutex_);
        if (launched_ && now - *launched_ < retryDelay_ * attempts) return {};
        launched_ = now;
    }
    ServerLog::log("Vellquin is not listening; opening it");
    return launcher_.launch(cancel);
}

RunningMark::Seen AppConnection::seen() const {
    if (!socketPath_) return RunningMark::Seen::notRunning;
    return RunningMark::look(RunningMark::besideSocket(*socketPath_), getuid());
}

AppConnection::Connected AppConnection::connectOrLaunch(int cancel) const {
    Connected connected;
    connected.fd = connect();
    if (connected.fd >= 0) return connected;
    bool launched = false;
    std::string nothingStarted;
    RunningMark::Seen running = RunningMark::Seen::notRunning;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Asked at every try: the app may be starting, or quitting.
        running = seen();
        if (running == RunningMark::Seen::assistantsOff) return {-1, Status::assistantsOff};
        if (running == RunningMark::Seen::notRunning && !launched) {
            launched = true;
            AppLauncher::Launch launch = launchOnce(cancel);
            if (launch.cancelled) return {-1, Status::cancelled};
            // Nothing started here, but the app may be starting on its own
            // (the session opening it at login, a person a moment ago): the
            // tries go on, and the reason is told only when they run out.
            nothingStarted = std::move(launch.nothingStarted);
        }
        const Wait waited = waitFor(-1, 0, cancel, static_cast<int>(retryDelay_.count()));
        if (waited == Wait::cancelled) return {-1, Status::cancelled};
        connected.fd = connect();
        if (connected.fd >= 0) return connected;
    }
    connected.status = running == RunningMark::Seen::assistantsOn ? Status::notListening : Status::unreachable;
    if (connected.status == Status::unreachable) connected.why = std::move(nothingStarted);
    return connected;
}

AppConnection::Outcome AppConnection::forward(std::string_view line, int cancel) const {
    Connected connected = connectOrLaunch(cancel);
    Descriptor connection{connected.fd};
    if (connection.fd < 0) return {connected.status, {}, std::move(connected.why)};

    std::string request(line);
    request += '\n';
    std::size_t sent = 0;
    while (sent < request.size()) {
        if (waitFor(connection.fd, POLLOUT, cancel, -1) == Wait::cancelled) return {Status::cancelled, {}};
        ssize_t n =
            send(connection.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // A refused connection may still hold the busy line.
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    const bool sentWhole = sent == request.size();
    // The request can be tens of megabytes; the reply may be as long.
    std::string().swap(request);

    std::string reply;
    std::vector<char> buffer(receiveBufferSize);
    for (;;) {
        if (waitFor(connection.fd, POLLIN, cancel, -1) == Wait::cancelled) return {Status::cancelled, {}};
        ssize_t n = recv(connection.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // The request went out (or began to): the app was reached.
        if (n <= 0) return {Status::closedBeforeAnswer, {}};
        const std::size_t before = reply.size();
        reply.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t newline = reply.find('\n', before);
        if (newline != std::string::npos) {
            if (newline + 1 > maxReplyBytes_) return {Status::tooLarge, {}};
            reply.resize(newline + 1);
            if (ToolProtocol::isBusy(reply)) return {Status::busy, {}};
            if (!sentWhole) return {Status::closedBeforeAnswer, {}};
            return {Status::replied, std::move(reply)};
        }
        if (reply.size() >= maxReplyBytes_) return {Status::tooLarge, {}};
        // A long answer: room for much more at once (only what arrives is
        // touched), so it is not copied over and over as it comes in.
        if (before == 0) reply.reserve(std::min(maxReplyBytes_, replyRoom));
    }
}

} // namespace vellquin
