#include "Features/AssistantLink/ToolSocket.hpp"

#include "Platform/Log.hpp"
#include "Support/PrivateFolder.hpp"
#include "Tools/Protocol/LineBuffer.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vellquin {

namespace {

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

// Lets the connection go for another process's sake when it waits for a
// line or its turn (`idle`; told the app is busy first) or when its reader
// takes none of its reply (`stalled`): shut down, which ends its thread.
// False when it is answering, sending to a reader who reads, or ending.
bool letGo(Connection& connection, bool idle, bool stalled) {
    std::lock_guard guard(connection.lock);
    if (connection.fd < 0 || connection.timedOut) return false;
    const bool waitingIdle = (connection.waiting && connection.awaitingLine) || connection.awaitingTurn;
    if (!(idle && waitingIdle) && !(stalled && connection.waiting && connection.stalled)) return false;
    connection.timedOut = true;
    // Not into a reply cut short: the reader would take it for the reply's end.
    if (waitingIdle) {
        const std::string busy = ToolProtocol::busy();
        (void)!::send(connection.fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::shutdown(connection.fd, SHUT_RDWR);
    return true;
}

} // namespace

struct ToolSocket::Shared {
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

    // A process's share of the reply bytes, as of the connections.
    std::size_t replyShare() const {
        return limits.maxConnections == 0 ? 0
                                          : limits.maxReplyBytes / limits.maxConnections * limits.maxPerProcess;
    }
    // A process's share of the unanswered bytes: its part of the whole, and
    // never less than one line of the longest kind.
    std::size_t heldShare() const {
        const std::size_t part =
            limits.maxConnections == 0 ? 0 : limits.maxHeldBytes / limits.maxConnections * limits.maxPerProcess;
        return std::min(limits.maxHeldBytes, std::max(part, limits.maxLineBytes + LineBuffer::chunkBytes));
    }
    // Takes a place for the process: its share of the unanswered bytes, or
    // none when it holds its share of the places.
    std::shared_ptr<ByteBudget> admit(pid_t pid) {
        std::lock_guard guard(peersLock);
        Peer& peer = peers[pid];
        if (peer.connections >= limits.maxPerProcess) {
            if (peer.connections == 0) peers.erase(pid);
            return nullptr;
        }
        if (!peer.held) peer.held = std::make_shared<ByteBudget>(heldShare(), &held);
        ++peer.connections;
        return peer.held;
    }
    // Whether a reply the whole has no room for may have room made: it is
    // within the process's share, and leaves the process holding no more
    // than another does.
    bool mayMakeReplyRoom(pid_t pid, std::size_t bytes) {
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
    std::size_t placesOf(pid_t pid) {
        std::lock_guard guard(peersLock);
        auto found = peers.find(pid);
        return found == peers.end() ? 0 : found->second.connections;
    }
    void leave(pid_t pid) {
        std::lock_guard guard(peersLock);
        auto found = peers.find(pid);
        if (found != peers.end() && --found->second.connections == 0) peers.erase(found);
    }
    // Counts a reply waiting for its reader; false, counting nothing, when
    // it would go over the process's share or the whole.
    bool holdReply(pid_t pid, std::size_t bytes) {
        std::lock_guard guard(peersLock);
        return holdReplyLocked(pid, bytes);
    }
    bool holdReplyLocked(pid_t pid, std::size_t bytes) {
        Peer& peer = peers[pid];
        if (peer.replies > 0 && peer.replyBytes + bytes > replyShare()) return false;
        if (!replies.take(bytes)) return false;
        peer.replyBytes += bytes;
        ++peer.replies;
        return true;
    }
    void releaseReply(pid_t pid, std::size_t bytes) {
        std::lock_guard guard(peersLock);
        replies.give(bytes);
        Peer& peer = peers[pid];
        peer.replyBytes -= bytes;
        --peer.replies;
        repliesFreed.notify_all();
    }
    // Told, under peersLock, as reply bytes go back.
    std::condition_variable repliesFreed;
    // Told, under peersLock, as a request's turn ends or a connection
    // waiting for one is let go or ends.
    std::condition_variable turns;
    void wakeTurns() {
        { std::lock_guard guard(peersLock); }
        turns.notify_all();
    }
    // Waits until the process has fewer than its most requests being
    // answered and counts this one; false when the connection was let go
    // or ends meanwhile.
    bool takeTurn(Connection& connection) {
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
    void giveTurn(pid_t pid) {
        {
            std::lock_guard guard(peersLock);
            auto found = peers.find(pid);
            if (found != peers.end() && found->second.answering > 0) --found->second.answering;
        }
        turns.notify_all();
    }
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
        letGoStalledReply(pid);
        guard.lock();
        if (holdReplyLocked(pid, bytes)) return true;
        repliesFreed.wait_until(guard, until);
    }
}

namespace {

// How a non-blocking connect to the address came out: 0 when somebody
// answered, or still might (its queue is full), else the error.
int probeError(int probe, const ToolSocketPath::Address& address) {
    int result;
    do {
        result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address.address), address.length);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return 0;
    if (errno != EINPROGRESS && errno != EAGAIN) return errno;
    pollfd wait{probe, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&wait, 1, ToolSocket::probeTimeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return 0;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(probe, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

std::string errnoText(int error) {
    return std::strerror(error);
}

void setStalled(Connection& connection, bool stalled) {
    std::lock_guard guard(connection.lock);
    connection.stalled = stalled;
}

// Writes the bytes whole; false when the connection failed or was shut
// down first. While the reader takes nothing, the connection is marked
// stalled.
bool writeAll(Connection& connection, std::string_view bytes) {
    const int fd = connection.fd;
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            setStalled(connection, true);
            pollfd wait{fd, POLLOUT, 0};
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

// The reply the connection waits for, or none when the socket went away
// before the line was answered.
std::optional<ToolSocket::Reply> answer(const std::shared_ptr<ToolSocket::Shared>& shared,
                                        const std::shared_ptr<Connection>& connection, std::string line) {
    std::uint64_t request;
    {
        std::lock_guard guard(connection->lock);
        if (connection->ending) return std::nullopt;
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

// Starts a wait: past the time-out the connection is shut down, which ends
// a blocked read or send.
void arm(const std::shared_ptr<ToolSocket::Shared>& shared, const std::shared_ptr<Connection>& connection,
         Duration timeout, bool forLine) {
    std::lock_guard guard(connection->lock);
    connection->deadline.cancel();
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

// Ends the wait; false when the deadline came first.
bool disarm(Connection& connection) {
    std::lock_guard guard(connection.lock);
    if (connection.timedOut) return false;
    connection.waiting = false;
    connection.awaitingLine = false;
    connection.deadline.cancel();
    return true;
}

void awaitLine(const std::shared_ptr<ToolSocket::Shared>& shared, const std::shared_ptr<Connection>& connection) {
    arm(shared, connection, shared->limits.lineTimeout, true);
}

// Writes the bytes whole before the send deadline; false when they could
// not be.
bool sendInTime(const std::shared_ptr<ToolSocket::Shared>& shared, const std::shared_ptr<Connection>& connection,
                std::string_view bytes) {
    arm(shared, connection, shared->limits.sendTimeout, false);
    const bool sent = writeAll(*connection, bytes);
    return disarm(*connection) && sent;
}

// Sends a reply counted against the replies' budget; false when it went
// over (the busy line is sent instead) or could not be sent in time.
bool sendReply(const std::shared_ptr<ToolSocket::Shared>& shared, const std::shared_ptr<Connection>& connection,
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
    std::string().swap(reply);
    shared->releaseReply(connection->pid, bytes);
    return sent;
}

// One connection, on its own thread, until the peer closes, a read or write
// fails, its deadline passes, its buffer fails (told first) or the socket
// goes.
void serve(const std::shared_ptr<ToolSocket::Shared>& shared, const std::shared_ptr<Connection>& connection) {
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
                if (disarm(*connection) && shared->takeTurn(*connection)) {
                    reply = answer(shared, connection, std::string(*line));
                    shared->giveTurn(connection->pid);
                }
                large = large || (reply && *reply && (*reply)->size() >= ToolSocket::largeBytes);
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
    std::lock_guard guard(connection->lock);
    connection->deadline.cancel();
    ::close(fd);
    connection->fd = -1;
}

} // namespace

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
        served = std::move(shared_->served);
        shared_->served.clear();
    }
    // A reply already given goes out first: the call it answers may have
    // changed the library, and closed unanswered it looked failed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMilliseconds);
    for (Shared::Served& one : served) {
        std::unique_lock guard(one.connection->lock);
        one.connection->answered.wait_until(guard, until, [&] {
            return !one.connection->replying && !one.connection->reply;
        });
    }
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

namespace {

const char* const cannotReach = "Assistants can\u2019t reach Vellquin: ";
const char* const thenOpenAgain = ", then quit Vellquin and open it again.";

} // namespace

bool ToolSocket::refuse(const std::string& logged, std::string sentence) {
    Log::app().error("tool socket: " + logged);
    refusal_ = std::move(sentence);
    return false;
}

std::optional<std::string> ToolSocket::refusal() const {
    std::lock_guard guard(lock_);
    return refusal_;
}

bool ToolSocket::preparePath() {
    const std::string folder = std::filesystem::path(path_).parent_path().string();
    if (!PrivateFolder::ensure(folder, ::geteuid())) {
        struct stat found {};
        if (::lstat(folder.c_str(), &found) != 0) {
            // Made again for the reason it is not: its parent gone, say.
            const std::string why = errnoText(::mkdir(folder.c_str(), 0700) == 0 ? EAGAIN : errno);
            return refuse("cannot make " + folder + ": " + why,
                          std::string(cannotReach) + "the folder " + folder +
                              ", where they would connect, could not be made (" + why + "). Make sure " +
                              std::filesystem::path(folder).parent_path().string() + " is a folder of yours" +
                              thenOpenAgain);
        }
        if (!S_ISDIR(found.st_mode)) {
            return refuse("not a folder, left alone: " + folder,
                          std::string(cannotReach) + "something that is not a folder stands at " + folder +
                              ", where they would connect, and Vellquin leaves it alone. Move it out of the way" +
                              thenOpenAgain);
        }
        return refuse("folder is not private: " + folder,
                      std::string(cannotReach) + "the folder " + folder +
                          ", where they would connect, belongs to another user or is open to others, so Vellquin "
                          "does not use it. Remove that folder if it is yours (Vellquin makes it again)" +
                          thenOpenAgain);
    }
    struct stat status {};
    if (::lstat(path_.c_str(), &status) != 0) {
        if (errno == ENOENT) return true;
        const std::string why = errnoText(errno);
        return refuse("cannot look at " + path_ + ": " + why,
                      std::string(cannotReach) + path_ + ", where they would connect, cannot be looked at (" + why +
                          "). Make sure its folder is yours" + thenOpenAgain);
    }
    if (!S_ISSOCK(status.st_mode)) {
        return refuse("not a socket, left alone: " + path_,
                      std::string(cannotReach) + "something that is not its socket stands at " + path_ +
                          ", where they would connect, and Vellquin leaves it alone. Move it out of the way" +
                          thenOpenAgain);
    }
    // A socket somebody still answers on belongs to another instance.
    std::optional<ToolSocketPath::Address> address = ToolSocketPath::address(path_);
    if (!address) return true;
    // Asked without blocking: a listener that never accepts must not hold
    // the main thread.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return false;
    const int error = probeError(probe, *address);
    ::close(probe);
    if (error != ECONNREFUSED) {
        return refuse("another Vellquin serves " + path_,
                      "Assistants can\u2019t reach this Vellquin: another copy of Vellquin already answers them at " +
                          path_ + ". Quit the other copy" + thenOpenAgain);
    }
    ::unlink(path_.c_str());
    return true;
}

bool ToolSocket::start() {
    std::lock_guard guard(lock_);
    if (fd_ >= 0) return true;
    // An accept thread that ended after a failure has let go of the lock for
    // good; joining it here cannot wait on us.
    if (acceptThread_.joinable()) acceptThread_.join();

    std::optional<ToolSocketPath::Address> address = ToolSocketPath::address(path_);
    if (!address) {
        return refuse("path too long: " + path_,
                      std::string(cannotReach) + "the path where they would connect, " + path_ + ", is longer than " +
                          std::to_string(sizeof(sockaddr_un::sun_path) - 1) +
                          " bytes, more than a socket can have. Start Vellquin in a session whose runtime folder "
                          "(XDG_RUNTIME_DIR) has a shorter path" +
                          thenOpenAgain);
    }
    if (!preparePath()) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const std::string why = errnoText(errno);
        return refuse("socket() failed: " + why,
                      std::string(cannotReach) + "its socket could not be made (" + why + ")" + thenOpenAgain);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        const std::string why = errnoText(errno);
        ::close(fd);
        return refuse("bind failed: " + why, std::string(cannotReach) + "its socket at " + path_ +
                                                 " could not be opened (" + why + ")" + thenOpenAgain);
    }
    // The folder is closed to others, so the moment before chmod exposes
    // nothing.
    ::chmod(path_.c_str(), 0600);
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
    if (watch >= 0 && ::inotify_add_watch(watch, folder.c_str(),
                                          IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                              IN_DONT_FOLLOW) < 0) {
        const int error = errno;
        ::close(watch);
        watch = -1;
        errno = error;
    }
    if (watch < 0) Log::app().error("tool socket: its folder cannot be watched: " + errnoText(errno));
    stopping_ = false;
    acceptThread_ = std::thread([this, fd, watch] {
        pthread_setname_np(pthread_self(), "vellquin.tools");
        acceptLoop(fd, watch);
        if (watch >= 0) ::close(watch);
    });
    Log::app().notice("tool socket listening at " + path_);
    return true;
}

void ToolSocket::stop() {
    std::thread thread;
    {
        std::lock_guard guard(lock_);
        if (fd_ < 0 && !acceptThread_.joinable()) return;
        stopping_ = true;
        // Wakes a thread blocked in accept.
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
        thread = std::move(acceptThread_);
    }
    {
        std::lock_guard guard(pauseLock_);
        pause_.notify_all();
    }
    if (thread.joinable()) thread.join();
    std::lock_guard guard(lock_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        unlinkOwn();
    }
}

void ToolSocket::unlinkOwn() {
    // Another copy's socket made since, or anything else, stays.
    struct stat found {};
    if (::lstat(path_.c_str(), &found) != 0 || found.st_dev != boundDevice_ || found.st_ino != boundInode_) return;
    ::unlink(path_.c_str());
}

bool ToolSocket::lost() const {
    struct stat found {};
    if (::lstat(path_.c_str(), &found) != 0) return errno == ENOENT || errno == ENOTDIR;
    return !S_ISSOCK(found.st_mode) || found.st_dev != boundDevice_ || found.st_ino != boundInode_;
}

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

bool ToolSocket::makeRoom(std::size_t held) {
    const bool let = [&] {
        std::lock_guard guard(shared_->servedLock);
        std::map<pid_t, std::vector<Connection*>> byProcess;
        for (Shared::Served& one : shared_->served) {
            if (!one.finished) byProcess[one.connection->pid].push_back(one.connection.get());
        }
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
