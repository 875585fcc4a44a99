#pragma once
// A benchmark's MCP session with vellquin-mcp, opened as a client opens it,
// and the checks that a timed answer is the one meant: vellquin-mcp serves
// nothing but ping before initialize, so a run that skipped it would time
// refusals.
#include "support/McpProcess.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace vellquin::bench {

inline const std::string initializeLine =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
    "\n";

// Whether the line is a JSON-RPC result (not an error).
inline bool isResult(const std::string& line) {
    const nlohmann::json reply = nlohmann::json::parse(line, nullptr, false);
    return reply.is_object() && reply.contains("result") && !reply.contains("error");
}

// Whether the line is a tools/call the tool itself answered without
// failing: not a refusal, a protocol error or the tool's own failure.
inline bool isToolSuccess(const std::string& line) {
    const nlohmann::json reply = nlohmann::json::parse(line, nullptr, false);
    if (!reply.is_object() || !reply.contains("result") || reply.contains("error")) return false;
    const nlohmann::json& result = reply["result"];
    return result.is_object() && result.value("isError", true) == false;
}

// initialize, its answer and the initialized notification; false (with the
// answer in `answer`) when the server did not accept it.
inline bool openSession(testing::McpProcess& process, std::string* answer = nullptr) {
    process.write(initializeLine);
    const std::string line = process.readLine();
    if (answer) *answer = line;
    if (!isResult(line)) return false;
    process.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    return true;
}

} // namespace vellquin::bench
