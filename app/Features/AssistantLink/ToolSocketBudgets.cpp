/*
 * Shares the socket's places, unanswered bytes and answering turns out between peer processes,
 * counted per pid in `peers` under peersLock. admit counts a connection in and hands it the byte
 * budget its process's connections share, takeTurn and giveTurn bracket the answering of one
 * request, and leave drops the entry with the last connection. When the places are full, makeRoom
 * picks a connection of a process holding more than the newcomer's and ends it through letGo.
 * These functions take servedLock or peersLock before a connection's lock.
 */
#include "Features/AssistantLink/ToolSocketParts.hpp"

#include "Tools/Protocol/LineBuffer.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vellquin {

using namespace ToolSocketParts;

bool ToolSocketParts::letGo(Connection& connection, bool idle, bool stalled) {
    std::lock_guard guard(connection.lock);
    if (connection.fd < 0 || connection.timedOut) return false;
    const bool waitingIdle = (connection.waiting && connection.awaitingLine) || connection.awaitingTurn;
    if (!(idle && waitingIdle) && !(stalled && connection.waiting && connection.stalled)) return false;
    // Set under the same lock disarm and takeTurn look under, so the connection's thread answers
    // no line that arrives from here on.
    connection.timedOut = true;
    // Not into a reply cut short: the reader would take it for the reply's end.
    if (waitingIdle) {
        const std::string busy = ToolProtocol::busy();
        (void)!::send(connection.fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::shutdown(connection.fd, SHUT_RDWR);
    return true;
}

std::size_t ToolSocket::Shared::heldShare() const {
    // Dividing before multiplying keeps the product small at the cost of the remainder: 1000
    // bytes, 30 places and 4 per process give 33 * 4 = 132. The return below raises that to one
    // longest line plus a chunk if need be, but not above the whole.
    const std::size_t part =
        limits.maxConnections == 0 ? 0 : limits.maxHeldBytes / limits.maxConnections * limits.maxPerProcess;
    return std::min(limits.maxHeldBytes, std::max(part, limits.maxLineBytes + LineBuffer::chunkBytes));
}

std::shared_ptr<ByteBudget> ToolSocket::Shared::admit(pid_t pid) {
    std::lock_guard guard(peersLock);
    Peer& peer = peers[pid];
    if (peer.connections >= limits.maxPerProcess) {
        // With a limit of 0 the lookup above has just made an empty entry; left in, one would stay
        // for each refused pid.
        if (peer.connections == 0) peers.erase(pid);
        return nullptr;
    }
    if (!peer.held) peer.held = std::make_shared<ByteBudget>(heldShare(), &held);
    ++peer.connections;
    return peer.held;
}

std::size_t ToolSocket::Shared::placesOf(pid_t pid) {
    std::lock_guard guard(peersLock);
    auto found = peers.find(pid);
    return found == peers.end() ? 0 : found->second.connections;
}

void ToolSocket::Shared::leave(pid_t pid) {
    std::lock_guard guard(peersLock);
    auto found = peers.find(pid);
    if (found != peers.end() && --found->second.connections == 0) peers.erase(found);
}

// Passing through peersLock first means a waiter is either still before its check or already
// asleep, so the notify cannot fall between the two and be lost.
void ToolSocket::Shared::wakeTurns() {
    { std::lock_guard guard(peersLock); }
    turns.notify_all();
}

bool ToolSocket::Shared::takeTurn(Connection& connection) {
    std::unique_lock guard(peersLock);
    auto stopped = [&] {
        std::lock_guard held(connection.lock);
        return connection.timedOut || connection.ending;
    };
    auto waitingForTurn = [&](bool on) {
        std::lock_guard held(connection.lock);
        connection.awaitingTurn = on;
    };
    waitingForTurn(true);
    for (;;) {
        if (stopped()) {
            waitingForTurn(false);
            return false;
        }
        Peer& peer = peers[connection.pid];
        if (peer.answering < limits.maxAnsweringPerProcess) {
            ++peer.answering;
            waitingForTurn(false);
            return true;
        }
        turns.wait(guard);
    }
}

void ToolSocket::Shared::giveTurn(pid_t pid) {
    {
        std::lock_guard guard(peersLock);
        auto found = peers.find(pid);
        if (found != peers.end() && found->second.answering > 0) --found->second.answering;
    }
    turns.notify_all();
}

bool ToolSocket::makeRoom(std::size_t held) {
    const bool let = [&] {
        std::lock_guard guard(shared_->servedLock);
        std::map<pid_t, std::vector<Connection*>> byProcess;
        for (Shared::Served& one : shared_->served) {
            if (!one.finished) byProcess[one.connection->pid].push_back(one.connection.get());
        }
        // A newcomer holding 2 needs a process with at least 4, so that both then hold 3; one
        // holding 0 needs a process with at least 2.
        std::vector<std::pair<std::size_t, pid_t>> fullest;
        for (const auto& [pid, connections] : byProcess) {
            // A process's only place is never taken, nor one of a process
            // that would then hold fewer than the newcomer's.
            if (connections.size() > std::max<std::size_t>(1, held + 1)) fullest.emplace_back(connections.size(), pid);
        }
        std::sort(fullest.rbegin(), fullest.rend());
        // An idle place first (waiting for its line or its turn), then one
        // whose reader does not take its reply: a process whose clients ask
        // and never read holds no place against another for longer.
        for (const bool stalledToo : {false, true}) {
            for (const auto& [count, pid] : fullest) {
                for (Connection* connection : byProcess[pid]) {
                    if (letGo(*connection, true, stalledToo)) return true;
                }
            }
        }
        return false;
    }();
    // One waiting for its turn wakes to its end.
    if (let) shared_->wakeTurns();
    return let;
}

} // namespace vellquin
