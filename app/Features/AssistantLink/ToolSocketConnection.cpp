/*
 * Runs one connection on its own thread: bytes are read into a LineBuffer and its lines are
 * answered one after another, in order. For each line, serve ends the line deadline, waits for the
 * process's turn, has answer pass the line to respond and sleep until the reply is in, sends it,
 * and arms the next line deadline. Once serving, this thread closes the descriptor itself; a
 * deadline or letGo only shuts it down, which makes a blocked read, send or poll return.
 */
#include "Features/AssistantLink/ToolSocketParts.hpp"

#include "Tools/Protocol/LineBuffer.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <span>

namespace vellquin {

using namespace ToolSocketParts;

namespace {

void setStalled(Connection& connection, bool stalled) {
    std::lock_guard guard(connection.lock);
    connection.stalled = stalled;
}

// The reply the connection waits for, or none when the socket went away
// before the line was answered.
std::optional<ToolSocket::Reply> answer(const std::shared_ptr<ToolSocket::Shared>& shared,
                                        const std::shared_ptr<Connection>& connection, std::string line) {
    std::uint64_t request;
    {
        std::lock_guard guard(connection->lock);
        if (connection->ending) return std::nullopt;
        // The number ties a completion to its request: one for request 5 that comes once 6 has
        // begun no longer matches and is dropped.
        request = ++connection->request;
        connection->reply.reset();
    }
    std::weak_ptr<Connection> weak = connection;
    // A completion that comes after its connection ended finds nobody.
    shared->respond(std::move(line), [weak, request](ToolSocket::Reply reply) {
        std::shared_ptr<Connection> connection = weak.lock();
        if (!connection) return;
        std::lock_guard guard(connection->lock);
        if (connection->request != request || connection->reply) return;
        connection->reply = std::move(reply);
        connection->answered.notify_all();
    });
    std::unique_lock guard(connection->lock);
    // The predicate also covers a reply given before this wait began. The lock is not held across
    // respond, so a completion that runs at once can take it.
    connection->answered.wait(guard, [&] { return connection->reply.has_value() || connection->ending; });
    if (!connection->reply) return std::nullopt;
    std::optional<ToolSocket::Reply> reply = std::move(connection->reply);
    connection->reply.reset();
    connection->replying = true;
    return reply;
}

void replied(Connection& connection) {
    std::lock_guard guard(connection.lock);
    connection.replying = false;
    connection.answered.notify_all();
}

} // namespace

bool ToolSocketParts::writeAll(Connection& connection, std::string_view bytes) {
    const int fd = connection.fd;
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            setStalled(connection, true);
            pollfd wait{fd, POLLOUT, 0};
            // Has no time limit of its own, so the caller must have armed a deadline: its shutdown
            // makes poll return and the next send fail, which ends the loop.
            const int ready = ::poll(&wait, 1, -1);
            setStalled(connection, false);
            if (ready < 0 && errno != EINTR) return false;
            continue;
        }
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void ToolSocketParts::serve(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection) {
    const int fd = connection->fd;
    LineBuffer buffer(shared->limits.maxLineBytes, *connection->held);
    awaitLine(shared, connection);
    bool open = true;
    while (open) {
        std::span<char> room = buffer.room();
        if (room.empty()) break;
        ssize_t n = ::read(fd, room.data(), room.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buffer.commit(static_cast<std::size_t>(n));
        while (std::optional<std::string_view> line = buffer.nextLine()) {
            bool large = line->size() >= ToolSocket::largeBytes;
            {
                std::optional<ToolSocket::Reply> reply;
                // disarm fails when the deadline or letGo came first; the line is then dropped
                // unanswered and the connection ends.
                if (disarm(*connection) && shared->takeTurn(*connection)) {
                    reply = answer(shared, connection, std::string(*line));
                    // Given back before the reply is sent, so a slow reader does not keep its
                    // process's other requests waiting.
                    shared->giveTurn(connection->pid);
                }
                large = large || (reply && *reply && (*reply)->size() >= ToolSocket::largeBytes);
                // No reply at all ends the connection, a reply without text sends nothing and goes
                // on to the next line, and otherwise the sending decides.
                open = reply && (!*reply || sendReply(shared, connection, std::move(**reply)));
                if (reply) replied(*connection);
            }
            // Told once the reply is let go.
            if (large) shared->largeWorkDone();
            if (!open) break;
            awaitLine(shared, connection);
        }
        if (open) buffer.compact();
    }
    if (std::optional<LineBuffer::Failure> failure = buffer.failure()) {
        sendInTime(shared, connection,
                   *failure == LineBuffer::Failure::lineTooLong
                       ? ToolProtocol::error(nullptr, ToolProtocol::parseErrorCode, ToolProtocol::tooLongMessage)
                       : ToolProtocol::busy());
    }
    // Counted out and given back before the peer can see the end, so what
    // it sees next (another connection, the counts) follows from it.
    buffer.release();
    shared->leave(connection->pid);
    shared->open.fetch_sub(1);
    // Closing and setting -1 under one lock keeps a late deadline or letGo from shutting down a
    // descriptor number the system has since given to something else.
    std::lock_guard guard(connection->lock);
    connection->deadline.cancel();
    ::close(fd);
    connection->fd = -1;
}

} // namespace vellquin
