/*
 * Keeps replies that wait on their readers within one shared byte budget, counted for each peer
 * process. sendReply charges a reply before sending it and gives the bytes back afterwards; when
 * the charge fails, it may have a stalled reply of another process let go and wait for the bytes.
 * The counts in peers change under peersLock, and where servedLock is needed too, it is taken
 * first.
 */
#include "Features/AssistantLink/ToolSocketParts.hpp"

#include "Tools/Protocol/ToolProtocol.hpp"

#include <algorithm>
#include <map>
#include <vector>

namespace vellquin {

using namespace ToolSocketParts;

// Divides before multiplying, so a remainder is dropped: 100 bytes over 8 connections with 4 per
// process give 12 * 4 = 48.
std::size_t ToolSocket::Shared::replyShare() const {
    return limits.maxConnections == 0 ? 0
                                      : limits.maxReplyBytes / limits.maxConnections * limits.maxPerProcess;
}

// Room is made just for a process that would still hold no more than the largest other holder:
// with 2 MB held and 1 MB asked for, another must hold at least 3 MB.
bool ToolSocket::Shared::mayMakeReplyRoom(pid_t pid, std::size_t bytes) {
    std::lock_guard guard(peersLock);
    std::size_t mine = 0;
    std::size_t most = 0;
    for (const auto& [one, peer] : peers) {
        if (one == pid) {
            if (peer.replies > 0 && peer.replyBytes + bytes > replyShare()) return false;
            mine = peer.replyBytes;
        } else {
            most = std::max(most, peer.replyBytes);
        }
    }
    return mine + bytes <= most;
}

bool ToolSocket::Shared::holdReply(pid_t pid, std::size_t bytes) {
    std::lock_guard guard(peersLock);
    return holdReplyLocked(pid, bytes);
}

bool ToolSocket::Shared::holdReplyLocked(pid_t pid, std::size_t bytes) {
    Peer& peer = peers[pid];
    // The share does not bind a process's first reply, so one larger than the share can still go
    // out if the shared budget has room.
    if (peer.replies > 0 && peer.replyBytes + bytes > replyShare()) return false;
    if (!replies.take(bytes)) return false;
    peer.replyBytes += bytes;
    ++peer.replies;
    return true;
}

// Must follow one successful hold of the same byte count, or the unsigned counts wrap.
void ToolSocket::Shared::releaseReply(pid_t pid, std::size_t bytes) {
    std::lock_guard guard(peersLock);
    replies.give(bytes);
    Peer& peer = peers[pid];
    peer.replyBytes -= bytes;
    --peer.replies;
    repliesFreed.notify_all();
}

bool ToolSocket::Shared::letGoStalledReply(pid_t except) {
    std::lock_guard guard(servedLock);
    std::map<pid_t, std::size_t> holding;
    {
        std::lock_guard peersGuard(peersLock);
        for (const auto& [pid, peer] : peers) {
            if (pid != except && peer.replyBytes > 0) holding[pid] = peer.replyBytes;
        }
    }
    std::vector<std::pair<std::size_t, pid_t>> most;
    for (const auto& [pid, bytes] : holding) most.emplace_back(bytes, pid);
    std::sort(most.rbegin(), most.rend());
    for (const auto& [bytes, pid] : most) {
        for (Served& one : served) {
            if (!one.finished && one.connection->pid == pid && letGo(*one.connection, false, true)) return true;
        }
    }
    return false;
}

bool ToolSocket::Shared::holdReplyMakingRoom(pid_t pid, std::size_t bytes, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    std::unique_lock guard(peersLock);
    for (;;) {
        if (holdReplyLocked(pid, bytes)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        // One at a time, each waited for: a few megabytes make room for
        // most replies. With none to let go, the bytes are with readers
        // who read, and come back as they finish.
        guard.unlock();
        // Locks servedLock and then peersLock itself, so peersLock must not be held here.
        letGoStalledReply(pid);
        guard.lock();
        // Tried again before waiting: a release during the unlocked stretch has already sent its
        // notification.
        if (holdReplyLocked(pid, bytes)) return true;
        repliesFreed.wait_until(guard, until);
    }
}

bool ToolSocketParts::sendReply(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection,
               std::string reply) {
    const std::size_t bytes = reply.size();
    // A reply of a process holding less than another waits a moment for
    // room that others' unread replies are made to give.
    const auto within = std::chrono::milliseconds(ToolSocket::replyRoomMilliseconds);
    if (!shared->holdReply(connection->pid, bytes) &&
        (!shared->mayMakeReplyRoom(connection->pid, bytes) ||
         !shared->holdReplyMakingRoom(connection->pid, bytes, within))) {
        // Let go before the busy line waits on its reader.
        std::string().swap(reply);
        sendInTime(shared, connection, ToolProtocol::busy());
        return false;
    }
    const bool sent = sendInTime(shared, connection, reply);
    // The memory goes before its bytes return to the budget, so a waiting reply cannot claim them
    // early.
    std::string().swap(reply);
    shared->releaseReply(connection->pid, bytes);
    return sent;
}

} // namespace vellquin
