#pragma once
// vellquin-mcp's line loop: one JSON-RPC message per line on standard input,
// answered strictly in order on standard output. It answers the handshake,
// the ping, the tool list and its own two tools itself through the shared
// responder, and forwards every other tool call to the app. Requests other
// than a ping wait for the handshake: before it they are refused.

#include "AppConnection.hpp"
#include "Tools/Server/ServerToolRunner.hpp"
#include "Tools/Common/ToolDescription.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class McpServer {
public:
    static constexpr std::string_view notRunningSentence =
        "Vellquin is not running and could not be opened. Open Vellquin and try again.";
    static constexpr std::string_view busySentence =
        "Vellquin is busy answering other requests. Try again in a moment.";
    static constexpr std::string_view tooLargeSentence =
        "Vellquin's answer was larger than 64 MB, so it could not be passed on.";

    // The table is made when tools/list first asks: the handshake, which
    // every start answers first, does not need it.
    McpServer(std::string version, ToolProtocol::ToolList tools, ServerToolRunner& serverTools, AppConnection& app,
              int input, int output);

    // Answers lines until the input ends.
    void run();

    // The answer to one line; empty when none is due.
    std::string answer(std::string_view line);

private:
    void write(const std::string& bytes) const;

    std::string version_;
    ToolProtocol::ToolList makeTools_;
    std::optional<std::vector<ToolDescription>> tools_;
    std::vector<std::string> serverToolNames_;
    ServerToolRunner& serverTools_;
    AppConnection& app_;
    int input_;
    int output_;
    bool initialized_ = false;
};

} // namespace vellquin
