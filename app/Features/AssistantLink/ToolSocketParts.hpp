#pragma once
// What ToolSocket's files share: a connection's state, what the connection
// threads share with the socket, and the steps each file gives the others.
// The socket's start and end are in ToolSocket.cpp, the places and bytes a
// process may hold in ToolSocketBudgets.cpp, replies waiting for their
// readers in ToolSocketReplies.cpp, a connection's deadlines in
// ToolSocketDeadlines.cpp, a connection's lines in ToolSocketConnection.cpp,
// accepting in ToolSocketAccept.cpp and the socket's folder and its
// recovery in ToolSocketFolder.cpp. Not for other callers.

#include "Features/AssistantLink/ToolSocket.hpp"
#include "Tools/Protocol/ByteBudget.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace vellquin {

namespace ToolSocketParts {

// What a connection's thread and its deadlines share: its descriptor while it
// is open, which wait (for a line, or for a reply to be taken) the deadline
// armed now belongs to, and the reply of the request in flight.
struct Connection {
    Connection(int fd, pid_t pid, std::shared_ptr<ByteBudget> held) : fd(fd), pid(pid), held(std::move(held)) {}
    std::mutex lock;
    int fd;
    const pid_t pid;
    // Its process's share of the unanswered bytes.
    const std::shared_ptr<ByteBudget> held;
    std::uint64_t wait = 0;
    bool waiting = false;
    // Its line waits for its process's turn (no deadline armed): nothing
    // of it has reached the app, so it may be let go too.
    bool awaitingTurn = false;
    // The wait armed is for the next line (no request in flight, no reply
    // being sent): the connection may be let go for a process without one.
    bool awaitingLine = false;
    // Its reply waits for the reader to take more: it may be let go too.
    bool stalled = false;
    bool timedOut = false;
    Scheduled deadline;
    // The request in flight and its reply once given; `ending` is set when
    // the socket goes and ends the wait for it.
    std::condition_variable answered;
    std::uint64_t request = 0;
    std::optional<ToolSocket::Reply> reply;
    bool ending = false;
    // From a reply's taking until it is sent (or failed): the socket's end
    // lets it go out first, for a moment.
    bool replying = false;
};

} // namespace ToolSocketParts

struct ToolSocket::Shared {
    using Connection = ToolSocketParts::Connection;

    explicit Shared(Respond respond, ToolSocket::Limits limits, Executor& executor)
        : respond(std::move(respond)), limits(limits), held(limits.maxHeldBytes), replies(limits.maxReplyBytes),
          executor(&executor) {}

    const Respond respond;
    const ToolSocket::Limits limits;
    std::atomic<std::size_t> open{0};
    ByteBudget held;
    ByteBudget replies;

    // Cleared when the socket goes, so no thread posts to an executor that
    // may be gone.
    std::mutex lock;
    Executor* executor = nullptr;

    std::optional<Scheduled> postAfter(Duration delay, std::function<void()> task) {
        std::lock_guard guard(lock);
        if (!executor) return std::nullopt;
        return executor->postAfter(delay, std::move(task));
    }
    std::function<void()> afterLargeWork;
    std::function<void()> onLost;
    // Tells onLost on the executor's thread, while the socket lives.
    void tellLost(const std::shared_ptr<Shared>& self) {
        std::lock_guard guard(lock);
        if (!executor) return;
        executor->post([weak = std::weak_ptr<Shared>(self)] {
            std::shared_ptr<Shared> shared = weak.lock();
            if (!shared) return;
            std::function<void()> hook;
            {
                std::lock_guard guard(shared->lock);
                if (shared->executor) hook = shared->onLost;
            }
            if (hook) hook();
        });
    }
    void largeWorkDone() {
        std::lock_guard guard(lock);
        if (executor && afterLargeWork) afterLargeWork();
    }

    // What each peer process holds: its connections and its replies' bytes.
    struct Peer {
        std::size_t connections = 0;
        std::size_t replyBytes = 0;
        std::size_t replies = 0;
        // Its requests being answered.
        std::size_t answering = 0;
        std::shared_ptr<ByteBudget> held;
    };
    std::mutex peersLock;
    std::map<pid_t, Peer> peers;

    // Places and unanswered bytes (ToolSocketBudgets.cpp).
    // A process's share of the unanswered bytes: its part of the whole, and
    // never less than one line of the longest kind.
    std::size_t heldShare() const;
    // Takes a place for the process: its share of the unanswered bytes, or
    // none when it holds its share of the places.
    std::shared_ptr<ByteBudget> admit(pid_t pid);
    std::size_t placesOf(pid_t pid);
    void leave(pid_t pid);
    // Told, under peersLock, as a request's turn ends or a connection
    // waiting for one is let go or ends.
    std::condition_variable turns;
    void wakeTurns();
    // Waits until the process has fewer than its most requests being
    // answered and counts this one; false when the connection was let go
    // or ends meanwhile.
    bool takeTurn(Connection& connection);
    void giveTurn(pid_t pid);

    // Replies waiting for their readers (ToolSocketReplies.cpp).
    // A process's share of the reply bytes, as of the connections.
    std::size_t replyShare() const;
    // Whether a reply the whole has no room for may have room made: it is
    // within the process's share, and leaves the process holding no more
    // than another does.
    bool mayMakeReplyRoom(pid_t pid, std::size_t bytes);
    // Counts a reply waiting for its reader; false, counting nothing, when
    // it would go over the process's share or the whole.
    bool holdReply(pid_t pid, std::size_t bytes);
    bool holdReplyLocked(pid_t pid, std::size_t bytes);
    void releaseReply(pid_t pid, std::size_t bytes);
    // Told, under peersLock, as reply bytes go back.
    std::condition_variable repliesFreed;
    // For a reply mayMakeReplyRoom allows when the others' replies fill the
    // whole: lets go of replies their readers take none of, from the
    // process holding the most reply bytes first, until this one fits or
    // `within` has passed. Processes whose clients ask and never read may
    // together hold every byte; their shares sum to the whole.
    bool holdReplyMakingRoom(pid_t pid, std::size_t bytes, std::chrono::milliseconds within);
    // Lets one such reply of another process go; false when there is none.
    bool letGoStalledReply(pid_t except);

    // The connections' threads, owned here: one that has ended is joined by
    // the accept thread, the rest by the socket's destructor.
    struct Served {
        std::thread thread;
        std::shared_ptr<Connection> connection;
        bool finished = false;
    };
    std::mutex servedLock;
    std::list<Served> served;
};

namespace ToolSocketParts {

using Shared = ToolSocket::Shared;

// Lets the connection go for another process's sake when it waits for a
// line or its turn (`idle`; told the app is busy first) or when its reader
// takes none of its reply (`stalled`): shut down, which ends its thread.
// False when it is answering, sending to a reader who reads, or ending.
// (ToolSocketBudgets.cpp)
bool letGo(Connection& connection, bool idle, bool stalled);

// Sends a reply counted against the replies' budget; false when it went
// over (the busy line is sent instead) or could not be sent in time.
// (ToolSocketReplies.cpp)
bool sendReply(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection,
               std::string reply);

// A connection's deadlines (ToolSocketDeadlines.cpp).
// Starts a wait: past the time-out the connection is shut down, which ends
// a blocked read or send.
void arm(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection, Duration timeout,
         bool forLine);
// Ends the wait; false when the deadline came first.
bool disarm(Connection& connection);
void awaitLine(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection);
// Writes the bytes whole before the send deadline; false when they could
// not be.
bool sendInTime(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection,
                std::string_view bytes);

// A connection's lines (ToolSocketConnection.cpp).
// Writes the bytes whole; false when the connection failed or was shut
// down first. While the reader takes nothing, the connection is marked
// stalled.
bool writeAll(Connection& connection, std::string_view bytes);
// One connection, on its own thread, until the peer closes, a read or write
// fails, its deadline passes, its buffer fails (told first) or the socket
// goes.
void serve(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection);

// The socket's folder (ToolSocketFolder.cpp).
// How a non-blocking connect to the address came out: 0 when somebody
// answered, or still might (its queue is full), else the error.
int probeError(int probe, const ToolSocketPath::Address& address);
std::string errnoText(int error);
// How a sentence to the person starts and ends when assistants cannot
// reach the app.
inline constexpr const char* cannotReach = "Assistants can\u2019t reach Vellquin: ";
inline constexpr const char* thenOpenAgain = ", then quit Vellquin and open it again.";
// After what the person can do: the retry watch lets them in once it is done.
inline constexpr const char* onceDone = "; Vellquin lets them in as soon as that is done.";
inline constexpr const char* whenFolderChanges = "; Vellquin tries again when its folder changes.";

} // namespace ToolSocketParts

} // namespace vellquin
