#include "AppConnection.hpp"

#include "ServerLog.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>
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

} // namespace

AppConnection::AppConnection(std::optional<std::string> socketPath, AppLauncher launcher,
                             std::chrono::milliseconds retryDelay, std::size_t maxReplyBytes)
    : socketPath_(std::move(socketPath)), launcher_(std::move(launcher)), retryDelay_(retryDelay),
      maxReplyBytes_(maxReplyBytes) {}

std::chrono::milliseconds AppConnection::retryDelayFromEnvironment() {
    if (const char* value = std::getenv("VELLQUIN_MCP_TEST_RETRY_DELAY_MS")) {
        char* end = nullptr;
        long ms = std::strtol(value, &end, 10);
        if (end != value && *end == '\0' && ms >= 0 && ms <= 250) return std::chrono::milliseconds(ms);
    }
    return std::chrono::milliseconds(250);
}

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

int AppConnection::connectOrLaunch() const {
    int fd = connect();
    if (fd >= 0) return fd;
    ServerLog::log("Vellquin is not listening; opening it");
    launcher_.launch();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::this_thread::sleep_for(retryDelay_);
        fd = connect();
        if (fd >= 0) return fd;
    }
    return -1;
}

AppConnection::Outcome AppConnection::forward(std::string_view line) const {
    Descriptor connection{connectOrLaunch()};
    if (connection.fd < 0) return {Status::unreachable, {}};

    std::string request(line);
    request += '\n';
    std::size_t sent = 0;
    while (sent < request.size()) {
        ssize_t n = send(connection.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A refused connection may still hold the busy line.
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }

    std::string reply;
    std::vector<char> buffer(receiveBufferSize);
    for (;;) {
        ssize_t n = recv(connection.fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {Status::unreachable, {}};
        const std::size_t before = reply.size();
        reply.append(buffer.data(), static_cast<std::size_t>(n));
        std::size_t newline = reply.find('\n', before);
        if (newline != std::string::npos) {
            if (newline + 1 > maxReplyBytes_) return {Status::tooLarge, {}};
            reply.resize(newline + 1);
            if (ToolProtocol::isBusy(reply)) return {Status::busy, {}};
            if (sent < request.size()) return {Status::unreachable, {}};
            return {Status::replied, std::move(reply)};
        }
        if (reply.size() >= maxReplyBytes_) return {Status::tooLarge, {}};
        // A long answer: room for much more at once (only what arrives is
        // touched), so it is not copied over and over as it comes in.
        if (before == 0) reply.reserve(std::min(maxReplyBytes_, replyRoom));
    }
}

} // namespace vellquin
