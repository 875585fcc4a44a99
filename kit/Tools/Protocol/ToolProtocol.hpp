#pragma once
// The JSON-RPC 2.0 responder both programs answer through: vellquin-mcp for
// the lines on its standard input, the app for the lines on its assistant
// socket. It knows no transport and no tool: it takes one request line, the
// version to report, the tool table and a tool runner, and gives at most one
// reply line. Stateless; callable from any thread.
//
// A tool's failure is never a JSON-RPC error: it is a result with "isError"
// true whose text is the failure's sentence. A line that is no valid
// JSON-RPC 2.0 request (no "jsonrpc": "2.0", a null or odd id, no method,
// valid JSON that is not an object, a batch) is an invalid request.

#include "Tools/Common/ToolDescription.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::ToolProtocol {

inline constexpr std::string_view protocolVersion = "2025-06-18";
// The versions whose handshake and tools this server answers alike; a
// client asking for another is offered protocolVersion. 2025-03-26 is not
// among them: it takes batches, which are refused, so such a client is
// offered 2025-06-18 rather than agreed to and then served less.
inline constexpr std::array<std::string_view, 2> supportedVersions = {"2025-06-18", "2024-11-05"};
inline constexpr std::string_view serverName = "Vellquin";
// The initialize answer's instructions, in Linux words.
const std::string& instructions();

inline constexpr int parseErrorCode = -32700;
inline constexpr int invalidRequestCode = -32600;
inline constexpr int methodNotFoundCode = -32601;
inline constexpr int invalidParamsCode = -32602;
inline constexpr std::string_view parseErrorMessage = "Parse error: the line is not JSON";
inline constexpr std::string_view invalidRequestMessage = "Invalid request: no method";
// Valid JSON that is not one request object: an array (a batch) or a value.
inline constexpr std::string_view batchMessage = "Invalid request: batches are not taken, send one request a line";
inline constexpr std::string_view notAnObjectMessage = "Invalid request: not a request object";
inline constexpr std::string_view versionMessage = "Invalid request: \"jsonrpc\" must be \"2.0\"";
inline constexpr std::string_view methodNotFoundPrefix = "Method not found: ";
inline constexpr std::string_view invalidParamsMessage = "Invalid params: no tool name";
// A request's id is a string or an integer (a number of whole value); null or anything else is no request.
inline constexpr std::string_view invalidIDMessage = "Invalid request: the id must be a string or an integer";
// An initialize whose protocolVersion is given but is no string (invalidParamsCode).
inline constexpr std::string_view invalidVersionMessage = "Invalid params: protocolVersion must be a string";
// A tools/call naming no tool the server lists (invalidParamsCode).
inline constexpr std::string_view unknownToolPrefix = "Unknown tool: ";
inline constexpr std::string_view invalidArgumentsMessage = "Invalid params: the arguments must be an object";
// A request other than initialize and ping before the handshake.
inline constexpr std::string_view notInitializedMessage = "Invalid request: initialize comes first";
// A request line over maxRequestBytes: never read, so it has no id.
inline constexpr std::string_view tooLongMessage = "Parse error: the line is longer than 16 MB";
// The app's answer, with a null id, to a connection it turns away because
// it serves as many as it can; written before the connection closes.
inline constexpr int busyCode = -32000;
inline constexpr std::string_view busyMessage = "Busy: too many connections";
// Well over the busy line's length; a longer line is never taken for it.
inline constexpr std::size_t maxBusyLineBytes = 1024;

// Size caps on the lines that cross between the programs. A request line
// longer than maxRequestBytes is refused unread; a reply line longer than
// maxReplyBytes is not passed on. Both hold whole tool answers with room to
// spare (a large library's listing is a few megabytes).
inline constexpr std::size_t maxRequestBytes = std::size_t{16} << 20;
inline constexpr std::size_t maxReplyBytes = std::size_t{64} << 20;

// What one tool call came to: the answer's text, or a failure's sentence.
struct ToolOutcome {
    std::string text;
    bool isError = false;
    // The text as the reply line writes it (JSONWriter::lineString), when a
    // cache already holds it so; the reply takes it as it is.
    std::shared_ptr<const std::string> written;

    static ToolOutcome success(std::string bytes) { return {std::move(bytes), false, nullptr}; }
    static ToolOutcome failure(std::string description) { return {std::move(description), true, nullptr}; }
    // The failure of a thrown error: its what(), or a general sentence for
    // anything that is not a std::exception.
    static ToolOutcome failure(std::exception_ptr error);
};

using Reply = std::optional<std::string>;

// What one line is to JSON-RPC 2.0, read as respond() reads it.
struct Message {
    enum class Kind { request, notification, response, invalid };
    Kind kind = Kind::invalid;
    // A request's or a notification's method.
    std::string method;
    // A request's id, a string or an integer, and its text as a reply writes
    // it (as the request wrote it).
    nlohmann::json id;
    std::string idText;
    // params when it is an object, else an empty object; a tool call's
    // arguments object is left out of it.
    nlohmann::json params = nlohmann::json::object();
    // An invalid message's error reply.
    std::string error;
};
Message read(std::string_view line);
// Whether an initialize with these params is answered: a protocolVersion
// given as anything but a string is invalid params.
bool acceptsInitialize(const nlohmann::json& params);
using Arguments = std::optional<std::string>;
using ToolList = std::function<std::vector<ToolDescription>()>;
using Done = std::function<void(ToolOutcome)>;
// Runs one tool and calls done exactly once, possibly later and on another
// thread.
using ToolRunner = std::function<void(const std::string& name, const Arguments& arguments, Done done)>;
// Runs one tool before returning: the answer's bytes, or a thrown error.
using SyncToolRunner = std::function<std::string(const std::string& name, const Arguments& arguments)>;

// The most bytes a "tools/call" line naming the tool may have.
using RequestCap = std::function<std::size_t(std::string_view tool)>;
// A request refused by its size before it is parsed: a tools/call line
// longer than its tool's cap is answered with the tool's failure (silence
// for a notification). Nothing when the line is not refused, or is not one
// RequestGlance can follow; respond() then reads it in full.
std::optional<Reply> refusedBySize(std::string_view line, const RequestCap& capOf);
// The failure's sentence for a request over its tool's cap.
std::string tooLargeMessage(std::string_view tool, std::size_t cap);

// The completion form. completion is called exactly once: for "tools/call"
// when the runner calls done, for every other line before respond returns.
// An empty Reply means no reply is due.
void respond(std::string_view line, const std::string& version, const ToolList& list, const ToolRunner& call,
             std::function<void(Reply)> completion);

// The synchronous form; only correct with a runner that finishes before it
// returns.
Reply respond(std::string_view line, const std::string& version, const ToolList& list, const SyncToolRunner& call);

// An error reply to a request line, its id as the line wrote it; a null id
// when the line has none that a reply could carry.
std::string errorFor(std::string_view line, int code, std::string_view message);
// The reply to a tools/call, and an error reply, to the request whose id
// reads idText (Message::idText).
std::string toolReply(std::string_view idText, const ToolOutcome& outcome);
std::string errorReply(std::string_view idText, int code, std::string_view message);

// The "method" string of a JSON object line; nothing otherwise. Never fails.
std::optional<std::string> method(std::string_view line);

// Envelopes, each one line ending in "\n". An error's id may be null.
std::string result(const nlohmann::json& id, nlohmann::json result);
std::string error(const nlohmann::json& id, int code, std::string_view message);
// The app's busy answer.
std::string busy();
// Whether the line is the app's busy answer.
bool isBusy(std::string_view line);
// One envelope: keys sorted, "/" bare, invalid UTF-8 replaced, one newline.
// When the envelope cannot be written the line is the newline alone.
std::string line(const nlohmann::json& envelope);

} // namespace vellquin::ToolProtocol
