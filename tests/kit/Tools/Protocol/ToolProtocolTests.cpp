/*
 * Pins the JSON-RPC layer between an assistant's connection and the tools: one line of text goes
 * in, and one line or silence comes out. respond() reads the line, answers the protocol's own
 * methods, asks a list callback for tools/list and hands tools/call to a runner, whose answer or
 * thrown error it wraps as a result. The helpers around it, which classify a line, recognise a
 * busy line or refuse an oversized call, are tested on their own. Expected replies are mostly
 * whole strings, so key order, escaping and the closing newline are part of what is checked.
 */
#include "Tools/Protocol/ToolProtocol.hpp"

#include "Support/JSONReader.hpp"
#include "Tools/Common/ToolError.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vellquin;

namespace {

// Pasted unescaped into the expected initialize reply, so a double quote, a backslash or a line
// feed added here would have to be escaped for JSON there.
const std::string linuxInstructions =
    "Vellquin puts the things a person opens every day in the panel: websites (in Vellquin's own popover, a "
    "window, or a browser), apps, files, folders, and groups of those behind one icon. Read before you write: "
    "list_bars, then list_shortcuts, so a change starts from what is there. A panel has room for about five "
    "icons, so prefer a group when adding several things. Every write tool only proposes: Vellquin shows the person "
    "what would change and the call answers once they apply or decline, or after a while with status waiting if they "
    "have not decided; do not repeat a proposal. Removing a shortcut, a group, a bar or an account goes through the "
    "same review, and a group takes everything in it. Choose icons from search_icons and links into apps from "
    "list_deep_links rather than guessing names or URL schemes.";

// The rows are out of alphabetical order on purpose of the tools/list test, which expects them
// back in this order. The second has a string for a schema, which the reply must replace with a
// bare object schema.
std::vector<ToolDescription> table() {
    return {
        {"list_bars", "The bars.", Json{{"type", "object"}, {"properties", Json::object()}}},
        {"broken", "A row whose schema is not an object.", Json("not a schema")},
    };
}

// A runner that records what it was given and answers with a fixed outcome.
struct RecordingRunner {
    // In call order. The arguments are the object's text, or nullopt when the call gave none.
    std::vector<std::pair<std::string, ToolProtocol::Arguments>> calls;
    // JSON with line feeds and quotes in it, which shows that an answer travels as an escaped
    // string and is not nested as JSON.
    std::string answer = "{\n  \"ok\" : true\n}";

    // The returned function holds a pointer to this struct, so the struct must stay in place for
    // as long as the function may be called.
    ToolProtocol::SyncToolRunner runner() {
        return [this](const std::string& name, const ToolProtocol::Arguments& arguments) {
            calls.emplace_back(name, arguments);
            return answer;
        };
    }
};

// The version given here comes back in the serverInfo of an initialize reply.
ToolProtocol::Reply respond(std::string_view line, RecordingRunner& runner) {
    return ToolProtocol::respond(line, "1.2.3", table, runner.runner());
}

} // namespace

// The rows also fix which check comes first. A response is recognised before its version or id is
// looked at and stays unanswered, even with an array for an id. A line with neither result nor
// error needs the version, so a notification without one does get an error, with a null id. Only a
// notification that passes these checks is silent, whether or not its method is known.
TEST(ToolProtocol, AnswersEveryLineAsTheProtocolSays) {
    struct Row {
        const char* name;
        std::string line;
        // nullopt means that nothing is written back, which is different from an empty line.
        std::optional<std::string> reply;
    };
    // The two halves end and begin inside the quotes of protocolVersion, so a row puts the bare
    // version between them: initialize + "2025-06-18" + serverInfo.
    const std::string initialize = R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"instructions":")" +
                                   linuxInstructions + R"(","protocolVersion":")";
    const std::string serverInfo = R"(","serverInfo":{"name":"Vellquin","version":"1.2.3"}}})"
                                   "\n";
    // A line that does not parse is answered with a null id even where an id can be seen in it,
    // because nothing of it was read. Once it parses, a string or whole-number id goes back with
    // the error, as the 4 does in the JSON-RPC 1.0 row, and an id of another kind becomes null.
    // The 600 brackets stand for nesting beyond the parser's cap, both as a whole line and inside
    // a call's arguments.
    const Row rows[] = {
        {"empty object: no version", "{}",
         R"({"error":{"code":-32600,"message":"Invalid request: \"jsonrpc\" must be \"2.0\""},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a version alone: no method", R"({"jsonrpc":"2.0"})",
         R"({"error":{"code":-32600,"message":"Invalid request: no method"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"not JSON", "hello", R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
                              "\n"},
        {"a batch is refused", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
         R"({"error":{"code":-32600,"message":"Invalid request: batches are not taken, send one request a line"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"an empty batch", "[]",
         R"({"error":{"code":-32600,"message":"Invalid request: batches are not taken, send one request a line"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a bare number", "42",
         R"({"error":{"code":-32600,"message":"Invalid request: not a request object"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a bare string", R"("ping")",
         R"({"error":{"code":-32600,"message":"Invalid request: not a request object"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"an unfinished batch does not parse", R"([{"jsonrpc":"2.0","id":1,"method":"ping"})",
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"JSON-RPC 1.0", R"({"jsonrpc":"1.0","id":4,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request: \"jsonrpc\" must be \"2.0\""},"id":4,"jsonrpc":"2.0"})"
         "\n"},
        {"no version", R"({"id":"v","method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request: \"jsonrpc\" must be \"2.0\""},"id":"v","jsonrpc":"2.0"})"
         "\n"},
        {"a notification without a version", R"({"method":"notifications/initialized"})",
         R"({"error":{"code":-32600,"message":"Invalid request: \"jsonrpc\" must be \"2.0\""},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a version that is a number", R"({"jsonrpc":2.0,"id":4,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request: \"jsonrpc\" must be \"2.0\""},"id":4,"jsonrpc":"2.0"})"
         "\n"},
        {"nested deeper than the cap", std::string(600, '[') + std::string(600, ']'),
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"invalid UTF-8 does not read", "{\"id\":1,\"method\":\"p\xffing\"}",
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        // A tool call's arguments object goes to the tool unbuilt, but the
        // line is still read whole.
        {"a call whose arguments are not JSON", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":{"a":tru}}})",
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a call whose arguments hold invalid UTF-8", "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"t\",\"arguments\":{\"a\":\"\xff\"}}}",
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a call whose arguments nest deeper than the cap",
         R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":{"a":)" + std::string(600, '[') +
             std::string(600, ']') + "}}}",
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        // The parser ends a text at a NUL byte and would take the request.
        {"a NUL byte after a request", std::string(R"({"jsonrpc":"2.0","id":1,"method":"ping"})") + '\0',
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a NUL byte and more after a request", std::string(R"({"jsonrpc":"2.0","id":1,"method":"ping"})") + '\0' + "junk",
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"an id with a fraction", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request: the id must be a string or an integer"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a call with an id with a fraction", R"({"jsonrpc":"2.0","id":-0.5,"method":"tools/call","params":{"name":"t","arguments":{}}})",
         R"({"error":{"code":-32600,"message":"Invalid request: the id must be a string or an integer"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a call with bytes after its object", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":{}}} x)",
         R"({"error":{"code":-32700,"message":"Parse error: the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"no method with an id", R"({"jsonrpc":"2.0","id":3})",
         R"({"error":{"code":-32600,"message":"Invalid request: no method"},"id":3,"jsonrpc":"2.0"})"
         "\n"},
        {"a method that is no string", R"({"jsonrpc":"2.0","id":3,"method":5})",
         R"({"error":{"code":-32600,"message":"Invalid request: no method"},"id":3,"jsonrpc":"2.0"})"
         "\n"},
        {"a null id is no request", R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request: the id must be a string or an integer"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a response without a version is not answered either", R"({"id":3,"result":{}})", std::nullopt},
        {"a response is not answered", R"({"jsonrpc":"2.0","id":3,"result":{}})", std::nullopt},
        {"an error response is not answered",
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32601,"message":"Method not found"}})", std::nullopt},
        {"a response with an odd id is not answered either", R"({"jsonrpc":"2.0","id":[3],"result":1})", std::nullopt},
        {"notification is silent", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
        {"unknown method without id is silent", R"({"jsonrpc":"2.0","method":"nope"})", std::nullopt},
        {"ping", R"({"jsonrpc":"2.0","id":2,"method":"ping"})", R"({"id":2,"jsonrpc":"2.0","result":{}})"
                                                             "\n"},
        {"string id comes back a string", R"({"jsonrpc":"2.0","id":"a/b","method":"ping"})",
         R"({"id":"a/b","jsonrpc":"2.0","result":{}})"
         "\n"},
        {"an object id is no request", R"({"jsonrpc":"2.0","id":{"z":1,"a":[true]},"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request: the id must be a string or an integer"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"an array id is no request", R"({"jsonrpc":"2.0","id":[1],"method":"tools/call","params":{"name":"t"}})",
         R"({"error":{"code":-32600,"message":"Invalid request: the id must be a string or an integer"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"a true id is no request", R"({"jsonrpc":"2.0","id":true,"method":"ping"})",
         R"({"error":{"code":-32600,"message":"Invalid request: the id must be a string or an integer"},"id":null,"jsonrpc":"2.0"})"
         "\n"},
        {"string arguments are invalid params", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"t","arguments":"{}"}})",
         R"({"error":{"code":-32602,"message":"Invalid params: the arguments must be an object"},"id":8,"jsonrpc":"2.0"})"
         "\n"},
        {"array arguments are invalid params", R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"t","arguments":[1]}})",
         R"({"error":{"code":-32602,"message":"Invalid params: the arguments must be an object"},"id":8,"jsonrpc":"2.0"})"
         "\n"},
        {"method names are case-sensitive", R"({"jsonrpc":"2.0","id":7,"method":"Initialize"})",
         R"({"error":{"code":-32601,"message":"Method not found: Initialize"},"id":7,"jsonrpc":"2.0"})"
         "\n"},
        {"initialize without params", R"({"jsonrpc":"2.0","id":1,"method":"initialize"})", initialize + "2025-06-18" + serverInfo},
        {"initialize agrees to an older version it speaks",
         R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
         initialize + "2024-11-05" + serverInfo},
        // It takes batches, which are refused: offered the version without them.
        {"initialize offers its own for 2025-03-26",
         R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})",
         initialize + "2025-06-18" + serverInfo},
        {"initialize offers its own for a version it does not speak",
         R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"x/y 1"}})", initialize + "2025-06-18" + serverInfo},
        {"initialize with a numeric version", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":42}})",
         R"({"error":{"code":-32602,"message":"Invalid params: protocolVersion must be a string"},"id":1,"jsonrpc":"2.0"})"
         "\n"},
        {"initialize with a null version", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":null}})",
         R"({"error":{"code":-32602,"message":"Invalid params: protocolVersion must be a string"},"id":1,"jsonrpc":"2.0"})"
         "\n"},
        {"params that are not an object count as empty", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":[1]})",
         initialize + "2025-06-18" + serverInfo},
        {"tools/list keeps order and mends a bad schema", R"({"jsonrpc":"2.0","id":4,"method":"tools/list"})",
         R"({"id":4,"jsonrpc":"2.0","result":{"tools":[{"description":"The bars.","inputSchema":{"properties":{},"type":"object"},"name":"list_bars"},{"description":"A row whose schema is not an object.","inputSchema":{"type":"object"},"name":"broken"}]}})"
         "\n"},
        {"tools/call without a name", R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"arguments":{}}})",
         R"({"error":{"code":-32602,"message":"Invalid params: no tool name"},"id":5,"jsonrpc":"2.0"})"
         "\n"},
        {"tools/call without params", R"({"jsonrpc":"2.0","id":5,"method":"tools/call"})",
         R"({"error":{"code":-32602,"message":"Invalid params: no tool name"},"id":5,"jsonrpc":"2.0"})"
         "\n"},
        {"tools/call result", R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"list_bars"}})",
         R"({"id":6,"jsonrpc":"2.0","result":{"content":[{"text":"{\n  \"ok\" : true\n}","type":"text"}],"isError":false}})"
         "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new runner for each row, so no row sees calls from an earlier one.
        RecordingRunner runner;
        EXPECT_EQ(respond(row.line, runner), row.reply);
    }
}

// What the server routes by: the kind, the method, the id as a value and as
// written, and params without a call's arguments.
TEST(ToolProtocol, ReadTellsWhatALineIs) {
    using Kind = ToolProtocol::Message::Kind;
    // One expected field for each part of the message that read() fills in.
    struct Row {
        const char* name;
        std::string line;
        Kind kind;
        std::string method;
        // The id as a parsed value, for comparing. It is null when the line has no id and when the
        // line is invalid.
        Json id;
        // The id as the line spelled it, quotes included: 1.0 stays "1.0" and the string c is
        // "\"c\"". Replies are built from this kind of text, since a parsed number can lose its
        // spelling.
        std::string idText;
        // Always an object in these rows: params that are missing or are an array read as an empty
        // one, so routing code can look up keys without checking the type first.
        Json params;
    };
    // In the call row the arguments become an empty object, while the name beside them is kept.
    // The cancel row keeps its requestId, which is needed to find the call it means.
    const Row rows[] = {
        {"a request", R"({"jsonrpc":"2.0","id":1.0,"method":"ping","params":{"a":1}})", Kind::request, "ping", 1.0, "1.0",
         Json{{"a", 1}}},
        {"a call's arguments are left out", R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"t","arguments":{"big":[1,2,3]}}})",
         Kind::request, "tools/call", "c", R"("c")", Json{{"name", "t"}, {"arguments", Json::object()}}},
        {"a cancel", R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":"c","reason":"r"}})",
         Kind::notification, "notifications/cancelled", nullptr, "", Json{{"requestId", "c"}, {"reason", "r"}}},
        {"params that are no object", R"({"jsonrpc":"2.0","method":"n","params":[1]})", Kind::notification, "n", nullptr,
         "", Json::object()},
        {"a response", R"({"jsonrpc":"2.0","id":1,"result":{}})", Kind::response, "", nullptr, "", Json::object()},
        {"a null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", Kind::invalid, "", nullptr, "", Json::object()},
        {"a batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", Kind::invalid, "", nullptr, "", Json::object()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolProtocol::Message message = ToolProtocol::read(row.line);
        EXPECT_EQ(message.kind, row.kind);
        // Invalid lines leave the method empty even when they have one: the row with a null id
        // says ping, but nothing may be routed by it.
        EXPECT_EQ(message.method, row.method);
        EXPECT_EQ(message.id, row.id);
        EXPECT_EQ(message.idText, row.idText);
        EXPECT_EQ(message.params, row.params);
        // The error text is filled exactly when the kind is invalid, so either of the two can be
        // tested for.
        EXPECT_EQ(message.error.empty(), row.kind != Kind::invalid);
    }
}

TEST(ToolProtocol, NumericIDsStayNumbers) {
    RecordingRunner runner;
    EXPECT_EQ(respond(R"({"jsonrpc":"2.0","id":7,"method":"ping"})", runner), "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(respond(R"({"jsonrpc":"2.0","id":-1.0,"method":"ping"})", runner), "{\"id\":-1.0,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(respond(R"({"jsonrpc":"2.0","id":"7","method":"ping"})", runner), "{\"id\":\"7\",\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

// These ids do not survive a trip through a number type. The 30-digit ones are past 64 bits and a
// double would round them, 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit
// integer holds, and 1e2 would come back as 100 or 100.0. 1.5e3 is 1500, a whole number, so it is
// accepted where 1.5 is refused.
TEST(ToolProtocol, AnIDComesBackAsItWasWritten) {
    const char* ids[] = {"123456789012345678901234567890", "-123456789012345678901234567890", "1e2", "1.0",
                         "18446744073709551616", "1.5e3"};
    for (const char* id : ids) {
        SCOPED_TRACE(id);
        const std::string text = id;
        RecordingRunner runner;
        EXPECT_EQ(respond(R"({"jsonrpc":"2.0","id":)" + text + R"(,"method":"ping"})", runner),
                  R"({"id":)" + text + R"(,"jsonrpc":"2.0","result":{}})"
                                       "\n");
        // The error path with the id as the last key, so the id is found wherever it stands in the
        // object.
        EXPECT_EQ(respond(R"({"jsonrpc":"2.0","method":"nope","id":)" + text + "}", runner),
                  R"({"error":{"code":-32601,"message":"Method not found: nope"},"id":)" + text +
                      R"(,"jsonrpc":"2.0"})"
                      "\n");
        // The arguments hold an id of their own, 1.5. It must neither be taken for the request's
        // id nor get the call refused as a fraction.
        std::optional<std::string> call =
            respond(R"({"jsonrpc":"2.0","params":{"name":"list_bars","arguments":{"id":1.5}},"id":)" + text + R"(,"method":"tools/call"})",
                    runner);
        // Stops here if there is no reply, because the next line dereferences it.
        ASSERT_TRUE(call);
        // 7 is the six characters of {"id": and the comma after the id. Only this start is
        // compared, since other tests check the rest of a call's reply.
        EXPECT_EQ(call->substr(0, 7 + text.size()), R"({"id":)" + text + ",");
        // errorFor() takes the id from the line itself and does not ask for a version: this line
        // has no jsonrpc key and its id still comes back as written.
        EXPECT_EQ(ToolProtocol::errorFor(R"({"method":"tools/list","id":)" + text + "}", -32600, "first"),
                  R"({"error":{"code":-32600,"message":"first"},"id":)" + text + R"(,"jsonrpc":"2.0"})"
                                                                                   "\n");
    }
}

// The reply is ignored here; what counts is the text that reached the runner.
TEST(ToolProtocol, ToolCallsPassNameAndArgumentsToTheRunner) {
    struct Row {
        const char* name;
        const char* line;
        // nullopt and "{}" are different: the first is a call without arguments or with null, the
        // second a call with an empty object.
        ToolProtocol::Arguments arguments;
    };
    // The text is passed on byte for byte, so the spaces, the escaped slash and the trailing zero
    // of 2.50 survive. The exception is an arguments key spelled with an escape: there the object
    // is written anew, compact and with sorted keys, so b before a comes out as a before b. When a
    // key is given twice the last one counts, even if it is null or has no arguments; the earlier
    // object is not fallen back on.
    const Row rows[] = {
        // Read once, by the tool: the object's own text goes to it.
        {"object arguments as the line wrote them",
         R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments": { "b" : "x\/y", "a" : [1, 2.50] } }})",
         R"({ "b" : "x\/y", "a" : [1, 2.50] })"},
        {"empty object", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":{}}})", "{}"},
        {"arguments before the name", R"({"jsonrpc":"2.0","params":{"arguments":{"a":"}"},"name":"t"},"id":1,"method":"tools/call"})",
         R"({"a":"}"})"},
        {"an arguments key outside params is not the call's",
         R"({"jsonrpc":"2.0","id":1,"x":{"arguments":{"z":1}},"y":[{"arguments":{"z":2}}],"method":"tools/call","params":{"name":"t","arguments":{"a":{"arguments":{"b":1}}}}})",
         R"({"a":{"arguments":{"b":1}}})"},
        {"arguments given twice count as the last", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":{"a":1},"arguments":{"b":2}}})",
         R"({"b":2})"},
        {"arguments given twice, the last null", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":{"a":1},"arguments":null}})",
         std::nullopt},
        {"params given twice count as the last", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":{"a":1}},"params":{"name":"t","arguments":{"b":2}}})",
         R"({"b":2})"},
        {"the last params without arguments", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":{"a":1}},"params":{"name":"t"}})",
         std::nullopt},
        {"a key spelled with escapes", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","argu\u006dents":{"b":"x/y","a":1}}})",
         R"({"a":1,"b":"x/y"})"},
        {"null arguments give none", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t","arguments":null}})", std::nullopt},
        {"absent arguments give none", R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t"}})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingRunner runner;
        respond(row.line, runner);
        // Stops the row if the runner was not called exactly once, as the lines below index the
        // first call.
        ASSERT_EQ(runner.calls.size(), 1u);
        EXPECT_EQ(runner.calls[0].first, "t");
        EXPECT_EQ(runner.calls[0].second, row.arguments);
    }
}

// Building the tool list and running a tool are left to the lines that need them, so a ping costs
// neither.
TEST(ToolProtocol, OnlyToolCallsReachTheRunnerAndTheListOnlyToolsList) {
    RecordingRunner runner;
    int listed = 0;
    // Counts its calls through a reference to listed, which shows whether respond() asked for the
    // list at all.
    ToolProtocol::ToolList list = [&listed] {
        ++listed;
        return table();
    };
    // The last line is a tools/call without an id. It is a notification, nobody would get its
    // answer, and so the tool must not run.
    for (const char* line : {R"({"jsonrpc":"2.0","id":1,"method":"initialize"})", R"({"jsonrpc":"2.0","id":1,"method":"ping"})",
                             R"({"jsonrpc":"2.0","id":1,"method":"other"})", R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"t"}})"}) {
        ToolProtocol::respond(line, "v", list, runner.runner());
    }
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_EQ(listed, 0);
    // The same callback is used again, so the count going from 0 to 1 belongs to this line alone.
    ToolProtocol::respond(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})", "v", list, runner.runner());
    EXPECT_EQ(listed, 1);
}

// A failing tool is still an answered request: the reply is a result with isError set, not a
// JSON-RPC error, and its text is what the assistant reads.
TEST(ToolProtocol, FailuresBecomeResultsWithIsError) {
    struct Row {
        const char* name;
        ToolProtocol::SyncToolRunner runner;
        const char* reply;
    };
    // Only a ToolError's own sentence is passed on here. The thrown int is no std::exception, so
    // the handler has to catch everything, and it answers with a general sentence. The last row is
    // a success with a stray \xff byte: in an answer it becomes U+FFFD, whereas in an incoming
    // line such a byte makes the whole line a parse error.
    const Row rows[] = {
        {"a tool error's sentence",
         [](const std::string&, const ToolProtocol::Arguments&) -> std::string { throw ToolError::unknownTool("nope"); },
         "{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"There is no tool called \u201Cnope\u201D.\","
         "\"type\":\"text\"}],\"isError\":true}}\n"},
        {"anything else thrown",
         [](const std::string&, const ToolProtocol::Arguments&) -> std::string { throw 5; },
         "{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"The operation couldn\u2019t be completed.\","
         "\"type\":\"text\"}],\"isError\":true}}\n"},
        {"invalid UTF-8 in an answer is replaced",
         [](const std::string&, const ToolProtocol::Arguments&) -> std::string { return "a\xff/b"; },
         "{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"a\uFFFD/b\",\"type\":\"text\"}],"
         "\"isError\":false}}\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The list callback is needed for the call but not used by tools/call.
        EXPECT_EQ(ToolProtocol::respond(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"x"}})", "v", table, row.runner),
                  row.reply);
    }
}

// This form takes a runner that is handed a Done callback and may keep it, so a call can wait for
// a person's decision without holding up the caller.
TEST(ToolProtocol, TheCompletionFormAnswersWhenTheRunnerIsDone) {
    // Kept beyond the runner's return, and called below once respond() has returned too.
    ToolProtocol::Done pending;
    std::vector<ToolProtocol::Reply> replies;
    // The runner only stores done. Whatever the reply needs, such as the id "later", must
    // therefore be carried by the callback.
    ToolProtocol::respond(
        R"({"jsonrpc":"2.0","id":"later","method":"tools/call","params":{"name":"wait"}})", "v", table,
        [&pending](const std::string&, const ToolProtocol::Arguments&, ToolProtocol::Done done) { pending = done; },
        [&replies](ToolProtocol::Reply reply) { replies.push_back(reply); });
    // respond() has returned and nothing was sent, since the call is still open.
    EXPECT_TRUE(replies.empty());
    // A failure outcome given through the callback is wrapped just like a thrown ToolError: its
    // text, with isError true.
    pending(ToolProtocol::ToolOutcome::failure(std::string("declined")));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], "{\"id\":\"later\",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"declined\","
                          "\"type\":\"text\"}],\"isError\":true}}\n");

    // Every other line is answered before respond returns, silence included.
    replies.clear();
    // A ping without an id is a notification. The runner here does nothing, so the one callback
    // counted below must come from respond() itself.
    ToolProtocol::respond(
        R"({"jsonrpc":"2.0","method":"ping"})", "v", table, [](const std::string&, const ToolProtocol::Arguments&, ToolProtocol::Done) {},
        [&replies](ToolProtocol::Reply reply) { replies.push_back(reply); });
    // Silence is still reported, as one callback with nullopt, so a caller can tell a line that is
    // finished from one that is still waiting.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], std::nullopt);
}

// The other side splits its input at line feeds, so a reply with a raw one inside would fall apart
// into two broken messages.
TEST(ToolProtocol, EveryReplyIsOneSortedLine) {
    RecordingRunner runner;
    // Covers errors with and without an id, and the three methods with larger results. The
    // recording runner's answer has line feeds in it, which must come out escaped.
    for (const char* line : {"[]", R"({"jsonrpc":"2.0","id":1})", R"({"jsonrpc":"2.0","id":1,"method":"initialize"})", R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})",
                             R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"t"}})"}) {
        SCOPED_TRACE(line);
        ToolProtocol::Reply reply = respond(line, runner);
        // Both this and the next check stop the test, because the lines after them read the reply.
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->back(), '\n');
        // The first line feed found is the last character, so there is no other.
        EXPECT_EQ(reply->find('\n'), reply->size() - 1);
        Json parsed = JSONReader::parse(*reply);
        // Sorted keys: writing the parsed envelope again changes nothing.
        EXPECT_EQ(ToolProtocol::line(parsed), *reply);
    }
}

// A quick look at a line that gives nullopt instead of an error when there is no method to tell:
// it is not a string, the line is a batch, or the line is not JSON. A batch is not searched for
// the methods inside it.
TEST(ToolProtocol, MethodOfALine) {
    EXPECT_EQ(ToolProtocol::method(R"({"jsonrpc":"2.0","method":"tools/call"})"), "tools/call");
    EXPECT_EQ(ToolProtocol::method(R"({"jsonrpc":"2.0","method":1})"), std::nullopt);
    EXPECT_EQ(ToolProtocol::method(R"([{"method":"ping"}])"), std::nullopt);
    EXPECT_EQ(ToolProtocol::method("not json"), std::nullopt);
}

// Being busy takes all three: the busy code, a null id and a line within maxBusyLineBytes. The
// same error with the id 7 answers one request and does not count.
TEST(ToolProtocol, OnlyTheShortBusyLineIsBusy) {
    const std::string busyError = R"({"error":{"code":-32000,"message":"Busy"},"id":null,"jsonrpc":"2.0"})";
    std::string padded = busyError;
    // Position 1 is just after the opening brace, so the line stays valid JSON with the same error
    // in it. The padding alone is as long as the cap, and the rest takes the line over it, so only
    // the length can make the difference.
    padded.insert(1, R"("pad":")" + std::string(ToolProtocol::maxBusyLineBytes, 'x') + R"(",)");
    struct Row {
        const char* what;
        std::string line;
        bool busy;
    };
    const std::vector<Row> rows = {
        {"the app's busy line", ToolProtocol::busy(), true},
        {"a short busy error", busyError, true},
        {"a busy error with an id", ToolProtocol::error(7, ToolProtocol::busyCode, "Busy"), false},
        {"another error", ToolProtocol::error(nullptr, ToolProtocol::parseErrorCode, "Parse error"), false},
        {"a result", ToolProtocol::result(1, Json::object()), false},
        {"a busy error padded past the cap", padded, false},
    };
    // The row's name is streamed into the failure message, which does the work of a trace for a
    // single check.
    for (const Row& row : rows) EXPECT_EQ(ToolProtocol::isBusy(row.line), row.busy) << row.what;
}

// JSON has no way to write infinity. The caller gets an empty line instead of an exception, so
// what it sends still ends in a newline.
TEST(ToolProtocol, AnEnvelopeThatCannotBeWrittenIsABareNewline) {
    EXPECT_EQ(ToolProtocol::result(1, Json{{"x", std::numeric_limits<double>::infinity()}}), "\n");
}

// refusedBySize() looks at a line before it is parsed and refuses only when it can tell the
// method, the tool and a usable id from the text. In doubt it declines to judge, and the line goes
// on to respond().
TEST(ToolProtocol, ACallLargerThanItsToolTakesIsRefusedUnread) {
    // Stands for the server's table of caps: 1 MiB for propose and 1 KiB for other tools.
    const auto capOf = [](std::string_view tool) {
        return tool == "propose" ? std::size_t{1} << 20 : std::size_t{1} << 10;
    };
    // 2000 bytes are over the 1024 of list_bars and well under the cap of propose, so one filler
    // serves both outcomes.
    const std::string filler(2000, 'x');
    // The refusal is a tool result with isError set, in the same shape as a tool's own failure, so
    // the assistant gets to read why.
    const std::string refusal = ToolProtocol::result(
        7, Json{{"content", Json::array({{{"type", "text"},
                                          {"text", "The request is larger than list_bars takes: at most 1 KB."}}})},
                {"isError", true}});
    std::string longIDRefusal = refusal;
    // The six characters replaced are "id":7. The long id is put in as text because result() takes
    // a Json value, which would round a number of 30 digits.
    longIDRefusal.replace(longIDRefusal.find("\"id\":7"), 6, "\"id\":123456789012345678901234567890");
    struct Case {
        const char* name;
        std::string line;
        // Two layers with three outcomes. nullopt means not refused here; a Reply with text is the
        // refusal to send; a Reply without text means the line is too large but is a notification,
        // so it is dropped without an answer.
        std::optional<ToolProtocol::Reply> expected;
    };
    // The rows shift keys, spaces and strings about because the line is scanned as text. In the
    // row with the name after the arguments, an escaped quote and a bracket inside a string must
    // not end the string or the array early. The row with an escaped name is left alone even
    // though it spells list_bars, since the name is compared as written.
    const std::vector<Case> cases = {
        {"over its cap", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"list_bars","arguments":{"x":")" + filler + R"("}}})",
         refusal},
        // The SDK writes the id last and the name before the arguments.
        {"id after params", R"({"method":"tools/call","params":{"name":"list_bars","arguments":{"x":")" + filler + R"("}},"jsonrpc":"2.0","id":7})",
         refusal},
        {"name after arguments", R"( { "id" : 7 , "method" : "tools/call" , "params" : { "arguments" : {"x":[")" + filler + R"(\"]"]}, "name" : "list_bars" } } )",
         refusal},
        // A number the JSON library would round goes back as written.
        {"a long number id", R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"tools/call","params":{"name":"list_bars","arguments":{"x":")" + filler + R"("}}})",
         longIDRefusal},
        {"a tool with room for it", R"({"id":7,"method":"tools/call","params":{"name":"propose","arguments":{"x":")" + filler + R"("}}})",
         std::nullopt},
        {"under its cap", R"({"id":7,"method":"tools/call","params":{"name":"list_bars"}})", std::nullopt},
        {"a notification", R"({"method":"tools/call","params":{"name":"list_bars","arguments":{"x":")" + filler + R"("}}})",
         ToolProtocol::Reply()},
        {"a null id, which respond() refuses", R"({"id":null,"method":"tools/call","params":{"name":"list_bars","arguments":{"x":")" + filler + R"("}}})",
         std::nullopt},
        // Left to the parser, which says what is wrong.
        {"an id that is an object", R"({"id":{},"method":"tools/call","params":{"name":"list_bars","arguments":{"x":")" + filler + R"("}}})",
         std::nullopt},
        {"another method", R"({"id":7,"method":"tools/list","params":{"name":"list_bars","x":")" + filler + R"("}})",
         std::nullopt},
        {"an escaped name", R"({"id":7,"method":"tools/call","params":{"name":"list\u005fbars","x":")" + filler + R"("}})",
         std::nullopt},
        {"an unfinished line", R"({"id":7,"method":"tools/call","params":{"name":"list_bars","x":")" + filler, std::nullopt},
        {"bytes after the object", R"({"id":7,"method":"tools/call","params":{"name":"list_bars","x":")" + filler + R"("}} x)",
         std::nullopt},
        {"not an object", "[" + filler + "]", std::nullopt},
        // The JSON library ends a text at a NUL byte, so "7\0" would read as 7
        // and go back with the NUL in the reply.
        {"a NUL byte after a number id",
         std::string(R"({"id":7)") + '\0' + R"(,"method":"tools/call","params":{"name":"list_bars","x":")" + filler + R"("}})",
         std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The comparison covers both layers, so nullopt and an empty Reply do not count as equal.
        EXPECT_EQ(ToolProtocol::refusedBySize(row.line, capOf), row.expected);
    }
}

// The cap is given in the larger unit that fits: 64 << 10 is 65536 bytes and reads 64 KB, 16 << 20
// is 16777216 bytes and reads 16 MB.
TEST(ToolProtocol, TheRefusalSaysTheToolsCap) {
    EXPECT_EQ(ToolProtocol::tooLargeMessage("search_icons", std::size_t{64} << 10),
              "The request is larger than search_icons takes: at most 64 KB.");
    EXPECT_EQ(ToolProtocol::tooLargeMessage("propose", std::size_t{16} << 20),
              "The request is larger than propose takes: at most 16 MB.");
    // The name comes from the caller, so one of 65 characters is not repeated in the message; "the
    // tool" stands in its place.
    EXPECT_EQ(ToolProtocol::tooLargeMessage(std::string(65, 'n'), 1024),
              "The request is larger than the tool takes: at most 1 KB.");
}
