#pragma once
// The app's end of the assistant link: a Unix-domain stream socket that
// vellquin-mcp connects to, writes one JSON-RPC request line on and reads
// one reply line from. It moves lines and knows nothing of JSON-RPC.
//
// Where the file lies is ToolSocketPath's business; the socket makes the
// "vellquin" folder 0700 when missing (and refuses a folder that is not the
// user's own private one), binds the socket and sets it 0600. A file already
// at the path is removed only when it is a socket nobody answers on (asked
// without blocking, for at most probeTimeoutMilliseconds): while another
// instance serves it, or anything listens there, start() fails and leaves
// it alone.
//
// Threads: one accept thread per start(), one thread per connection, all
// owned by the socket: the accept thread is joined by stop(), a connection's
// thread by the accept thread once it has ended, and every one left by the
// destructor, which shuts their connections down first. A connection thread
// splits what it reads into lines (byte 10; nothing else is stripped; empty
// lines are skipped), hands each, copied, to `respond` on its own thread and
// waits for the completion before it reads the next line, so one connection
// has one request in flight and its replies leave in request order. A reply
// is written as given. Only start() and stop() take the lock, on the main
// thread.
//
// Limits: a connection from another user (SO_PEERCRED) is closed at once;
// at most maxConnections connections are served at once, and at most
// maxPerProcess of them for one process (the peer's pid): the next ones get
// ToolProtocol's busy line, unread, and are closed, so a process that keeps
// reconnecting never locks out another. When every place is taken, a
// process holding fewer places than another (none, or one still ending)
// still gets one: in the process holding the most places (never a
// process's only one), a connection waiting for its line gets the busy line
// and closes, else one whose reader takes none of its reply is cut short,
// so several processes together lock nobody out, nor do clients that ask
// and never read. A line longer than maxLineBytes
// gets a parse-error reply and its connection closes. All connections
// together hold at most maxHeldBytes of unanswered bytes, and one process's
// at most its share of that (maxPerProcess in maxConnections, and never less
// than one line of the longest kind): the one whose next read would go over
// gets the busy line and closes, and the others go on.
// Replies not yet taken by their readers hold at most maxReplyBytes in all,
// and one process's at most its share of that (maxPerProcess in
// maxConnections), unless it is the only reply that process waits on: a
// reply over either is let go at once and its connection gets the busy line
// and closes. Since the shares add up to the whole, a reply within its
// process's share that finds the whole taken, of a process that would
// still hold no more than another, has others' replies their readers take
// none of let go until it fits (for at most replyRoomMilliseconds). A connection that has not finished a line lineTimeout after
// it was accepted, or after its last reply, is closed; the time is the
// executor's, and a request being answered is never timed out. A reply
// (or the closing line) not taken whole by its reader sendTimeout after it
// was ready ends its connection the same way, so a client that asks and
// never reads holds a place for no longer than that. What a connection
// held goes back to the system when it closes (LineBuffer). Writes never
// raise SIGPIPE.
//
// Transient accept failures (EINTR, aborted connections, EMFILE, ENFILE,
// no memory) are waited out with a growing pause; any other failure closes
// the socket, removes its file and is logged, and start() may be called
// again.
//
// Lost: the accept thread also watches the socket's folder (inotify). When
// the socket file or its folder is removed, moved or replaced, so nobody
// can connect by the path any more, it logs that and tells setOnLost's
// hook on the executor's thread, once per start(); the owner may stop()
// and start() again. stop() removes the file at the path only while it is
// still the socket this start() made. A start() that could not listen
// (anything but a path too long) watches the same way, off the main
// thread, for what stood in its way to change (the runtime folder, the
// socket's folder and path as lstat and their flags show them: inotify
// for every change but a flag's, such as an immutable folder made
// writable again, and a look again from 250 ms doubling to 8 s for that),
// and tells onLost once, so the owner starts again.

#include "Support/Executor.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace vellquin {

class ToolSocket {
public:
    using Reply = std::optional<std::string>;
    using Completion = std::function<void(Reply)>;
    // Called on the connection's thread with the line, which is the
    // responder's; calls the completion exactly once, from any thread,
    // possibly later, with the reply or with none when no reply is due. It
    // must not wait for the executor's thread: the socket's destructor runs
    // there and waits for it to return.
    using Respond = std::function<void(std::string line, Completion completion)>;

    struct Limits {
        std::size_t maxLineBytes;
        std::size_t maxConnections;
        // The user whose connections are served.
        uid_t ownerUID;
        std::size_t maxHeldBytes;
        Duration lineTimeout;
        Duration sendTimeout;
        std::size_t maxPerProcess;
        std::size_t maxReplyBytes;
        // Requests of one process handed to the app at once; the rest wait
        // their turn, so one process's flood is not all the app works on.
        std::size_t maxAnsweringPerProcess;
        // The app's: the responder's request cap, 128 connections, this
        // process's user, four requests of the longest kind at once, 10 s
        // for a line and 10 s for a reply, 32 connections for one process,
        // 128 MB of replies waiting to be read and 4 requests of one
        // process being answered.
        static Limits standard();
    };

    // Room for every thread of a process that reconnects the moment it is
    // turned away, so another's connect still finds a place in the queue.
    static constexpr int backlog = 1024;
    // How long start() waits for a socket already at the path to answer.
    static constexpr int probeTimeoutMilliseconds = 250;
    // How long the socket's end waits, in all, for replies already given.
    static constexpr int settleMilliseconds = 250;
    // How long a reply waits for room that replies nobody reads are let go
    // to make.
    static constexpr int replyRoomMilliseconds = 1000;
    // A request line or reply this long counts as large work.
    static constexpr std::size_t largeBytes = std::size_t{1} << 20;

    ToolSocket(std::string path, Respond respond, Executor& executor, Limits limits = Limits::standard());
    // Stops listening, shuts every open connection down and joins its
    // thread; a completion called later does nothing.
    ~ToolSocket();
    ToolSocket(const ToolSocket&) = delete;
    ToolSocket& operator=(const ToolSocket&) = delete;

    const std::string& path() const { return path_; }
    // Listens unless it already does; true when listening afterwards.
    bool start();
    // Why the last start() did not listen, for a person; none once it did.
    std::optional<std::string> refusal() const;
    // Stops listening, wakes and joins the accept thread and removes the
    // socket file. Nothing when not listening.
    void stop();
    bool isListening();
    // Connections being served now.
    std::size_t openConnections() const;
    // Bytes the connections hold now, counted against maxHeldBytes.
    std::size_t heldBytes() const;
    // Bytes of replies not yet taken by their readers, against maxReplyBytes.
    std::size_t replyBytes() const;
    // Called on a connection's thread after a large line or reply has been
    // answered and its reply let go (sent or not), while the socket lives;
    // it must not wait on the socket.
    void setAfterLargeWork(std::function<void()> hook);
    // Called on the executor's thread, while the socket lives, when its
    // file can no longer be reached by its path (see above).
    void setOnLost(std::function<void()> hook);

    // What the connection threads share with the socket; outlives it while
    // a connection runs.
    struct Shared;

private:
    // `watch`: an inotify descriptor on the socket's folder, or -1.
    void acceptLoop(int fd, int watch);
    // Whether the path no longer leads to the socket this start() made.
    bool lost() const;
    // Removes the file at the path if it is still this socket's; under lock_.
    void unlinkOwn();
    // Makes the folder and clears a dead socket file; false, with the
    // refusal set, when the path cannot be used.
    bool preparePath();
    // Listens at the address, starting the accept thread; false, with the
    // refusal set, when it cannot. Under lock_.
    bool listenAt(const ToolSocketPath::Address& address);
    // After a start() that did not listen: a thread of the socket's own
    // waits for what stood in the way to change, then tells onLost, once.
    // Under lock_.
    void watchForRetry();
    // Wakes and joins that thread; nothing when there is none. Under lock_.
    void endRetryWatch();
    // Logs the failure and keeps its sentence for a person; false.
    bool refuse(const std::string& logged, std::string sentence);
    // The accept thread's end after a fatal error.
    void closeAfterFailure(int fd, int error);
    // Shuts every connection down and joins its thread, after the replies
    // already given are sent (at most settleMilliseconds for all).
    void endConnections();
    // Joins the connection threads that have ended.
    void reapConnections();
    // Lets a connection of the process holding the most places go, for a
    // process holding `held`: an idle one, else one whose reader takes none
    // of its reply; false when none may go.
    bool makeRoom(std::size_t held);

    const std::string path_;
    // Behind lock_.
    std::optional<std::string> refusal_;
    std::shared_ptr<Shared> shared_;
    const Limits limits_;

    mutable std::mutex lock_;
    int fd_ = -1;
    // The socket file this start() made, as lstat saw it; set before the
    // accept thread starts.
    dev_t boundDevice_ = 0;
    ino_t boundInode_ = 0;
    std::thread acceptThread_;
    // The retry watch's thread and the eventfd that ends it.
    std::thread retryThread_;
    int retryWake_ = -1;
    // Set by stop() so the accept thread ends quietly.
    std::atomic<bool> stopping_{false};
    std::mutex pauseLock_;
    std::condition_variable pause_;
};

} // namespace vellquin
