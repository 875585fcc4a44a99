#pragma once
// vellquin-mcp's line loop: one JSON-RPC message per line on standard input,
// each handled as it arrives. It answers the handshake, the ping, the tool
// list, its own two tools and every refusal itself, at once, through the
// shared responder, and forwards each call of one of the app's tools on a
// thread of its own with its own connection to the app, so a proposal that
// waits for the person holds up nothing else. Answers go out as they are
// ready, each a whole line, written by this loop alone. Requests other than
// a ping wait for the handshake: before it they are refused.
//
// A forwarded call whose request carries params._meta.progressToken gets
// notifications/progress with that token every progressInterval until it
// is answered: a write waits for the person, and the client hears that it
// does.
//
// notifications/cancelled ends the call it names: its connection is closed
// and it gets no answer. The end of input ends every call still waiting;
// answers already complete go out first.
//
// Threads: the loop (run()'s caller) owns everything; a call's thread reads
// only what it was given and hands its outcome back through a list under a
// mutex and an eventfd that wakes the loop. Every thread is joined by the
// loop before its call is let go.

#include "AppConnection.hpp"
#include "Tools/Server/ServerToolRunner.hpp"
#include "Tools/Common/ToolDescription.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class McpServer {
public:
    static constexpr std::string_view notRunningSentence =
        "Vellquin is not running and could not be opened. Open Vellquin and try again.";
    static constexpr std::string_view assistantsOffSentence =
        "Vellquin is running, but assistants are turned off. Ask the person to turn on \u201CLet an assistant "
        "connect\u201D in Vellquin\u2019s Settings \u203A Advanced, then try again.";
    static constexpr std::string_view notListeningSentence =
        "Vellquin is running but is not taking assistants\u2019 calls. Its Settings \u203A Advanced page says why "
        "and what to do.";
    static constexpr std::string_view closedSentence =
        "Vellquin closed before it answered, so nothing is known to have changed. If it quit, open Vellquin and "
        "try again.";
    static constexpr std::string_view busySentence =
        "Vellquin is busy answering other requests. Try again in a moment.";
    static constexpr std::string_view tooLargeSentence =
        "Vellquin's answer was larger than 64 MB, so it could not be passed on.";
    // Calls forwarded at once, each a thread and a connection; one more is
    // answered busySentence. As many as the app serves one process.
    static constexpr std::size_t maxCallsInFlight = 32;
    static constexpr std::chrono::milliseconds standardProgressInterval{5000};
    static constexpr std::string_view reviewProgressMessage =
        "Waiting for the person to review the change in Vellquin.";
    static constexpr std::string_view workingProgressMessage = "Vellquin is working on it.";

    // The table is made when tools/list or a tool call first asks: the
    // handshake, which every start answers first, does not need it.
    McpServer(std::string version, ToolProtocol::ToolList tools, ServerToolRunner& serverTools,
              const AppConnection& app, int input, int output,
              std::chrono::milliseconds progressInterval = standardProgressInterval);
    // Ends and joins the calls still running.
    ~McpServer();

    McpServer(const McpServer&) = delete;
    McpServer& operator=(const McpServer&) = delete;

    // Answers lines until the input ends (or the output is gone), then ends
    // the calls still waiting.
    void run();

private:
    struct Call;

    void handle(std::string line);
    void forward(const ToolProtocol::Message& message, std::string line);
    void cancel(const nlohmann::json& requestID);
    // Writes the answers of the calls that are done and lets them go.
    void finishCalls();
    void endCalls();
    // Tells the calls whose progress is due; the time until the next one is
    // due (-1: none), for poll.
    int sendProgress();
    // The call's answer line, taken from it; empty for none.
    std::string replyFor(Call& call) const;
    const std::vector<ToolDescription>& tools();
    bool isAppTool(const std::string& name);
    bool isOwnTool(const std::string& name) const;
    void write(const std::string& bytes);

    std::string version_;
    ToolProtocol::ToolList makeTools_;
    std::optional<std::vector<ToolDescription>> tools_;
    std::vector<std::string> serverToolNames_;
    std::vector<std::string> appToolNames_;
    ServerToolRunner& serverTools_;
    const AppConnection& app_;
    int input_;
    int output_;
    bool initialized_ = false;
    bool outputGone_ = false;
    std::chrono::milliseconds progressInterval_;

    // The calls forwarded and not yet let go; the loop's alone.
    std::list<std::unique_ptr<Call>> calls_;
    // Calls whose thread has its outcome, in the order they finished.
    std::mutex doneMutex_;
    std::vector<Call*> done_;
    // Reads when done_ has grown.
    int wake_ = -1;
};

} // namespace vellquin
