// The assistant socket: where and how it is made, what it refuses, how it
// frames lines and keeps their order, and starting and stopping. Requests
// are answered by the test thread, which runs the fake main queue while it
// waits for the socket.
#include "Features/AssistantLink/ToolSocket.hpp"

#include "Support/Log.hpp"
#include "support/FileFlags.hpp"
#include "support/MainLoopWait.hpp"
#include "support/ManualExecutor.hpp"
#include "Tools/Protocol/LineBuffer.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace vellquin::testing {
namespace {

using namespace std::chrono_literals;

class ToolSocketTest : public ::testing::Test {
public:
    void SetUp() override {
        Log::setSink([this](const Log::Line& line) {
            std::lock_guard guard(logLock);
            logged.push_back(line.message);
        });
    }
    void TearDown() override {
        socket.reset();
        Log::setSink(nullptr);
    }

    std::string socketPath() const { return (folder / "vellquin" / "vellquin.sock").string(); }

    // Answers "reply:" + the line, or keeps the completion when told to, on
    // the test thread, as the app answers on its main thread.
    ToolSocket& make(ToolSocket::Limits limits = ToolSocket::Limits::standard(), std::string path = {}) {
        socket = std::make_unique<ToolSocket>(
            path.empty() ? socketPath() : path,
            [this](std::string line, ToolSocket::Completion completion) {
                executor.post([this, line = std::move(line), completion = std::move(completion)]() mutable {
                    answer(line, std::move(completion));
                });
            },
            executor, limits);
        return *socket;
    }
    void answer(const std::string& line, ToolSocket::Completion completion) {
        requests.emplace_back(line);
        if (line.starts_with("{")) {
            // An assistant's request, answered as the app answers it.
            ToolProtocol::respond(
                line, "test", [] { return std::vector<ToolDescription>{}; },
                [](const std::string&, const ToolProtocol::Arguments&, ToolProtocol::Done done) {
                    done(ToolProtocol::ToolOutcome::success("{}"));
                },
                std::move(completion));
        } else if (line == "hold") {
            held.push_back(std::move(completion));
        } else if (line == "large") {
            // A long listing's size, far more than a socket buffers.
            completion(std::string(1'270'000, 'x') + "\n");
        } else if (line.rfind("note", 0) == 0) {
            completion(std::nullopt);
        } else {
            completion("reply:" + line + "\n");
        }
    }

    int connect(const std::string& path) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto address = ToolSocketPath::address(path);
        if (!address || ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    int connect() { return connect(socket->path()); }

    static void send(int fd, const std::string& bytes) {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // As much as the socket takes before it closes the connection.
    static std::size_t sendWhatIsTaken(int fd, std::string_view bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        return sent;
    }

    // What the socket wrote until it closed the connection, `until` bytes
    // came, or it went quiet for `quiet`, serving the main queue meanwhile.
    // Unless a case means the quiet, it only bounds a wait for what comes.
    std::string receive(int fd, std::size_t until = std::string::npos,
                        std::chrono::milliseconds quiet = waitLimit) {
        std::string got;
        auto last = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - last < quiet) {
            executor.runPending();
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 5) <= 0) continue;
            char chunk[4096];
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0) {
                closed = true;
                break;
            }
            got.append(chunk, static_cast<std::size_t>(n));
            last = std::chrono::steady_clock::now();
            if (until != std::string::npos && got.size() >= until) break;
        }
        return got;
    }
    std::string receiveLines(int fd, std::size_t count) {
        std::string got;
        while (std::count(got.begin(), got.end(), '\n') < static_cast<long>(count)) {
            closed = false;
            std::string more = receive(fd, 1);
            if (more.empty()) break;
            got += more;
        }
        return got;
    }

    bool serveUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + waitLimit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            executor.runPending();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::vector<std::string> log() {
        std::lock_guard guard(logLock);
        return logged;
    }

    TemporaryFolder folder;
    ManualExecutor executor;
    std::unique_ptr<ToolSocket> socket;
    std::vector<std::string> requests;
    std::vector<ToolSocket::Completion> held;
    bool closed = false;
    std::mutex logLock;
    std::vector<std::string> logged;
};

TEST_F(ToolSocketTest, MakesAPrivateFolderAndAnOwnerOnlySocket) {
    ToolSocket& server = make();
    ASSERT_TRUE(server.start());
    EXPECT_EQ(modeOf(folder / "vellquin"), 0700);
    EXPECT_EQ(modeOf(socketPath()), 0600);
    EXPECT_EQ(log(), std::vector<std::string>{"tool socket listening at " + socketPath()});

    // Already listening: nothing new, nothing logged.
    EXPECT_TRUE(server.start());
    EXPECT_EQ(log().size(), 1u);

    server.stop();
    EXPECT_EQ(modeOf(socketPath()), -1);
    EXPECT_EQ(connect(), -1);
    server.stop();

    ASSERT_TRUE(server.start());
    int fd = connect();
    ASSERT_GE(fd, 0);
    send(fd, "again\n");
    EXPECT_EQ(receive(fd, 12), "reply:again\n");
    ::close(fd);
}

TEST_F(ToolSocketTest, RefusesAFolderOthersCanEnter) {
    std::filesystem::create_directory(folder / "vellquin");
    std::filesystem::permissions(folder / "vellquin", std::filesystem::perms::all);
    ToolSocket& refused = make();
    EXPECT_FALSE(refused.start());
    EXPECT_EQ(log(), std::vector<std::string>{"tool socket: folder is not private: " + (folder / "vellquin").string()});
    // Said for the person, not only logged.
    EXPECT_EQ(refused.refusal(), "Assistants can\u2019t reach Vellquin: the folder " + (folder / "vellquin").string() +
                                     ", where they would connect, belongs to another user or is open to others, so "
                                     "Vellquin does not use it. Remove that folder if it is yours (Vellquin makes it "
                                     "again); Vellquin lets them in as soon as that is done.");
}

TEST_F(ToolSocketTest, PathLengthFitsTheAddress) {
    // sun_path holds 108 bytes with the terminating zero.
    const std::string base = (folder / "vellquin").string() + "/";
    const std::string longest = base + std::string(107 - base.size(), 's');
    ASSERT_TRUE(make(ToolSocket::Limits::standard(), longest).start());
    socket.reset();

    const std::string tooLong = longest + "s";
    logged.clear();
    ToolSocket& refused = make(ToolSocket::Limits::standard(), tooLong);
    EXPECT_FALSE(refused.start());
    EXPECT_EQ(log(), std::vector<std::string>{"tool socket: path too long: " + tooLong});
    EXPECT_EQ(refused.refusal(), "Assistants can\u2019t reach Vellquin: the path where they would connect, " + tooLong +
                                     ", is longer than 107 bytes, more than a socket can have. Start Vellquin in a "
                                     "session whose runtime folder (XDG_RUNTIME_DIR) has a shorter path, then quit "
                                     "Vellquin and open it again.");
}

TEST_F(ToolSocketTest, TheRuntimeFolderFallbackIsTheServers) {
    // With XDG_RUNTIME_DIR unset and no private /run/user/<uid>, the socket
    // lies where vellquin-mcp looks for it.
    ToolSocketPath::Environment environment;
    environment.runtimeDirectory = std::nullopt;
    environment.temporaryDirectory = folder.path().string();
    environment.uid = ::geteuid();
    environment.userRuntimeRoot = (folder / "no-run-user").string();
    const std::optional<std::string> path = ToolSocketPath::path(environment);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (folder / ("Vellquin-" + std::to_string(::geteuid())) / "vellquin" / "vellquin.sock").string());

    ASSERT_TRUE(make(ToolSocket::Limits::standard(), *path).start());
    int fd = connect();
    ASSERT_GE(fd, 0);
    send(fd, "x\n");
    EXPECT_EQ(receive(fd, 8), "reply:x\n");
    ::close(fd);
}

// A start that could not listen tells its owner once what stood in the
// way has gone, so the socket is made again as when its folder is removed:
// a file in the folder's place, a folder open to others, a runtime folder
// made immutable (a flag, which no inotify event tells of).
TEST_F(ToolSocketTest, AStartThatCouldNotListenIsToldWhenTheWayIsClear) {
    namespace fs = std::filesystem;
    for (const SocketFolderBlock& row : socketFolderBlocks()) {
        SCOPED_TRACE(row.name);
        const fs::path runtime = folder / "run";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        if (!row.block(runtime)) {
            // Flags need a file system that keeps them and the right to set them.
            fs::remove_all(runtime);
            continue;
        }
        logged.clear();
        ToolSocket& blocked = make(ToolSocket::Limits::standard(), (runtime / "vellquin" / "vellquin.sock").string());
        std::atomic<int> told{0};
        blocked.setOnLost([&] { ++told; });
        EXPECT_FALSE(blocked.start());
        ASSERT_FALSE(log().empty());
        EXPECT_EQ(log().front().rfind(row.logged, 0), 0u) << log().front();

        ASSERT_TRUE(row.clear(runtime));
        const auto until = std::chrono::steady_clock::now() + waitLimit;
        while (told == 0 && std::chrono::steady_clock::now() < until) {
            executor.runPending();
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(told, 1);
        ASSERT_TRUE(blocked.start()) << (log().empty() ? "" : log().back());
        int fd = connect();
        ASSERT_GE(fd, 0);
        send(fd, "again\n");
        EXPECT_EQ(receive(fd, 12), "reply:again\n");
        ::close(fd);
        socket.reset();
        fs::remove_all(runtime);
    }
}

TEST_F(ToolSocketTest, WhatLiesAtThePathBeforeStart) {
    // A socket file nobody answers on (a run that ended without stop) is
    // cleared; a live one belongs to another instance and is left alone;
    // anything that is no socket is never removed.
    std::filesystem::create_directory(folder / "vellquin", folder.path());
    std::filesystem::permissions(folder / "vellquin", std::filesystem::perms::owner_all);
    {
        int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        auto address = ToolSocketPath::address(socketPath());
        ASSERT_EQ(::bind(dead, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
        ::close(dead);
    }
    ToolSocket& first = make();
    ASSERT_TRUE(first.start());

    ManualExecutor otherQueue;
    ToolSocket second(socketPath(), [](std::string, ToolSocket::Completion c) { c("other\n"); }, otherQueue);
    logged.clear();
    EXPECT_FALSE(second.start());
    EXPECT_EQ(log(), std::vector<std::string>{"tool socket: another Vellquin serves " + socketPath()});
    EXPECT_EQ(second.refusal(), "Assistants can\u2019t reach this Vellquin: another copy of Vellquin already answers "
                                "them at " + socketPath() + ". Quit the other copy; Vellquin lets them in as soon as that is done.");
    int fd = connect();
    ASSERT_GE(fd, 0);
    send(fd, "first\n");
    EXPECT_EQ(receive(fd, 13), "reply:first\n");
    ::close(fd);

    first.stop();
    writeText(socketPath(), "not a socket");
    logged.clear();
    EXPECT_FALSE(first.start());
    EXPECT_EQ(readText(socketPath()), "not a socket");
    EXPECT_EQ(log(), std::vector<std::string>{"tool socket: not a socket, left alone: " + socketPath()});
    EXPECT_EQ(first.refusal(), "Assistants can\u2019t reach Vellquin: something that is not its socket stands at " +
                                   socketPath() + ", where they would connect, and Vellquin leaves it alone. Move it "
                                   "out of the way; Vellquin lets them in as soon as that is done.");
    // Listening again clears it.
    std::filesystem::remove(socketPath());
    ASSERT_TRUE(first.start());
    EXPECT_EQ(first.refusal(), std::nullopt);
}

TEST_F(ToolSocketTest, FramesLinesAndAnswersThemInOrder) {
    struct Row {
        const char* name;
        std::vector<std::string> pieces;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"two requests in one write", {"A\nB\n"}, "reply:A\nreply:B\n"},
        {"a request split over writes", {"sp", "li", "t\n"}, "reply:split\n"},
        {"empty lines are skipped", {"\n\nC\n\n"}, "reply:C\n"},
        {"a carriage return stays", {"D\r\n"}, "reply:D\r\n"},
        {"a notification gets nothing and the next line is served", {"note\nE\n"}, "reply:E\n"},
    };
    ASSERT_TRUE(make().start());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int fd = connect();
        ASSERT_GE(fd, 0);
        for (const std::string& piece : row.pieces) {
            send(fd, piece);
            executor.runPending();
        }
        EXPECT_EQ(receiveLines(fd, std::count(row.expected.begin(), row.expected.end(), '\n')), row.expected);
        ::close(fd);
    }
}

TEST_F(ToolSocketTest, OneRequestInFlightPerConnection) {
    ASSERT_TRUE(make().start());
    int fd = connect();
    ASSERT_GE(fd, 0);
    send(fd, "hold\nafter\n");
    ASSERT_TRUE(serveUntil([&] { return held.size() == 1; }));
    // The second line waits for the first reply.
    receive(fd, 1, 100ms);
    EXPECT_EQ(requests, std::vector<std::string>{"hold"});

    held[0]("first\n");
    EXPECT_EQ(receiveLines(fd, 2), "first\nreply:after\n");
    ::close(fd);
}

TEST_F(ToolSocketTest, AnUnfinishedLineIsNeverAnswered) {
    ASSERT_TRUE(make().start());
    int fd = connect();
    ASSERT_GE(fd, 0);
    send(fd, "no end");
    ::shutdown(fd, SHUT_WR);
    EXPECT_EQ(receive(fd), "");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(requests.empty());
    ::close(fd);
}

TEST_F(ToolSocketTest, AnOversizeLineIsToldAndItsConnectionCloses) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxLineBytes = 16;
    ASSERT_TRUE(make(limits).start());
    const std::string refusal =
        ToolProtocol::error(nullptr, ToolProtocol::parseErrorCode, ToolProtocol::tooLongMessage);

    struct Row {
        const char* name;
        std::string sent;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"a whole line over the cap", std::string(17, 'x') + "\n", refusal},
        {"a line that never ends", std::string(100, 'y'), refusal},
        {"a line at the cap is served", std::string(16, 'z') + "\n", "reply:" + std::string(16, 'z') + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int fd = connect();
        ASSERT_GE(fd, 0);
        send(fd, row.sent);
        EXPECT_EQ(receive(fd, row.expected.size()), row.expected);
        ::close(fd);
    }
}

TEST_F(ToolSocketTest, ConnectionsAreCappedAndTheOnesOverTheCapAreToldTheAppIsBusy) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxConnections = 2;
    ASSERT_TRUE(make(limits).start());
    int a = connect(), b = connect();
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 2; }));

    // Whether the request went out before the refusal or not, the busy line
    // arrives and the request is never answered.
    for (bool sendsFirst : {false, true}) {
        SCOPED_TRACE(sendsFirst ? "request sent first" : "nothing sent");
        int c = connect();
        ASSERT_GE(c, 0);
        if (sendsFirst) ::send(c, "c\n", 2, MSG_NOSIGNAL);
        const std::string got = receive(c);
        EXPECT_EQ(got, ToolProtocol::busy());
        EXPECT_TRUE(ToolProtocol::isBusy(got));
        EXPECT_TRUE(closed);
        ::close(c);
    }
    EXPECT_TRUE(requests.empty());

    ::close(a);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 1; }));
    int d = connect();
    send(d, "d\n");
    EXPECT_EQ(receive(d, 8), "reply:d\n");
    ::close(b);
    ::close(d);
    EXPECT_GE(ToolSocket::Limits::standard().maxConnections, 100u);
}

TEST_F(ToolSocketTest, AnotherUsersConnectionIsRefused) {
    // The peer check compares SO_PEERCRED's uid with the owner's; here the
    // owner is someone else, so this process is the stranger.
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.ownerUID = ::geteuid() + 1;
    ASSERT_TRUE(make(limits).start());
    int fd = connect();
    ASSERT_GE(fd, 0);
    // The accept thread may close the connection before the line goes out;
    // then the send fails, which is the refusal too.
    sendWhatIsTaken(fd, "hello\n");
    EXPECT_EQ(receive(fd), "");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(requests.empty());
    ::close(fd);
    const std::vector<std::string> lines = log();
    EXPECT_EQ(lines.back(), "tool socket: refused a connection from uid " + std::to_string(::geteuid()));
}

TEST_F(ToolSocketTest, StopLeavesAWaitingCallItsReply) {
    ASSERT_TRUE(make().start());
    int fd = connect();
    ASSERT_GE(fd, 0);
    send(fd, "hold\n");
    ASSERT_TRUE(serveUntil([&] { return held.size() == 1; }));
    socket->stop();
    EXPECT_EQ(connect(socketPath()), -1);
    held[0]("late\n");
    EXPECT_EQ(receive(fd, 5), "late\n");
    ::close(fd);
}

TEST_F(ToolSocketTest, APeerThatLeavesBeforeItsReplyEndsOnlyItsConnection) {
    ASSERT_TRUE(make().start());
    int fd = connect();
    send(fd, "hold\n");
    ASSERT_TRUE(serveUntil([&] { return held.size() == 1; }));
    ::close(fd);
    // Writing to the closed peer must not raise SIGPIPE.
    held[0](std::string(1 << 20, 'r') + "\n");
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));

    int next = connect();
    send(next, "next\n");
    EXPECT_EQ(receive(next, 11), "reply:next\n");
    ::close(next);
}

TEST_F(ToolSocketTest, AcceptWaitsOutRunningOutOfDescriptors) {
#if defined(VELLQUIN_SANITIZED)
    // UBSan checks a pointer's dynamic type through a pipe of its own, which
    // cannot open while this test holds every descriptor, and then reports a
    // bad type that is not there. A tree built without the sanitizers runs
    // this case; ./test builds the test programs only with them.
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    ASSERT_TRUE(make().start());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);

    // Use up every descriptor the process may open, then connect: the
    // accept thread cannot take the connection until some are given back.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 4096);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int dup; (dup = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(dup);
    auto address = ToolSocketPath::address(socketPath());
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    send(fd, "late\n");
    const bool paused = serveUntil([&] {
        const auto lines = log();
        return std::find(lines.begin(), lines.end(), "tool socket: accept paused: Too many open files") != lines.end();
    });
    for (int dup : filler) ::close(dup);
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_TRUE(paused);

    EXPECT_EQ(receive(fd, 11), "reply:late\n");
    EXPECT_TRUE(socket->isListening());
    ::close(fd);
}

// The bytes of this process in memory now.
std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(ToolSocketTest, AConnectionThatFinishesNoLineInTimeIsClosed) {
    ASSERT_TRUE(make().start());
    const Duration timeout = ToolSocket::Limits::standard().lineTimeout;
    EXPECT_EQ(timeout, seconds(10));
    int quiet = connect(), partial = connect(), answered = connect();
    ASSERT_GE(answered, 0);
    send(partial, "no end yet");
    send(answered, "hold\n");
    // The two waiting connections have their deadlines; the third's went
    // when its line arrived.
    ASSERT_TRUE(serveUntil([&] { return held.size() == 1 && executor.pendingCount() == 2; }));

    executor.advance(timeout - 1ms);
    EXPECT_EQ(socket->openConnections(), 3u);
    executor.advance(1ms);
    for (int fd : {quiet, partial}) {
        closed = false;
        EXPECT_EQ(receive(fd), "");
        EXPECT_TRUE(closed);
        ::close(fd);
    }
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 1; }));

    // A request being answered is never timed out, however long it takes;
    // after its reply the wait for the next line starts afresh.
    executor.advance(timeout * 6);
    held[0]("late\n");
    EXPECT_EQ(receive(answered, 5), "late\n");
    ASSERT_TRUE(serveUntil([&] { return executor.pendingCount() == 1; }));
    executor.advance(timeout / 2);
    send(answered, "again\n");
    EXPECT_EQ(receive(answered, 12), "reply:again\n");
    ASSERT_TRUE(serveUntil([&] { return executor.pendingCount() == 1; }));
    executor.advance(timeout);
    closed = false;
    EXPECT_EQ(receive(answered), "");
    EXPECT_TRUE(closed);
    ::close(answered);
    EXPECT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));
    EXPECT_EQ(requests, (std::vector<std::string>{"hold", "again"}));
}

TEST_F(ToolSocketTest, IdleConnectionsLockNobodyOutForLongerThanTheTimeOut) {
    // Every place, taken by this one process.
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxPerProcess = limits.maxConnections;
    ASSERT_TRUE(make(limits).start());
    std::vector<int> idle;
    for (std::size_t i = 0; i < limits.maxConnections; ++i) {
        idle.push_back(connect());
        ASSERT_GE(idle.back(), 0);
    }
    ASSERT_TRUE(serveUntil([&] { return executor.pendingCount() == limits.maxConnections; }));
    const std::string ping = R"({"jsonrpc":"2.0","id":7,"method":"ping"})";
    {
        int turnedAway = connect();
        EXPECT_EQ(receive(turnedAway), ToolProtocol::busy());
        ::close(turnedAway);
    }

    executor.advance(limits.lineTimeout);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));
    int assistant = connect();
    ASSERT_GE(assistant, 0);
    send(assistant, ping + "\n");
    const std::string expected = ToolProtocol::result(7, nlohmann::json::object());
    EXPECT_EQ(receive(assistant, expected.size()), expected);
    ::close(assistant);
    for (int fd : idle) ::close(fd);
}

TEST_F(ToolSocketTest, ClientsThatNeverReadTheirRepliesHoldTheirPlacesNoLongerThanTheSendTimeOut) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    EXPECT_EQ(limits.sendTimeout, seconds(10));
    limits.maxConnections = 6;
    ASSERT_TRUE(make(limits).start());
    const std::string ping = R"({"jsonrpc":"2.0","id":7,"method":"ping"})";
    const std::string pong = ToolProtocol::result(7, nlohmann::json::object());
    // Each asks for a long answer and never reads it: its thread is held
    // in the send, its deadline the only task left for it.
    std::vector<int> unread;
    auto askAndNeverRead = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            unread.push_back(connect());
            ASSERT_GE(unread.back(), 0);
            send(unread.back(), "large\n");
        }
        ASSERT_TRUE(serveUntil([&] {
            return static_cast<std::size_t>(std::count(requests.begin(), requests.end(), "large")) == unread.size() &&
                   executor.pendingCount() == unread.size();
        }));
    };

    // While they hold all places but one, a real call is answered.
    askAndNeverRead(limits.maxConnections - 1);
    int assistant = connect();
    ASSERT_GE(assistant, 0);
    send(assistant, ping + "\n");
    EXPECT_EQ(receive(assistant, pong.size()), pong);
    ::close(assistant);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == unread.size(); }));

    // With every place taken the next is turned away, until the deadline.
    askAndNeverRead(1);
    int turnedAway = connect();
    EXPECT_EQ(receive(turnedAway), ToolProtocol::busy());
    ::close(turnedAway);
    executor.advance(limits.sendTimeout - 1ms);
    EXPECT_EQ(socket->openConnections(), limits.maxConnections);
    executor.advance(1ms);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));

    // Their replies were cut short and their connections closed.
    for (int fd : unread) {
        closed = false;
        const std::string got = receive(fd, std::string::npos, 500ms);
        EXPECT_LT(got.size(), 1'270'001u);
        EXPECT_TRUE(closed);
        ::close(fd);
    }
    assistant = connect();
    send(assistant, ping + "\n");
    EXPECT_EQ(receive(assistant, pong.size()), pong);
    ::close(assistant);
}

TEST_F(ToolSocketTest, AReaderThatTakesItsReplyInTimeGetsItWhole) {
    ASSERT_TRUE(make().start());
    int reader = connect();
    send(reader, "large\nnext\n");
    // Read slowly: the deadline has not passed, however long the wall
    // clock takes.
    ASSERT_TRUE(serveUntil([&] { return executor.pendingCount() == 1; }));
    executor.advance(ToolSocket::Limits::standard().sendTimeout - 1ms);
    const std::string expected = std::string(1'270'000, 'x') + "\nreply:next\n";
    EXPECT_EQ(receive(reader, expected.size()), expected);
    ::close(reader);
}

TEST_F(ToolSocketTest, LargeWorkIsToldOnceItsReplyIsLetGo) {
    ASSERT_TRUE(make().start());
    std::atomic<int> told{0};
    socket->setAfterLargeWork([&] { ++told; });
    int fd = connect();
    // Small lines and replies are no large work.
    send(fd, "small\n");
    EXPECT_EQ(receive(fd, 12), "reply:small\n");
    EXPECT_EQ(told.load(), 0);
    // A long reply, read.
    send(fd, "large\n");
    EXPECT_EQ(receive(fd, 1'270'001).size(), 1'270'001u);
    ASSERT_TRUE(serveUntil([&] { return told.load() == 1; }));
    // A long line with a short reply.
    const std::string line(ToolSocket::largeBytes, 'l');
    send(fd, "note" + line + "\n");
    ASSERT_TRUE(serveUntil([&] { return told.load() == 2; }));
    // A long reply never read, let go at the send deadline.
    send(fd, "large\n");
    ASSERT_TRUE(serveUntil([&] { return requests.size() == 4 && executor.pendingCount() == 1; }));
    EXPECT_EQ(told.load(), 2);
    executor.advance(ToolSocket::Limits::standard().sendTimeout);
    ASSERT_TRUE(serveUntil([&] { return told.load() == 3 && socket->openConnections() == 0; }));
    ::close(fd);
}

TEST_F(ToolSocketTest, UnfinishedLinesHoldNoMoreThanTheCapAndGiveItBackOnClosing) {
#if defined(VELLQUIN_SANITIZED)
    // AddressSanitizer holds freed memory in its quarantine, so the resident
    // size this case reads need not fall back. A tree built without the
    // sanitizers runs it.
    GTEST_SKIP() << "the sanitizers' quarantine keeps freed memory";
#endif
    // The load of 128 connections each sending 15 MB with no line end.
    const ToolSocket::Limits limits = ToolSocket::Limits::standard();
    ASSERT_TRUE(make().start());
    // Made (and so resident) before the first reading: the case's own 15 MB
    // are not what the socket held.
    const std::string unfinished(15 << 20, 'x');
    const std::size_t before = residentBytes();
    std::vector<int> fds;
    std::size_t refused = 0;
    std::size_t mostHeld = 0;
    for (std::size_t i = 0; i < limits.maxConnections; ++i) {
        int fd = connect();
        ASSERT_GE(fd, 0);
        fds.push_back(fd);
        if (sendWhatIsTaken(fd, unfinished) < unfinished.size()) {
            // Turned away once the cap is reached, and told so.
            EXPECT_EQ(receive(fd), ToolProtocol::busy());
            EXPECT_TRUE(closed);
            ++refused;
        }
        mostHeld = std::max(mostHeld, socket->heldBytes());
    }
    EXPECT_LE(mostHeld, limits.maxHeldBytes);
    EXPECT_GE(refused, limits.maxConnections - limits.maxHeldBytes / unfinished.size());

    // The ones within the cap are still open.
    EXPECT_EQ(socket->openConnections(), limits.maxConnections - refused);

    for (int fd : fds) ::close(fd);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));
    EXPECT_EQ(socket->heldBytes(), 0u);
    // Well under one connection's line: what they held went back.
    const std::size_t after = residentBytes();
    EXPECT_LT(after, before + (16 << 20)) << "before " << before << ", after " << after;

    int next = connect();
    send(next, "next\n");
    EXPECT_EQ(receive(next, 11), "reply:next\n");
    ::close(next);
}

TEST_F(ToolSocketTest, TheConnectionThatWouldGoOverTheCapIsToldAndTheOthersAreServed) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxLineBytes = 1 << 20;
    limits.maxHeldBytes = 5 << 19;
    // This process stands for many.
    limits.maxPerProcess = limits.maxConnections;
    ASSERT_TRUE(make(limits).start());
    // Each buffer grows to a little over a line's cap, so two fit and the
    // third does not, whichever comes first.
    const std::string part(900 << 10, 'p');
    int first = connect(), second = connect(), third = connect();
    for (int fd : {first, second}) {
        send(fd, part);
        ASSERT_TRUE(serveUntil([&] { return socket->heldBytes() >= (fd == first ? 1u : 2u) << 20; }));
    }
    EXPECT_LT(sendWhatIsTaken(third, part), part.size());
    EXPECT_EQ(receive(third), ToolProtocol::busy());
    EXPECT_TRUE(closed);
    EXPECT_LE(socket->heldBytes(), limits.maxHeldBytes);

    for (int fd : {first, second}) {
        send(fd, "\n");
        EXPECT_EQ(receive(fd, part.size() + 7), "reply:" + part + "\n");
    }
    // Answered lines are given back but for one chunk each.
    ASSERT_TRUE(serveUntil([&] { return socket->heldBytes() == 2 * LineBuffer::chunkBytes; }));
    int fourth = connect();
    send(fourth, part + "\n");
    EXPECT_EQ(receive(fourth, part.size() + 7), "reply:" + part + "\n");
    for (int fd : {first, second, third, fourth}) ::close(fd);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));
    EXPECT_EQ(socket->heldBytes(), 0u);
}

// What a child process got asking the socket one line, through a pipe.
std::string askFromAnotherProcess(const std::string& path, const std::string& line) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return "(no pipe)";
    // The child allocates nothing: another thread may hold the heap's lock.
    auto address = ToolSocketPath::address(path);
    if (!address) return "(no address)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0) {
            (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
            char chunk[4096];
            for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
                (void)!::write(pipe[1], chunk, static_cast<std::size_t>(n));
                if (std::memchr(chunk, '\n', static_cast<std::size_t>(n))) break;
            }
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipe[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        got.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return got;
}

TEST_F(ToolSocketTest, OneProcessHoldsNoMoreThanItsShareOfThePlaces) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    EXPECT_LE(limits.maxPerProcess * 4, limits.maxConnections);
    limits.maxConnections = 8;
    limits.maxPerProcess = 2;
    ASSERT_TRUE(make(limits).start());
    // This process takes its share and asks for more, as a client that
    // reconnects the moment it is closed would.
    std::vector<int> mine;
    for (std::size_t i = 0; i < 2; ++i) {
        mine.push_back(connect());
        send(mine.back(), "hold\n");
        ASSERT_TRUE(serveUntil([&] { return held.size() == i + 1; }));
    }
    for (int i = 0; i < 3; ++i) {
        int more = connect();
        ASSERT_GE(more, 0);
        EXPECT_EQ(receive(more), ToolProtocol::busy());
        ::close(more);
    }
    EXPECT_EQ(socket->openConnections(), 2u);

    // Another process is served meanwhile.
    std::string other;
    std::thread asking([&] { other = askFromAnotherProcess(socketPath(), "other\n"); });
    ASSERT_TRUE(serveUntil([&] { return !other.empty(); }));
    asking.join();
    EXPECT_EQ(other, "reply:other\n");

    // A place given back can be taken again.
    held[0]("done\n");
    EXPECT_EQ(receive(mine[0], 5), "done\n");
    ::close(mine[0]);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 1; }));
    int again = connect();
    send(again, "again\n");
    EXPECT_EQ(receive(again, 12), "reply:again\n");
    ::close(again);
    held[1](std::nullopt);
    ::close(mine[1]);
}

TEST_F(ToolSocketTest, AProcessWithoutAPlaceTakesAnIdleOneFromTheProcessHoldingMost) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxConnections = 4;
    limits.maxPerProcess = 4;
    ASSERT_TRUE(make(limits).start());
    // Every place, held by this process as several reconnecting ones would:
    // three wait for a line, one has a request in flight.
    std::vector<int> mine;
    for (std::size_t i = 0; i < limits.maxConnections; ++i) mine.push_back(connect());
    ASSERT_TRUE(serveUntil([&] { return executor.pendingCount() == limits.maxConnections; }));
    send(mine[0], "hold\n");
    ASSERT_TRUE(serveUntil([&] { return held.size() == 1; }));

    std::string other;
    std::thread asking([&] { other = askFromAnotherProcess(socketPath(), "other\n"); });
    ASSERT_TRUE(serveUntil([&] { return !other.empty(); }));
    asking.join();
    EXPECT_EQ(other, "reply:other\n");
    // One waiting place was let go, and told so before its end; the request
    // in flight keeps its place.
    int letGo = 0;
    for (std::size_t i = 1; i < mine.size(); ++i) {
        char got[256];
        const ssize_t n = ::recv(mine[i], got, sizeof got, MSG_DONTWAIT);
        if (n > 0) {
            EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), ToolProtocol::busy());
            ++letGo;
        }
    }
    EXPECT_EQ(letGo, 1);
    held[0]("done\n");
    EXPECT_EQ(receive(mine[0], 5), "done\n");
    for (int fd : mine) ::close(fd);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));

    // Places busy answering are never taken: the newcomer is told to wait.
    mine.clear();
    for (std::size_t i = 0; i < limits.maxConnections; ++i) {
        mine.push_back(connect());
        send(mine.back(), "hold\n");
        ASSERT_TRUE(serveUntil([&] { return held.size() == i + 2; }));
    }
    EXPECT_EQ(askFromAnotherProcess(socketPath(), "other\n"), ToolProtocol::busy());
    for (std::size_t i = 1; i < held.size(); ++i) held[i](std::nullopt);
    for (int fd : mine) ::close(fd);
}

// Places whose readers take none of their long replies are let go for a
// process holding none, before their send deadline, so clients that ask
// and never read lock nobody out; a reader who takes its reply keeps its
// place.
TEST_F(ToolSocketTest, AProcessWithoutAPlaceTakesOneWhoseReaderTakesNoneOfItsReply) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxConnections = 4;
    limits.maxPerProcess = 4;
    ASSERT_TRUE(make(limits).start());
    std::vector<int> unread;
    for (std::size_t i = 0; i < limits.maxConnections; ++i) {
        unread.push_back(connect());
        send(unread.back(), "large\n");
    }
    // Every reply is given and stuck in its send, its deadline armed.
    ASSERT_TRUE(serveUntil([&] {
        return static_cast<std::size_t>(std::count(requests.begin(), requests.end(), "large")) == unread.size() &&
               executor.pendingCount() == unread.size();
    }));
    std::string other;
    std::thread asking([&] { other = askFromAnotherProcess(socketPath(), "other\n"); });
    ASSERT_TRUE(serveUntil([&] { return !other.empty(); }));
    asking.join();
    EXPECT_EQ(other, "reply:other\n");
    // One of them lost its place, its reply cut short and no line added to
    // it; no deadline had passed.
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == limits.maxConnections - 1; }));
    int cut = 0;
    for (int fd : unread) {
        closed = false;
        const std::string got = receive(fd, std::string::npos, 300ms);
        if (closed) {
            ++cut;
            EXPECT_LT(got.size(), 1'270'001u);
            EXPECT_EQ(got.find("Busy"), std::string::npos);
        }
        ::close(fd);
    }
    EXPECT_EQ(cut, 1);
}

// Replies nobody reads may fill the whole of the replies' room (each
// process's share is a part of it): another process's reply then has one
// of them let go to make room, rather than be turned away.
TEST_F(ToolSocketTest, RepliesNobodyReadsMakeRoomForAnotherProcesssReply) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxConnections = 4;
    limits.maxPerProcess = 4;
    // Room for two long answers and two bytes more, a multiple of four (a
    // process's share is a quarter of it, four times).
    limits.maxReplyBytes = 2 * 1'270'002;
    ASSERT_TRUE(make(limits).start());
    std::vector<int> unread;
    for (int i = 0; i < 2; ++i) {
        unread.push_back(connect());
        send(unread.back(), "large\n");
    }
    ASSERT_TRUE(serveUntil([&] { return socket->replyBytes() == 2 * 1'270'001u; }));
    std::string other;
    std::thread asking([&] { other = askFromAnotherProcess(socketPath(), "other\n"); });
    ASSERT_TRUE(serveUntil([&] { return !other.empty(); }));
    asking.join();
    EXPECT_EQ(other, "reply:other\n");
    // One of the two was cut short for it; no deadline had passed.
    ASSERT_TRUE(serveUntil([&] { return socket->replyBytes() == 1'270'001u; }));
    for (int fd : unread) ::close(fd);
}

// One process's requests are handed to the app a few at a time: the rest
// wait their turn, another process's request is answered meanwhile, and a
// connection waiting its turn is let go, told the app is busy, for a
// process that holds no place.
TEST_F(ToolSocketTest, OneProcesssRequestsWaitTheirTurnBeyondItsShare) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    EXPECT_EQ(limits.maxAnsweringPerProcess, 4u);
    limits.maxConnections = 3;
    limits.maxPerProcess = 3;
    limits.maxAnsweringPerProcess = 2;
    ASSERT_TRUE(make(limits).start());
    std::vector<int> mine;
    for (int i = 0; i < 3; ++i) {
        mine.push_back(connect());
        send(mine.back(), "hold\n");
    }
    ASSERT_TRUE(serveUntil([&] { return held.size() == 2; }));

    // Every place taken: the one waiting its turn makes room (had it been
    // handed over, none could, and the newcomer would be turned away).
    std::string other;
    std::thread asking([&] { other = askFromAnotherProcess(socketPath(), "other\n"); });
    ASSERT_TRUE(serveUntil([&] { return !other.empty(); }));
    asking.join();
    EXPECT_EQ(other, "reply:other\n");
    int toldBusy = 0;
    for (int fd : mine) {
        char got[256];
        const ssize_t n = ::recv(fd, got, sizeof got, MSG_DONTWAIT);
        if (n > 0 && std::string(got, static_cast<std::size_t>(n)) == ToolProtocol::busy()) ++toldBusy;
    }
    EXPECT_EQ(toldBusy, 1);
    EXPECT_EQ(held.size(), 2u);
    for (ToolSocket::Completion& completion : held) completion(std::nullopt);
    for (int fd : mine) ::close(fd);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));

    // A turn given back goes to the next waiting.
    held.clear();
    mine.clear();
    for (int i = 0; i < 3; ++i) {
        mine.push_back(connect());
        send(mine.back(), "hold\n");
    }
    ASSERT_TRUE(serveUntil([&] { return held.size() == 2; }));
    held[0]("done\n");
    ASSERT_TRUE(serveUntil([&] { return held.size() == 3; }));
    for (std::size_t i = 1; i < held.size(); ++i) held[i](std::nullopt);
    for (int fd : mine) ::close(fd);
}

TEST_F(ToolSocketTest, RepliesWaitingForTheirReadersHoldNoMoreThanTheCap) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxConnections = 4;
    limits.maxPerProcess = 4;
    // Room for one long answer, not two.
    limits.maxReplyBytes = 2'000'000;
    ASSERT_TRUE(make(limits).start());
    int first = connect();
    send(first, "large\n");
    ASSERT_TRUE(serveUntil([&] { return socket->replyBytes() == 1'270'001; }));
    // The second is let go at once: its reader is told the app is busy.
    int second = connect();
    send(second, "large\n");
    EXPECT_EQ(receive(second), ToolProtocol::busy());
    EXPECT_TRUE(closed);
    ::close(second);
    EXPECT_EQ(socket->replyBytes(), 1'270'001u);

    // Once the first is read, the next long answer goes whole.
    const std::string large = std::string(1'270'000, 'x') + "\n";
    EXPECT_EQ(receive(first, large.size()), large);
    ASSERT_TRUE(serveUntil([&] { return socket->replyBytes() == 0; }));
    send(first, "large\n");
    EXPECT_EQ(receive(first, large.size()), large);
    ::close(first);
}

TEST_F(ToolSocketTest, OneProcessesUnfinishedLinesHoldNoMoreThanItsShare) {
    ToolSocket::Limits limits = ToolSocket::Limits::standard();
    limits.maxLineBytes = 1 << 20;
    limits.maxHeldBytes = 4 << 20;
    limits.maxConnections = 8;
    limits.maxPerProcess = 2;
    ASSERT_TRUE(make(limits).start());
    // Its share is one line of the longest kind: the second such line is
    // turned away, though all may hold four.
    const std::string part(900 << 10, 'p');
    int first = connect();
    send(first, part);
    ASSERT_TRUE(serveUntil([&] { return socket->heldBytes() >= 1u << 20; }));
    int second = connect();
    EXPECT_LT(sendWhatIsTaken(second, part), part.size());
    EXPECT_EQ(receive(second), ToolProtocol::busy());
    EXPECT_TRUE(closed);
    ::close(second);
    EXPECT_LE(socket->heldBytes(), (1u << 20) + LineBuffer::chunkBytes);

    // Another process is served meanwhile.
    std::string other;
    std::thread asking([&] { other = askFromAnotherProcess(socketPath(), "other\n"); });
    ASSERT_TRUE(serveUntil([&] { return !other.empty(); }));
    asking.join();
    EXPECT_EQ(other, "reply:other\n");
    ::close(first);
    ASSERT_TRUE(serveUntil([&] { return socket->openConnections() == 0; }));
    EXPECT_EQ(socket->heldBytes(), 0u);
}

// The threads called vellquin.client in this process now.
std::size_t clientThreads() {
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name == "vellquin.client";
    }
    return count;
}

TEST_F(ToolSocketTest, TheSocketEndsAndJoinsItsConnectionsWhenItGoes) {
    ASSERT_TRUE(make().start());
    int waiting = connect();
    send(waiting, "hold\n");
    int idle = connect();
    // Each thread names itself once it runs.
    ASSERT_TRUE(serveUntil([&] { return held.size() == 1 && clientThreads() == 2; }));
    socket.reset();
    // Gone with the socket, not left waiting for a reply or a line.
    EXPECT_EQ(clientThreads(), 0u);
    EXPECT_EQ(receive(waiting), "");
    EXPECT_TRUE(closed);
    closed = false;
    EXPECT_EQ(receive(idle), "");
    EXPECT_TRUE(closed);
    // A completion called late does nothing.
    held[0]("late\n");
    ::close(waiting);
    ::close(idle);
}

// A reply given just before the socket goes (a call answered as the app
// quits, its change already made) reaches its reader whole before the end:
// a long one was cut off as the socket shut its connection down.
TEST_F(ToolSocketTest, AReplyGivenAsTheSocketGoesIsSentFirst) {
    ASSERT_TRUE(make().start());
    int fd = connect();
    send(fd, "hold\n");
    ASSERT_TRUE(serveUntil([&] { return held.size() == 1; }));
    std::string got;
    std::thread reader([&] {
        char chunk[65536];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            got.append(chunk, static_cast<std::size_t>(n));
        }
    });
    const std::string reply = std::string(1'270'000, 'y') + "\n";
    held[0](reply);
    socket.reset();
    reader.join();
    EXPECT_EQ(got.size(), reply.size());
    ::close(fd);
}

TEST_F(ToolSocketTest, AListenerThatNeverAcceptsDoesNotHoldStart) {
    // Another program's socket at the path, its queue full: a blocking
    // connect would wait for ever.
    std::filesystem::create_directory(folder / "vellquin", folder.path());
    std::filesystem::permissions(folder / "vellquin", std::filesystem::perms::owner_all);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto address = ToolSocketPath::address(socketPath());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
            ::close(fd);
            break;
        }
        queued.push_back(fd);
    }
    logged.clear();
    EXPECT_FALSE(make().start());
    EXPECT_EQ(log(), std::vector<std::string>{"tool socket: another Vellquin serves " + socketPath()});
    for (int fd : queued) ::close(fd);
    ::close(listener);
}

} // namespace
} // namespace vellquin::testing
