// vellquin-mcp as an assistant runs it: a child process with its standard
// streams on pipes, a stand-in for the app's socket, and a stand-in for the
// app itself when the test needs one.
#include "support/FakeAppSocket.hpp"
#include "support/McpProcess.hpp"

#include "Support/JSONReader.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/ToolTable.hpp"

#include "support/ReadFile.hpp"
#include "support/WaitForFile.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vellquin;
using vellquin::testing::readFile;
using vellquin::testing::FakeAppSocket;
using vellquin::testing::McpProcess;
using vellquin::testing::waitForFile;
namespace fs = std::filesystem;

namespace {

const bool ignoresBrokenPipes = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
}();

const std::string notRunning = "Vellquin is not running and could not be opened. Open Vellquin and try again.";

std::string toolError(const std::string& id, const std::string& text) {
    return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"content":[{"text":")" + text +
           R"(","type":"text"}],"isError":true}})"
           "\n";
}

class ServerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vellquin-mcp-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp = pattern;
        runtime = tmp + "/run";
        fs::create_directories(runtime + "/vellquin");
        fs::permissions(runtime, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(tmp); }

    std::string socketPath() const { return runtime + "/vellquin/vellquin.sock"; }

    // A bare environment as assistants give it, with the socket's folder
    // and a bus that is not there.
    std::vector<std::string> environment() const {
        return {"PATH=/usr/bin:/bin", "HOME=" + tmp, "XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + tmp,
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + tmp + "/no-bus", "VELLQUIN_MCP_TEST_RETRY_DELAY_MS=1"};
    }

    // The lines after the handshake an assistant starts with; its answer is
    // left out of the output.
    McpProcess::Finished run(std::string_view input, const std::string& program = VELLQUIN_MCP_PATH) {
        std::string lines = R"({"jsonrpc":"2.0","id":0,"method":"initialize"})"
                            "\n";
        lines += input;
        McpProcess::Finished finished = McpProcess::run(program, lines, environment());
        const std::size_t end = finished.out.find('\n');
        EXPECT_NE(end, std::string::npos) << "no answer to the handshake";
        finished.out.erase(0, end == std::string::npos ? end : end + 1);
        return finished;
    }
    McpProcess::Finished runFromStart(std::string_view input) {
        return McpProcess::run(VELLQUIN_MCP_PATH, input, environment());
    }

    std::string tmp;
    std::string runtime;
};

} // namespace

TEST_F(ServerProcess, AnswersTheHandshakeAndEveryErrorLineItself) {
    const std::string initialize =
        ToolProtocol::respond(R"({"id":1,"method":"initialize"})", VELLQUIN_VERSION, ToolTable::allTools, {}).value();
    struct Row {
        const char* name;
        std::string line;
        std::string reply;
    };
    const Row rows[] = {
        {"initialize", R"({"jsonrpc":"2.0","id":1,"method":"initialize"})", initialize},
        {"notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
        {"blank line", "", ""},
        {"spaces and tabs", " \t \u00A0", ""},
        {"ping", R"({"jsonrpc":"2.0","id":"p","method":"ping"})", R"({"id":"p","jsonrpc":"2.0","result":{}})"
                                                                  "\n"},
        {"CR LF line end", "{\"id\":2,\"method\":\"ping\"}\r", R"({"id":2,"jsonrpc":"2.0","result":{}})"
                                                               "\n"},
        {"not JSON", "nope", R"({"error":{"code":-32700,"message":"Parse error: not a JSON object"},"id":null,"jsonrpc":"2.0"})"
                             "\n"},
        {"batch", "[]", R"({"error":{"code":-32700,"message":"Parse error: not a JSON object"},"id":null,"jsonrpc":"2.0"})"
                        "\n"},
        {"nested too deep", R"({"id":1,"method":"tools/call","params":{"name":"x","arguments":{"a":)" +
                                std::string(600, '[') + std::string(600, ']') + "}}}",
         R"({"error":{"code":-32700,"message":"Parse error: not a JSON object"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"no method", R"({"id":3})", R"({"error":{"code":-32600,"message":"Invalid request: no method"},"id":3,"jsonrpc":"2.0"})"
                                     "\n"},
        {"unknown method", R"({"id":4,"method":"Initialize"})",
         R"({"error":{"code":-32601,"message":"Method not found: Initialize"},"id":4,"jsonrpc":"2.0"})"
         "\n"},
        {"a call without an id is not forwarded", R"({"method":"tools/call","params":{"name":"list_bars"}})", ""},
        {"a call with a null id is not forwarded", R"({"id":null,"method":"tools/call","params":{"name":"list_bars"}})", ""},
    };
    std::string input, expected;
    for (const Row& row : rows) {
        input += row.line + "\n";
        expected += row.reply;
    }
    McpProcess::Finished finished = runFromStart(input);
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, expected);
    // Nothing tried to reach the app, so nothing was logged.
    EXPECT_EQ(finished.err, "");
}

TEST_F(ServerProcess, RefusesRequestsBeforeTheHandshakeAndNeverForwardsThem) {
    const std::string early = R"({"error":{"code":-32600,"message":"Invalid request: initialize comes first"},"id":)";
    const std::string longID = "123456789012345678901234567890";
    const std::string input = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"list_bars"}})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                              "\n"
                              R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":3,"result":{}})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":4,"method":"initialize"})"
                              "\n"
                              R"({"jsonrpc":"2.0","id":)" +
                              longID + R"(,"method":"tools/call","params":{"name":"list_bars"}})"
                                       "\n";
    McpProcess::Finished finished = runFromStart(input);
    EXPECT_EQ(finished.status, 0);
    std::istringstream lines(finished.out);
    std::vector<std::string> replies;
    for (std::string reply; std::getline(lines, reply);) replies.push_back(reply + "\n");
    ASSERT_EQ(replies.size(), 5u) << finished.out;
    EXPECT_EQ(replies[0], early + R"(1,"jsonrpc":"2.0"})"
                                  "\n");
    EXPECT_EQ(replies[1], early + R"("c","jsonrpc":"2.0"})"
                                  "\n");
    EXPECT_EQ(replies[2], R"({"id":2,"jsonrpc":"2.0","result":{}})"
                          "\n");
    EXPECT_EQ(replies[3].rfind(R"({"id":4,"jsonrpc":"2.0","result":{"capabilities")", 0), 0u) << replies[3];
    // The one call after the handshake went out, and its answer carries the
    // id exactly as it was sent.
    EXPECT_EQ(replies[4], toolError(longID, notRunning));
}

TEST_F(ServerProcess, EmptyInputEndsQuietly) {
    McpProcess::Finished finished = runFromStart("");
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "");
}

TEST_F(ServerProcess, ListsTheKitsToolsAndThenItsOwnTwo) {
    McpProcess::Finished finished = run(R"({"id":1,"method":"tools/list"})");
    Json reply = JSONReader::parse(finished.out);
    std::vector<std::string> names;
    for (const Json& tool : reply["result"]["tools"]) names.push_back(tool["name"]);
    std::vector<std::string> expected;
    for (const ToolDescription& row : ToolTable::appTools()) expected.push_back(row.name);
    expected.push_back("list_apple_shortcuts");
    expected.push_back("create_apple_shortcut");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(finished.out,
              ToolProtocol::respond(R"({"id":1,"method":"tools/list"})", VELLQUIN_VERSION, ToolTable::allTools, {}));
}

TEST_F(ServerProcess, ItsOwnToolsNeverTouchTheSocket) {
    FakeAppSocket app(socketPath(), [](const std::string&) { return std::string("{}\n"); });
    McpProcess::Finished finished = run(
        R"({"id":1,"method":"tools/call","params":{"name":"list_apple_shortcuts"}})"
        "\n"
        R"({"id":2,"method":"tools/call","params":{"name":"create_apple_shortcut","arguments":{"name":"x","shell":"ls"}}})"
        "\n");
    std::istringstream lines(finished.out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(JSONReader::parse(first)["result"]["content"][0]["text"],
              "{\n  \"note\" : \"Apple Shortcuts are not available on this computer, so there is none to link to and "
              "none can be made. Propose a shortcut to an app, a file, a folder or a web address with add_shortcuts "
              "instead.\",\n  \"shortcuts\" : [],\n  \"total\" : 0\n}");
    EXPECT_EQ(second + "\n",
              toolError("2", "Apple Shortcuts are not available on this computer, so the Shortcut could not be made."));
    EXPECT_EQ(finished.err,
              "vellquin-mcp: shortcuts list could not run: Apple Shortcuts are not available on this computer.\n");
    EXPECT_TRUE(app.requests().empty());
}

TEST_F(ServerProcess, ForwardsCallsAndCopiesTheRepliesBack) {
    const std::string big = R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":")" + std::string(300 * 1024, 'x') +
                            R"(","type":"text"}],"isError":false}})"
                            "\n";
    FakeAppSocket app(socketPath(), [&big](const std::string& request) -> std::string {
        Json id = JSONReader::parse(request)["id"];
        if (id == 1) return big;
        if (id == 2) return "second\nnot this\n";
        return "reply " + id.dump() + "\n";
    });
    const std::string first = R"({"id":1,"method":"tools/call","params":{"name":"list_bars","arguments":{"a":"/"}}})";
    const std::string second = R"({"id":2,"method":"tools/call","params":{"name":"get_settings"}})";
    const std::string noName = R"({"id":3,"method":"tools/call","params":{}})";
    const std::string invalid = "{\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"x\xff\"}}";
    McpProcess::Finished finished = run(first + "\n" + second + "\n" + R"({"id":9,"method":"ping"})"
                                                                         "\n" +
                                         noName + "\n" + invalid + "\n");
    EXPECT_EQ(finished.out, big + "second\n" + R"({"id":9,"jsonrpc":"2.0","result":{}})"
                                               "\n"
                                               "reply 3\n"
                                               "reply 4\n");
    // Lines reach the app unchanged, in order; bytes that are not UTF-8 are
    // replaced first.
    EXPECT_EQ(app.requests(), (std::vector<std::string>{
                                  first, second, noName,
                                  "{\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"x\uFFFD\"}}"}));
    EXPECT_EQ(finished.err, "");
}

TEST_F(ServerProcess, AReplyThatEndsEarlyIsTheNotRunningAnswer) {
    FakeAppSocket app(socketPath(), [](const std::string&) { return std::string("{\"partial"); });
    McpProcess::Finished finished = run(R"({"id":"a","method":"tools/call","params":{"name":"list_bars"}})"
                                        "\n");
    EXPECT_EQ(finished.out, toolError("\"a\"", notRunning));
}

TEST_F(ServerProcess, AConnectionTurnedAwayAtTheAppsLimitIsTheBusyAnswer) {
    const std::string busy = "Vellquin is busy answering other requests. Try again in a moment.";
    struct Row {
        const char* name;
        std::string turnAway;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"the busy line", ToolProtocol::busy(), busy},
        {"closed unanswered", "", notRunning},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeAppSocket app(socketPath(), FakeAppSocket::TurnAway{row.turnAway});
        McpProcess::Finished finished = run(R"({"id":7,"method":"tools/call","params":{"name":"list_bars"}})"
                                            "\n");
        EXPECT_EQ(finished.out, toolError("7", row.expected));
        // Listening, so nothing is launched and the call is not tried again.
        EXPECT_EQ(app.connections(), 1);
    }
}

TEST_F(ServerProcess, OversizedLinesAreRefusedWithBoundedMemory) {
    FakeAppSocket app(socketPath(), [](const std::string&) {
        return std::string(ToolProtocol::maxReplyBytes + 10, 'y');
    });
    std::string input = "{\"id\":1,\"method\":\"ping\",\"pad\":\"" + std::string(ToolProtocol::maxRequestBytes, 'p') +
                        "\"}\n" + R"({"id":2,"method":"tools/call","params":{"name":"list_bars"}})" + "\n" +
                        R"({"id":3,"method":"ping"})" + "\n";
    McpProcess::Finished finished = run(input);
    EXPECT_EQ(finished.out,
              R"({"error":{"code":-32700,"message":"Parse error: the line is longer than 16 MB"},"id":null,"jsonrpc":"2.0"})"
              "\n" +
                  toolError("2", "Vellquin's answer was larger than 64 MB, so it could not be passed on.") +
                  R"({"id":3,"jsonrpc":"2.0","result":{}})"
                  "\n");
    // The oversized request never reached the app.
    EXPECT_EQ(app.requests().size(), 1u);
}

// vellquin-mcp copied beside a stand-in `vellquin` that never listens: the
// call is answered with the not-running sentence after one launch, and the
// launched program holds none of vellquin-mcp's streams.
TEST_F(ServerProcess, LaunchesTheAppBesideItAndAnswersWhenItNeverListens) {
    const std::string folder = tmp + "/bin";
    fs::create_directory(folder);
    fs::copy_file(VELLQUIN_MCP_PATH, folder + "/vellquin-mcp");
    const std::string marker = tmp + "/launched";
    std::ofstream(folder + "/vellquin") << "#!/bin/sh\n"
                                           "echo 'noise on stdout'\n"
                                           "echo 'noise on stderr' >&2\n"
                                           "echo $$ >> '"
                                        << marker << ".pids'\n"
                                        << "ls -l /proc/$$/fd > '" << marker << ".fds'\n"
                                        << "cat /proc/$$/stat > '" << marker << ".tmp'\n"
                                        << "mv '" << marker << ".tmp' '" << marker << "'\n"
                                        << "exec sleep 30\n";
    fs::permissions(folder + "/vellquin", fs::perms::owner_all);

    McpProcess::Finished finished = run(R"({"id":5,"method":"tools/call","params":{"name":"list_bars"}})"
                                        "\n"
                                        R"({"id":6,"method":"tools/call","params":{}})"
                                        "\n",
                                        folder + "/vellquin-mcp");
    EXPECT_EQ(finished.status, 0) << "the launched program kept the output open";
    EXPECT_EQ(finished.out,
              toolError("5", notRunning) +
                  R"({"error":{"code":-32602,"message":"Invalid params: no tool name"},"id":6,"jsonrpc":"2.0"})"
                  "\n");
    EXPECT_EQ(finished.err, "vellquin-mcp: Vellquin is not listening; opening it\n"
                            "vellquin-mcp: Vellquin is not listening; opening it\n");

    ASSERT_TRUE(waitForFile(marker));
    std::istringstream stat(readFile(marker));
    std::string pid, name, state, parent, group, session;
    stat >> pid >> name >> state >> parent >> group >> session;
    std::istringstream launched(readFile(marker + ".pids"));
    for (std::string each; launched >> each;) kill(std::stoi(each), SIGKILL);
    EXPECT_EQ(session, pid) << "the app runs in a session of its own";
    const std::string fds = readFile(marker + ".fds");
    EXPECT_EQ(fds.find("pipe:"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("socket:"), std::string::npos) << fds;
}

// With no bus address in the environment the session bus is looked for in
// the runtime folder, and the app is activated there; when activation fails
// (here the service exits without taking its name) the program beside it is
// started instead.
TEST_F(ServerProcess, ActivatesTheAppOnTheSessionBusFirst) {
    const std::string daemon = "/usr/bin/dbus-daemon";
    if (access(daemon.c_str(), X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
    fs::create_directory(tmp + "/services");
    const std::string activated = tmp + "/activated";
    // A non-zero exit tells the bus at once that activation failed.
    std::ofstream(tmp + "/activate.sh") << "#!/bin/sh\necho yes > '" << activated << "'\nexit 1\n";
    fs::permissions(tmp + "/activate.sh", fs::perms::owner_all);
    std::ofstream(tmp + "/services/com.tessaloven.Vellquin.service")
        << "[D-BUS Service]\nName=com.tessaloven.Vellquin\nExec=" << tmp << "/activate.sh\n";
    std::ofstream(tmp + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << runtime << "/bus</listen><auth>EXTERNAL</auth><servicedir>" << tmp << "/services</servicedir>"
        << "<limit name=\"service_start_timeout\">5000</limit><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
           "</policy></busconfig>\n";
    McpProcess bus(daemon, {"PATH=/usr/bin:/bin"}, {"--config-file=" + tmp + "/bus.conf", "--nofork"});
    ASSERT_TRUE(waitForFile(runtime + "/bus"));

    const std::string folder = tmp + "/bin";
    fs::create_directory(folder);
    fs::copy_file(VELLQUIN_MCP_PATH, folder + "/vellquin-mcp");
    const std::string started = tmp + "/started";
    std::ofstream(folder + "/vellquin") << "#!/bin/sh\necho yes > '" << started << "'\n";
    fs::permissions(folder + "/vellquin", fs::perms::owner_all);

    std::vector<std::string> bare = {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + tmp,
                                     "VELLQUIN_MCP_TEST_RETRY_DELAY_MS=1"};
    McpProcess::Finished finished =
        McpProcess::run(folder + "/vellquin-mcp",
                        R"({"id":4,"method":"initialize"})" "\n"
                        R"({"id":5,"method":"tools/call","params":{"name":"list_bars"}})" "\n",
                        bare);
    EXPECT_EQ(finished.out.substr(finished.out.find('\n') + 1), toolError("5", notRunning));
    EXPECT_TRUE(waitForFile(started));
    EXPECT_TRUE(fs::exists(activated));
}
