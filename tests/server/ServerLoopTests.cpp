// vellquin-mcp's loop run in this process over pipes, with a connection to
// the app whose tries are spaced as the test needs: what the shipped
// program does only after its 40 tries of 0.25 s.
#include "AppConnection.hpp"
#include "AppLauncher.hpp"
#include "McpServer.hpp"

#include "Tools/Protocol/ToolTable.hpp"
#include "Support/JSONReader.hpp"
#include "support/FakeAppSocket.hpp"
#include "Tools/Server/ServerToolRunner.hpp"
#include "Tools/Server/ServerTools.hpp"

#include "support/WaitLimit.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace vellquin;
namespace fs = std::filesystem;

namespace {

// The loop on a thread of its own, its input and output on pipes.
class Loop {
public:
    explicit Loop(std::chrono::milliseconds retryDelay,
                  std::chrono::milliseconds progressInterval = McpServer::standardProgressInterval) {
        char pattern[] = "/tmp/vellquin-loop-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        tmp_ = pattern;
        // No bus, and a program that starts nothing: nobody listens until a
        // test does.
        AppLauncher::Environment nothing;
        nothing.busAddress = "unix:path=" + tmp_ + "/no-bus";
        nothing.searchPath = tmp_;
        nothing.hasDisplay = true;
        nothing.uid = getuid();
        {
            std::ofstream program(tmp_ + "/vellquin");
            program << "#!/bin/sh\nexit 0\n";
        }
        fs::permissions(tmp_ + "/vellquin", fs::perms::owner_all);
        app_.emplace(tmp_ + "/vellquin.sock", AppLauncher(nothing), retryDelay, ToolProtocol::maxReplyBytes);
        serverTools_.emplace(ShortcutCommandRunner::unavailable(), [](std::string_view) {}, tmp_, getuid(),
                             ServerTools::containsIgnoringASCIICase);
        if (pipe2(input_, O_CLOEXEC) != 0 || pipe2(output_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        server_.emplace("1.0", ToolTable::allTools, *serverTools_, *app_, input_[0], output_[1], progressInterval);
        ended_ = std::async(std::launch::async, [this] { server_->run(); });
    }
    ~Loop() {
        closeInput();
        ended_.wait();
        server_.reset();
        for (int fd : {input_[0], output_[0], output_[1]}) close(fd);
        fs::remove_all(tmp_);
    }

    void write(const std::string& bytes) { ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void closeInput() {
        if (input_[1] >= 0) close(input_[1]);
        input_[1] = -1;
    }
    // The next line, or what there is when nothing more comes in time.
    std::string readLine() {
        const auto deadline = std::chrono::steady_clock::now() + vellquin::testing::waitLimit;
        for (;;) {
            if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end + 1);
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{output_[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::exchange(pending_, {});
            char buffer[65536];
            const ssize_t n = read(output_[0], buffer, sizeof buffer);
            if (n <= 0) return std::exchange(pending_, {});
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // What was written and not yet read, without waiting.
    std::string rest() {
        pollfd ready{output_[0], POLLIN, 0};
        while (poll(&ready, 1, 0) > 0) {
            char buffer[65536];
            const ssize_t n = read(output_[0], buffer, sizeof buffer);
            if (n <= 0) break;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
        return std::exchange(pending_, {});
    }
    std::string socketPath() const { return tmp_ + "/vellquin.sock"; }

    // Whether run() has returned, waiting for it at most timeout.
    bool ended(std::chrono::milliseconds timeout) { return ended_.wait_for(timeout) == std::future_status::ready; }

private:
    std::string tmp_;
    std::optional<AppConnection> app_;
    std::optional<ServerToolRunner> serverTools_;
    std::optional<McpServer> server_;
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    std::future<void> ended_;
    std::string pending_;
};

const std::string initialize = R"({"jsonrpc":"2.0","id":0,"method":"initialize"})"
                               "\n";

} // namespace

// Every try made and nobody listened: the call's answer says so.
TEST(ServerLoop, AnAppThatNeverListensIsTheNotRunningAnswer) {
    Loop loop(std::chrono::milliseconds(1));
    loop.write(initialize + R"({"jsonrpc":"2.0","id":"x","method":"tools/call","params":{"name":"list_bars"}})"
                            "\n");
    EXPECT_EQ(loop.readLine().rfind(R"({"id":0,)", 0), 0u);
    EXPECT_EQ(loop.readLine(),
              R"({"id":"x","jsonrpc":"2.0","result":{"content":[{"text":"Vellquin is not running and could not be opened. Open Vellquin and try again.","type":"text"}],"isError":true}})"
              "\n");
}

// A call still trying to reach the app does not hold the loop's end: its
// wait between tries ends with it.
TEST(ServerLoop, TheEndOfInputEndsACallBetweenItsTries) {
    Loop loop(std::chrono::hours(1));
    loop.write(initialize + R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_bars"}})"
                            "\n"
                            R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                            "\n");
    EXPECT_EQ(loop.readLine().rfind(R"({"id":0,)", 0), 0u);
    EXPECT_EQ(loop.readLine(), R"({"id":2,"jsonrpc":"2.0","result":{}})"
                               "\n");
    loop.closeInput();
    EXPECT_TRUE(loop.ended(vellquin::testing::waitLimit));
    EXPECT_EQ(loop.rest(), "");
}

// A call whose request gives a progress token hears progress while the app
// holds it (as while the person decides), with that token, counting up, and
// then its answer; a call without a token hears none.
TEST(ServerLoop, AWaitingCallWithATokenHearsProgressUntilItsAnswer) {
    Loop loop(std::chrono::milliseconds(1), std::chrono::milliseconds(20));
    vellquin::testing::FakeAppSocket app(loop.socketPath(),
                                         [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    loop.write(initialize +
               R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"rename_bar","arguments":{"bar":"Work","name":"Office"},"_meta":{"progressToken":"t-1"}}})"
               "\n"
               R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_bars","_meta":{"progressToken":7}}})"
               "\n"
               R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"rename_bar","arguments":{"bar":"Home","name":"Start"}}})"
               "\n");
    EXPECT_EQ(loop.readLine().rfind(R"({"id":0,)", 0), 0u);
    ASSERT_TRUE(app.waitForHeld(3));
    std::map<Json, std::vector<Json>> heard;
    while (heard[Json("t-1")].size() < 3 || heard[Json(7)].size() < 3) {
        const std::string line = loop.readLine();
        ASSERT_FALSE(line.empty());
        const Json progress = JSONReader::parse(line);
        ASSERT_EQ(progress["method"], "notifications/progress") << line;
        EXPECT_FALSE(progress.contains("id"));
        heard[progress["params"]["progressToken"]].push_back(progress["params"]);
    }
    EXPECT_EQ(heard.size(), 2u) << "a call without a token hears no progress";
    for (const auto& [token, said] : heard) {
        for (std::size_t i = 0; i < said.size(); ++i) EXPECT_EQ(said[i]["progress"], static_cast<int>(i) + 1);
    }
    EXPECT_EQ(heard[Json("t-1")][0]["message"], std::string(McpServer::reviewProgressMessage));
    EXPECT_EQ(heard[Json(7)][0]["message"], std::string(McpServer::workingProgressMessage));

    const std::string decided = R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"waiting","type":"text"}],"isError":false}})"
                                "\n";
    app.answerHeld(app.heldIndex("Office"), decided);
    for (std::string line = loop.readLine(); line != decided; line = loop.readLine()) ASSERT_FALSE(line.empty());
    // Once answered, the call hears no more; the other goes on hearing.
    for (int i = 0; i < 3; ++i) {
        const std::string line = loop.readLine();
        EXPECT_NE(line.find(R"("progressToken":7)"), std::string::npos) << "progress after the answer: " << line;
    }
}
