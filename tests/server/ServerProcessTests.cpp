// vellquin-mcp as an assistant runs it: a child process with its standard
// streams on pipes, a stand-in for the app's socket, and a stand-in for the
// app itself when the test needs one.
#include "support/FakeAppSocket.hpp"
#include "support/McpProcess.hpp"

#include "Support/JSONReader.hpp"
#include "Tools/Protocol/RunningMark.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/ToolTable.hpp"

#include "support/ReadFile.hpp"
#include "support/WaitForFile.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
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
const std::string closedEarly =
    "Vellquin closed before it answered, so nothing is known to have changed. If it quit, open Vellquin and try again.";
const std::string assistantsOff =
    "Vellquin is running, but assistants are turned off. Ask the person to turn on \u201CLet an assistant connect\u201D "
    "in Vellquin\u2019s Settings \u203A Advanced, then try again.";
const std::string initializeLine = R"({"jsonrpc":"2.0","id":0,"method":"initialize"})"
                                   "\n";

std::string toolError(const std::string& id, const std::string& text) {
    return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"content":[{"text":")" + text +
           R"(","type":"text"}],"isError":true}})"
           "\n";
}

std::string errorLine(const std::string& id, int code, const std::string& message) {
    return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":")" + message + R"("},"id":)" + id +
           R"(,"jsonrpc":"2.0"})"
           "\n";
}

std::string pong(const std::string& id) {
    return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{}})"
                             "\n";
}

std::string call(const std::string& id, const std::string& tool, const std::string& arguments = "{}") {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + arguments + "}}\n";
}

// The stand-in app's answer to a request: its id and its tool's name.
std::string appAnswer(const std::string& request) {
    const Json parsed = JSONReader::parse(request);
    return R"({"id":)" + parsed["id"].dump() + R"(,"jsonrpc":"2.0","result":{"content":[{"text":"answered )" +
           parsed["params"]["name"].get<std::string>() + R"(","type":"text"}],"isError":false}})"
                                                         "\n";
}

// The id of a reply line, as JSON text.
std::string idOf(const std::string& reply) {
    return JSONReader::parse(reply)["id"].dump();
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
                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + tmp + "/no-bus", "DISPLAY=:0"};
    }

    // A server after the handshake an assistant starts with.
    std::unique_ptr<McpProcess> start(const std::string& program = VELLQUIN_MCP_PATH) {
        auto process = std::make_unique<McpProcess>(program, environment());
        process->write(initializeLine);
        const std::string answer = process->readLine();
        EXPECT_EQ(answer.rfind(R"({"id":0,"jsonrpc":"2.0","result":{"capabilities")", 0), 0u) << answer;
        return process;
    }

    // The lines after the handshake, with the input kept open until count
    // answers came (a call still waiting when the input ends is ended
    // unanswered); then the input closes and the rest is read to the end.
    McpProcess::Finished exchange(std::string_view input, std::size_t count,
                                  const std::string& program = VELLQUIN_MCP_PATH) {
        std::unique_ptr<McpProcess> process = start(program);
        process->write(input);
        std::string answers;
        for (std::size_t i = 0; i < count; ++i) answers += process->readLine();
        McpProcess::Finished finished = process->finish();
        finished.out.insert(0, answers);
        return finished;
    }
    McpProcess::Finished runFromStart(std::string_view input) {
        return McpProcess::run(VELLQUIN_MCP_PATH, input, environment());
    }

    std::string tmp;
    std::string runtime;
};

std::vector<std::string> lines(const std::string& out) {
    std::istringstream stream(out);
    std::vector<std::string> all;
    for (std::string line; std::getline(stream, line);) all.push_back(line + "\n");
    return all;
}

} // namespace

TEST_F(ServerProcess, AnswersTheHandshakeAndEveryErrorLineItself) {
    const std::string initialize =
        ToolProtocol::respond(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})", VELLQUIN_VERSION,
                              ToolTable::allTools, {})
            .value();
    const int invalid = ToolProtocol::invalidRequestCode;
    const std::string notAnObject = "Invalid request: not a request object";
    const std::string batch = "Invalid request: batches are not taken, send one request a line";
    const std::string version = R"(Invalid request: \"jsonrpc\" must be \"2.0\")";
    const std::string badID = "Invalid request: the id must be a string or an integer";
    struct Row {
        const char* name;
        std::string line;
        std::string reply;
    };
    const Row rows[] = {
        {"initialize", R"({"jsonrpc":"2.0","id":1,"method":"initialize"})", initialize},
        {"notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
        {"a response", R"({"jsonrpc":"2.0","id":7,"result":{}})", ""},
        {"blank line", "", ""},
        {"spaces and tabs", " \t \u00A0", ""},
        {"ping", R"({"jsonrpc":"2.0","id":"p","method":"ping"})", pong(R"("p")")},
        {"CR LF line end", "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\r", pong("2")},
        {"not JSON", "nope", errorLine("null", -32700, "Parse error: the line is not JSON")},
        {"nested too deep", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"x","arguments":{"a":)" +
                                std::string(600, '[') + std::string(600, ']') + "}}}",
         errorLine("null", -32700, "Parse error: the line is not JSON")},
        // Refused as the app's socket refuses it, never forwarded with the
        // bytes replaced.
        {"a call holding bytes that are not UTF-8",
         "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"add_bar\",\"arguments\":"
         "{\"name\":\"x\xff\"}}}",
         errorLine("null", -32700, "Parse error: the line is not JSON")},
        {"an empty batch", "[]", errorLine("null", invalid, batch)},
        {"a batch", R"([{"jsonrpc":"2.0","id":3,"method":"ping"}])", errorLine("null", invalid, batch)},
        {"a bare number", "42", errorLine("null", invalid, notAnObject)},
        {"a bare string", R"("ping")", errorLine("null", invalid, notAnObject)},
        {"a null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", errorLine("null", invalid, badID)},
        {"a call with a null id is not forwarded either",
         R"({"jsonrpc":"2.0","id":null,"method":"tools/call","params":{"name":"list_bars"}})",
         errorLine("null", invalid, badID)},
        {"an id with a fraction", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", errorLine("null", invalid, badID)},
        {"a NUL byte after a request", std::string(R"({"jsonrpc":"2.0","id":9,"method":"ping"})") + '\0',
         errorLine("null", -32700, "Parse error: the line is not JSON")},
        {"JSON-RPC 1.0", R"({"jsonrpc":"1.0","id":4,"method":"ping"})", errorLine("4", invalid, version)},
        {"no version", R"({"id":"v","method":"ping"})", errorLine(R"("v")", invalid, version)},
        {"a version that is no string", R"({"jsonrpc":2.0,"id":5,"method":"ping"})", errorLine("5", invalid, version)},
        {"no method", R"({"jsonrpc":"2.0","id":3})", errorLine("3", invalid, "Invalid request: no method")},
        {"unknown method", R"({"jsonrpc":"2.0","id":4,"method":"Initialize"})",
         errorLine("4", -32601, "Method not found: Initialize")},
        {"an unknown tool", call("6", "list_everything"), errorLine("6", -32602, "Unknown tool: list_everything")},
        {"a tool name that long is not echoed", call("6", std::string(100, 'x')),
         errorLine("6", -32602, "Unknown tool: no tool has a name that long")},
        {"a call without a tool name", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{}})",
         errorLine("8", -32602, "Invalid params: no tool name")},
        {"a call without an id is not forwarded",
         R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_bars"}})", ""},
    };
    std::string input, expected;
    for (const Row& row : rows) {
        std::string line = row.line;
        if (!line.ends_with('\n')) line += '\n';
        input += line;
        expected += row.reply;
    }
    McpProcess::Finished finished = runFromStart(input);
    EXPECT_EQ(finished.status, 0);
    const std::vector<std::string> got = lines(finished.out);
    // Each row checked alone, so a failure names its row.
    for (const Row& row : rows) {
        if (row.reply.empty()) continue;
        SCOPED_TRACE(row.name);
        EXPECT_NE(std::find(got.begin(), got.end(), row.reply), got.end()) << finished.out;
    }
    EXPECT_EQ(finished.out, expected);
    // Nothing tried to reach the app, so nothing was logged.
    EXPECT_EQ(finished.err, "");
}

TEST_F(ServerProcess, AgreesOnlyToVersionsItServesInFull) {
    struct Row {
        const char* asked;
        const char* agreed;
    };
    // 2025-03-26 takes batches, which are refused: such a client is offered
    // the version that has none.
    const Row rows[] = {
        {"2025-06-18", "2025-06-18"},
        {"2025-03-26", "2025-06-18"},
        {"2024-11-05", "2024-11-05"},
        {"2025-11-25", "2025-06-18"},
        {"1999-01-01", "2025-06-18"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked);
        const std::string input = std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")") +
                                  row.asked + R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})" "\n"
                                  R"([{"jsonrpc":"2.0","id":2,"method":"ping"},{"jsonrpc":"2.0","id":3,"method":"ping"}])" "\n"
                                  R"({"jsonrpc":"2.0","id":4,"method":"ping"})" "\n";
        McpProcess::Finished finished = runFromStart(input);
        const std::vector<std::string> replies = lines(finished.out);
        ASSERT_EQ(replies.size(), 3u) << finished.out;
        EXPECT_EQ(JSONReader::parse(replies[0])["result"]["protocolVersion"], row.agreed);
        // Whatever was agreed, a batch is refused and one request a line served.
        EXPECT_EQ(replies[1], errorLine("null", -32600, "Invalid request: batches are not taken, send one request a line"));
        EXPECT_EQ(replies[2], pong("4"));
    }
}

// A handshake whose version is no string is refused and is no handshake.
TEST_F(ServerProcess, RefusesAVersionThatIsNoString) {
    const std::string input = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":42,"capabilities":{},"clientInfo":{"name":"t","version":"1"}}})" "\n"
                              R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n";
    McpProcess::Finished finished = runFromStart(input);
    EXPECT_EQ(finished.out, errorLine("1", -32602, "Invalid params: protocolVersion must be a string") +
                                errorLine("2", -32600, "Invalid request: initialize comes first"));
}

TEST_F(ServerProcess, RefusesRequestsBeforeTheHandshakeAndNeverForwardsThem) {
    // The app closes the one call that reaches it unanswered: the answer is
    // the server's own, with the id as it was sent.
    FakeAppSocket app(socketPath(), FakeAppSocket::TurnAway{""});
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
    McpProcess process(VELLQUIN_MCP_PATH, environment());
    process.write(input);
    std::vector<std::string> replies;
    for (int i = 0; i < 5; ++i) replies.push_back(process.readLine());
    McpProcess::Finished finished = process.finish();
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(replies[0], early + R"(1,"jsonrpc":"2.0"})"
                                  "\n");
    EXPECT_EQ(replies[1], early + R"("c","jsonrpc":"2.0"})"
                                  "\n");
    EXPECT_EQ(replies[2], pong("2"));
    EXPECT_EQ(replies[3].rfind(R"({"id":4,"jsonrpc":"2.0","result":{"capabilities")", 0), 0u) << replies[3];
    EXPECT_EQ(replies[4], toolError(longID, closedEarly));
    EXPECT_EQ(app.connections(), 1);
}

TEST_F(ServerProcess, EmptyInputEndsQuietly) {
    McpProcess::Finished finished = runFromStart("");
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, "");
}

TEST_F(ServerProcess, ListsTheKitsToolsAndThenItsOwnTwo) {
    McpProcess::Finished finished = exchange(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                             "\n",
                                             1);
    Json reply = JSONReader::parse(finished.out);
    std::vector<std::string> names;
    for (const Json& tool : reply["result"]["tools"]) names.push_back(tool["name"]);
    std::vector<std::string> expected;
    for (const ToolDescription& row : ToolTable::appTools()) expected.push_back(row.name);
    expected.push_back("list_apple_shortcuts");
    expected.push_back("create_apple_shortcut");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(finished.out, ToolProtocol::respond(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})",
                                                  VELLQUIN_VERSION, ToolTable::allTools, {}));
}

// What an assistant reads about the two Shortcut tools is what they do on
// this computer: nothing is listed and nothing can be made, and the way on
// is a shortcut of Vellquin's own.
TEST_F(ServerProcess, ItsOwnToolsSayWhatTheyDoHereAndNeverTouchTheSocket) {
    FakeAppSocket app(socketPath(), [](const std::string&) { return std::string("{}\n"); });
    McpProcess::Finished finished = exchange(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_apple_shortcuts"}})"
        "\n"
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"create_apple_shortcut","arguments":{"name":"x","shell":"ls"}}})"
        "\n"
        R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})"
        "\n",
        3);
    const std::vector<std::string> replies = lines(finished.out);
    ASSERT_EQ(replies.size(), 3u) << finished.out;
    const Json listed = JSONReader::parse(JSONReader::parse(replies[0])["result"]["content"][0]["text"].get<std::string>());
    EXPECT_EQ(listed["shortcuts"], Json::array());
    EXPECT_EQ(listed["total"], 0);
    EXPECT_EQ(replies[1],
              toolError("2", "Apple Shortcuts are not available on this computer, so the Shortcut could not be made."));

    std::vector<std::pair<std::string, std::string>> texts = {{"the list's note", listed["note"]}};
    const Json listing = JSONReader::parse(replies[2]);
    for (const Json& tool : listing["result"]["tools"]) {
        const std::string name = tool["name"];
        if (name != "list_apple_shortcuts" && name != "create_apple_shortcut") continue;
        texts.emplace_back(name, tool["description"].get<std::string>() + " " + tool["inputSchema"].dump());
    }
    ASSERT_EQ(texts.size(), 3u);
    for (const auto& [where, text] : texts) {
        SCOPED_TRACE(where);
        EXPECT_NE(text.find("not available on this computer"), std::string::npos) << text;
        EXPECT_NE(text.find("add_shortcuts"), std::string::npos) << text;
        for (const char* elsewhere : {"zsh", "sign", "this Mac", "Shortcuts app", "menu bar", "AppleScript"}) {
            EXPECT_EQ(text.find(elsewhere), std::string::npos) << elsewhere << " in " << text;
        }
    }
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
        if (id == 2) return R"({"id":2,"second":1})"
                            "\nnot this\n";
        return appAnswer(request);
    });
    const std::string first = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_bars","arguments":{"a":"/"}}})";
    const std::string second = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_settings"}})";
    const std::string escaped = R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"list_bars","arguments":{"q":"x\u00e9"}}})";
    McpProcess::Finished finished = exchange(first + "\n" + second + "\n" + R"({"jsonrpc":"2.0","id":9,"method":"ping"})"
                                                                               "\n" +
                                                 escaped + "\n",
                                             4);
    // Each answer as it is ready: the order between calls is the app's.
    std::vector<std::string> replies = lines(finished.out);
    std::sort(replies.begin(), replies.end(), [](const std::string& a, const std::string& b) { return idOf(a) < idOf(b); });
    EXPECT_EQ(replies, (std::vector<std::string>{big, R"({"id":2,"second":1})"
                                                      "\n",
                                                 appAnswer("{\"id\":4,\"params\":{\"name\":\"list_bars\"}}"),
                                                 pong("9")}));
    // Lines reach the app unchanged, escapes and all.
    std::vector<std::string> requests = app.requests();
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{first, second, escaped}));
    EXPECT_EQ(finished.err, "");
}

// The app was reached and ended the connection before a whole answer (it
// quit, say): nothing was launched, and what it did is not known.
TEST_F(ServerProcess, AConnectionThatEndsBeforeTheAnswerSaysSo) {
    FakeAppSocket app(socketPath(), [](const std::string&) { return std::string("{\"partial"); });
    McpProcess::Finished finished = exchange(call(R"("a")", "list_bars"), 1);
    EXPECT_EQ(finished.out, toolError("\"a\"", closedEarly));
    EXPECT_EQ(finished.err, "");
}

// The app's own answer to a call it could not finish (it quit before the
// person decided) is passed on as it came.
TEST_F(ServerProcess, AnAnswerTheAppGivesAsItQuitsIsPassedOn) {
    const std::string quit = toolError("1", "Vellquin quit before the person decided. Nothing changed.");
    FakeAppSocket app(socketPath(), [&](const std::string&) { return quit; });
    EXPECT_EQ(exchange(call("1", "rename_bar"), 1).out, quit);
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
        {"closed unanswered", "", closedEarly},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeAppSocket app(socketPath(), FakeAppSocket::TurnAway{row.turnAway});
        McpProcess::Finished finished = exchange(call("7", "list_bars"), 1);
        EXPECT_EQ(finished.out, toolError("7", row.expected));
        // Listening, so nothing is launched and the call is not tried again.
        EXPECT_EQ(app.connections(), 1);
    }
}

TEST_F(ServerProcess, OversizedLinesAreRefusedWithBoundedMemory) {
    FakeAppSocket app(socketPath(), [](const std::string&) {
        return std::string(ToolProtocol::maxReplyBytes + 10, 'y');
    });
    std::string input = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"pad\":\"" +
                        std::string(ToolProtocol::maxRequestBytes, 'p') + "\"}\n" + call("2", "list_bars") +
                        R"({"jsonrpc":"2.0","id":3,"method":"ping"})" + "\n";
    McpProcess::Finished finished = exchange(input, 3);
    std::vector<std::string> replies = lines(finished.out);
    std::sort(replies.begin(), replies.end(), [](const std::string& a, const std::string& b) { return idOf(a) < idOf(b); });
    EXPECT_EQ(replies,
              (std::vector<std::string>{
                  toolError("2", "Vellquin's answer was larger than 64 MB, so it could not be passed on."), pong("3"),
                  R"({"error":{"code":-32700,"message":"Parse error: the line is longer than 16 MB"},"id":null,"jsonrpc":"2.0"})"
                  "\n"}));
    // The oversized request never reached the app.
    EXPECT_EQ(app.requests().size(), 1u);
}

// While a proposal waits for the person, every other request is answered:
// a ping by the server, a read by the app on a connection of its own. The
// proposal's answer comes when the app gives it.
TEST_F(ServerProcess, AnswersEverythingElseWhileAProposalWaits) {
    FakeAppSocket app(socketPath(), [](const std::string& request) -> std::optional<std::string> {
        if (request.find("add_shortcuts") != std::string::npos) return std::nullopt;
        return appAnswer(request);
    });
    std::unique_ptr<McpProcess> process = start();
    process->write(call("1", "add_shortcuts", R"({"shortcuts":[]})"));
    ASSERT_TRUE(app.waitForHeld(1));
    process->write(R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                   "\n" +
                   call("3", "list_bars"));
    // Both before the proposal's answer, which the app has not given yet.
    std::vector<std::string> before = {process->readLine(), process->readLine()};
    std::sort(before.begin(), before.end());
    EXPECT_EQ(before, (std::vector<std::string>{pong("2"), appAnswer(call("3", "list_bars"))}));

    const std::string decided = R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"applied","type":"text"}],"isError":false}})"
                                "\n";
    app.answerHeld(app.heldIndex("add_shortcuts"), decided);
    EXPECT_EQ(process->readLine(), decided);
    McpProcess::Finished finished = process->finish();
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "");
}

// A cancelled call lets go of its connection to the app (the app keeps the
// proposal for the person, as after a "waiting" answer) and is never
// answered; a cancel names its call by id, string and number apart.
TEST_F(ServerProcess, ACancelledCallIsLetGoAndNeverAnswered) {
    FakeAppSocket app(socketPath(), [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    std::unique_ptr<McpProcess> process = start();
    process->write(call("1", "add_shortcuts", R"({"shortcuts":[]})") + call(R"("1")", "rename_bar"));
    ASSERT_TRUE(app.waitForHeld(2));
    const int numbered = app.heldIndex(R"("id":1,)");
    const int named = app.heldIndex(R"("id":"1")");
    ASSERT_GE(numbered, 0);
    ASSERT_GE(named, 0);

    process->write(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7,"reason":"none such"}})"
                   "\n"
                   R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1,"reason":"changed my mind"}})"
                   "\n");
    EXPECT_TRUE(app.closedByPeer(numbered));
    EXPECT_FALSE(app.closedByPeer(named, std::chrono::milliseconds(0)));
    // Whatever the app says now reaches nobody.
    app.answerHeld(numbered, R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"late","type":"text"}],"isError":false}})"
                             "\n");
    const std::string other = R"({"id":"1","jsonrpc":"2.0","result":{"content":[{"text":"other","type":"text"}],"isError":false}})"
                              "\n";
    app.answerHeld(named, other);
    EXPECT_EQ(process->readLine(), other);
    process->write(R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                   "\n");
    EXPECT_EQ(process->readLine(), pong("2"));
    McpProcess::Finished finished = process->finish();
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "");
}

// The end of input ends the server whatever waits: a proposal's call is let
// go unanswered, its connection closed.
TEST_F(ServerProcess, TheEndOfInputEndsTheServerWhileAProposalWaits) {
    FakeAppSocket app(socketPath(), [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    std::unique_ptr<McpProcess> process = start();
    process->write(call("1", "add_shortcuts", R"({"shortcuts":[]})"));
    ASSERT_TRUE(app.waitForHeld(1));
    McpProcess::Finished finished = process->finish({}, vellquin::testing::waitLimit);
    EXPECT_EQ(finished.status, 0) << "still running after its input ended";
    EXPECT_EQ(finished.out, "");
    EXPECT_TRUE(app.closedByPeer(0, std::chrono::milliseconds(0)));
}

// vellquin-mcp copied beside a stand-in `vellquin`: two calls that find
// nobody listening launch it once, and are answered once the app listens;
// the launched program holds none of vellquin-mcp's streams.
TEST_F(ServerProcess, LaunchesTheAppBesideItOnceAndCallsItWhenItListens) {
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

    std::unique_ptr<McpProcess> process = start(folder + "/vellquin-mcp");
    process->write(call("5", "list_bars") + call("6", "get_settings"));
    ASSERT_TRUE(waitForFile(marker));
    // The app comes up and listens; the server's next try reaches it.
    FakeAppSocket app(socketPath(), appAnswer);
    std::vector<std::string> replies = {process->readLine(), process->readLine()};
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<std::string>{appAnswer(call("5", "list_bars")),
                                                 appAnswer(call("6", "get_settings"))}));
    McpProcess::Finished finished = process->finish();
    EXPECT_EQ(finished.status, 0) << "the launched program kept the output open";
    EXPECT_EQ(finished.err, "vellquin-mcp: Vellquin is not listening; opening it\n");

    std::istringstream stat(readFile(marker));
    std::string pid, name, state, parent, group, session;
    stat >> pid >> name >> state >> parent >> group >> session;
    std::istringstream launched(readFile(marker + ".pids"));
    std::vector<std::string> pids;
    for (std::string each; launched >> each;) {
        pids.push_back(each);
        kill(std::stoi(each), SIGKILL);
    }
    EXPECT_EQ(pids.size(), 1u);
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

    std::vector<std::string> bare = {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + tmp, "DISPLAY=:0"};
    McpProcess process(folder + "/vellquin-mcp", bare);
    process.write(initializeLine + call("5", "list_bars"));
    EXPECT_EQ(JSONReader::parse(process.readLine())["id"], 0);
    ASSERT_TRUE(waitForFile(started));
    EXPECT_TRUE(fs::exists(activated));
    FakeAppSocket app(socketPath(), appAnswer);
    EXPECT_EQ(process.readLine(), appAnswer(call("5", "list_bars")));
    EXPECT_EQ(process.finish().status, 0);
}

// The app runs with assistants turned off: nothing listens, but its mark
// says it runs. The answer says so at once, and nothing is started; a mark
// left behind by an app that ended says nothing, and the app is started.
TEST_F(ServerProcess, AnAppRunningWithAssistantsOffIsToldAndNotStarted) {
    const std::string folder = tmp + "/bin";
    fs::create_directory(folder);
    fs::copy_file(VELLQUIN_MCP_PATH, folder + "/vellquin-mcp");
    const std::string marker = tmp + "/launched";
    std::ofstream(folder + "/vellquin") << "#!/bin/sh\necho yes > '" << marker << ".tmp'\nmv '" << marker << ".tmp' '"
                                        << marker << "'\n";
    fs::permissions(folder + "/vellquin", fs::perms::owner_all);

    fs::permissions(runtime + "/vellquin", fs::perms::owner_all);
    std::optional<RunningMark::Holder> mark = RunningMark::Holder::take(runtime + "/vellquin", getuid());
    ASSERT_TRUE(mark);
    mark->say(false);
    McpProcess::Finished off = exchange(call("1", "list_bars"), 1, folder + "/vellquin-mcp");
    EXPECT_EQ(off.out, toolError("1", assistantsOff));
    EXPECT_EQ(off.err, "") << "nothing was started";
    EXPECT_FALSE(fs::exists(marker));

    // The app ended: its file stays, nobody holds it.
    mark.reset();
    ASSERT_TRUE(fs::exists(runtime + "/vellquin/running"));
    std::unique_ptr<McpProcess> process = start(folder + "/vellquin-mcp");
    process->write(call("2", "list_bars"));
    ASSERT_TRUE(waitForFile(marker));
    FakeAppSocket app(socketPath(), appAnswer);
    EXPECT_EQ(process->readLine(), appAnswer(call("2", "list_bars")));
    EXPECT_EQ(process->finish().err, "vellquin-mcp: Vellquin is not listening; opening it\n");
}

namespace {

// vellquin-mcp as a desktop assistant starts it: these six variables and no
// others (no display, no bus address, no runtime folder). It then finds the
// user's runtime folder itself: /run/user/<uid>, else the private folder in
// /tmp, which is where these cases put the app's socket and mark. A
// machine with a real session's folder is left alone; the cases take turns
// on the shared folder.
class BareEnvironment : public ServerProcess {
protected:
    void SetUp() override {
        ServerProcess::SetUp();
        const std::string uid = std::to_string(getuid());
        if (fs::exists("/run/user/" + uid)) GTEST_SKIP() << "the user's runtime folder belongs to a real session";
        shared = "/tmp/Vellquin-" + uid;
        if (fs::exists(shared + "/bus")) GTEST_SKIP() << "a session bus listens in " << shared;
        fs::create_directories(shared);
        fs::permissions(shared, fs::perms::owner_all);
        turn = open(shared.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(turn, 0);
        ASSERT_EQ(flock(turn, LOCK_EX), 0);
        fs::create_directories(shared + "/vellquin");
        fs::permissions(shared + "/vellquin", fs::perms::owner_all);
    }
    void TearDown() override {
        if (turn >= 0) {
            fs::remove(shared + "/vellquin/vellquin.sock");
            fs::remove(shared + "/vellquin/running");
            close(turn);
        }
        ServerProcess::TearDown();
    }

    std::vector<std::string> bare() const {
        return {"HOME=" + tmp, "LOGNAME=someone", "PATH=/usr/bin:/bin", "SHELL=/bin/sh", "TERM=dumb", "USER=someone"};
    }

    std::string shared;
    int turn = -1;
};

} // namespace

TEST_F(BareEnvironment, FindsTheAppOrSaysWhyItCannot) {
    const std::string folder = tmp + "/bin";
    fs::create_directory(folder);
    fs::copy_file(VELLQUIN_MCP_PATH, folder + "/vellquin-mcp");
    const std::string marker = tmp + "/launched";
    std::ofstream(folder + "/vellquin") << "#!/bin/sh\necho yes > '" << marker << "'\n";
    fs::permissions(folder + "/vellquin", fs::perms::owner_all);
    auto ask = [&](const std::string& id) {
        McpProcess process(folder + "/vellquin-mcp", bare());
        process.write(initializeLine + call(id, "list_bars"));
        EXPECT_EQ(JSONReader::parse(process.readLine())["id"], 0);
        const std::string answer = process.readLine();
        process.finish();
        return answer;
    };

    {
        SCOPED_TRACE("running");
        FakeAppSocket app(shared + "/vellquin/vellquin.sock", appAnswer);
        EXPECT_EQ(ask("1"), appAnswer(call("1", "list_bars")));
    }
    {
        SCOPED_TRACE("running with assistants off");
        std::optional<RunningMark::Holder> mark = RunningMark::Holder::take(shared + "/vellquin", getuid());
        ASSERT_TRUE(mark);
        mark->say(false);
        EXPECT_EQ(ask("2"), toolError("2", assistantsOff));
    }
    {
        SCOPED_TRACE("not running");
        // No bus in the runtime folder and no display: nothing can open it,
        // and the answer says why rather than starting a program that
        // could open no window.
        const std::string answer = JSONReader::parse(ask("3"))["result"]["content"][0]["text"];
        EXPECT_EQ(answer.rfind(notRunning + " The session bus could not start it", 0), 0u) << answer;
        EXPECT_NE(answer.find("without a display"), std::string::npos) << answer;
        EXPECT_FALSE(fs::exists(marker));
    }
}
