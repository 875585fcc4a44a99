/*
 * Bounds a connection's waits with a timer on the executor: arm starts one, disarm ends it, and a
 * timer that runs out marks the connection timedOut and shuts its descriptor down to wake the
 * thread blocked on it. timedOut is not cleared again, so each later disarm fails too.
 */
#include "Features/AssistantLink/ToolSocketParts.hpp"

#include <sys/socket.h>

namespace vellquin {

using namespace ToolSocketParts;

void ToolSocketParts::arm(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection,
         Duration timeout, bool forLine) {
    std::lock_guard guard(connection->lock);
    connection->deadline.cancel();
    // Should an old task still run after the cancel, its number gives it away: armed as wait 3 and
    // finding 4, it does nothing.
    const std::uint64_t wait = ++connection->wait;
    connection->waiting = true;
    connection->awaitingLine = forLine;
    std::weak_ptr<Connection> weak = connection;
    std::optional<Scheduled> deadline = shared->postAfter(timeout, [weak, wait] {
        std::shared_ptr<Connection> connection = weak.lock();
        if (!connection) return;
        std::lock_guard guard(connection->lock);
        if (connection->fd < 0 || !connection->waiting || connection->wait != wait) return;
        connection->timedOut = true;
        ::shutdown(connection->fd, SHUT_RDWR);
    });
    if (deadline) connection->deadline = *deadline;
}

bool ToolSocketParts::disarm(Connection& connection) {
    std::lock_guard guard(connection.lock);
    if (connection.timedOut) return false;
    connection.waiting = false;
    connection.awaitingLine = false;
    connection.deadline.cancel();
    return true;
}

void ToolSocketParts::awaitLine(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection) {
    arm(shared, connection, shared->limits.lineTimeout, true);
}

bool ToolSocketParts::sendInTime(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection,
                std::string_view bytes) {
    arm(shared, connection, shared->limits.sendTimeout, false);
    const bool sent = writeAll(*connection, bytes);
    // disarm stands first so that it runs even after a failed write. Bytes written whole still
    // count as failed when the deadline came first.
    return disarm(*connection) && sent;
}

} // namespace vellquin
