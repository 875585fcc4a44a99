#include "Tools/Protocol/ToolProtocol.hpp"

#include "Support/JSONReader.hpp"
#include "Support/JSONTreeBuilder.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Common/LinuxWording.hpp"
#include "Tools/Protocol/RequestGlance.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace vellquin::ToolProtocol {

namespace {

constexpr std::string_view instructionsText =
    "Vellquin puts the things a person opens every day in the macOS menu bar: websites (in Vellquin's own panel, "
    "a window, or a browser), apps, files, folders, and groups of those behind one icon. Read before you write: "
    "list_bars, then list_shortcuts, so a change starts from what is there. A menu bar has room for about five "
    "icons, so prefer a group when adding several things. Every write tool only proposes: Vellquin shows the person "
    "what would change and the call answers once they apply or decline, or after a while with status waiting if they "
    "have not decided; do not repeat a proposal. Removing a shortcut, a group, a bar or an account goes through the "
    "same review, and a group takes everything in it. Choose icons from search_icons and links into apps from "
    "list_deep_links rather than guessing names or URL schemes.";

std::optional<Json> parseObject(std::string_view line) {
    try {
        Json value = JSONReader::parse(line);
        if (!value.is_object()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

// MCP's ids are strings or integers; a number written with a fraction or an
// exponent counts when its value is whole (1.0, 1e2), as in the clients.
bool isRequestID(const Json& id) {
    if (id.is_string() || id.is_number_integer()) return true;
    if (!id.is_number_float()) return false;
    const double value = id.get<double>();
    return std::isfinite(value) && std::floor(value) == value;
}

// A request line's tree without its tool's arguments: every byte is read and
// checked as parseObject() checks it, to the same depth, but the values of
// an object under params.arguments are stepped over unbuilt, an empty
// object standing in. The arguments then go to the tool as the line wrote
// them, parsed once, by the tool: a proposal of tens of thousands of
// entries was built into a tree here, written out again and parsed again.
class EnvelopeBuilder {
public:
    explicit EnvelopeBuilder(Json& result) : builder_(result) {}

    // How many arguments objects were stepped over: one for the tree to be
    // the request's with the glance's arguments in their place.
    int steppedOver() const { return steppedOver_; }

    bool null() { return scalar() || builder_.null(); }
    bool boolean(bool value) { return scalar() || builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return scalar() || builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar() || builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return scalar() || builder_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return scalar() || builder_.string(value); }
    bool binary(Json::binary_t& value) { return scalar() || builder_.binary(value); }
    bool key(Json::string_t& name) {
        if (skipping_) return true;
        // Depth 1: the request's own keys; 2: inside params.
        if (depth_ == 1 && name == "params") next_ = Next::params;
        if (depth_ == 2 && inParams_ && name == "arguments") next_ = Next::arguments;
        return builder_.key(name);
    }
    bool start_object(std::size_t size) {
        const Next next = take();
        if (++depth_ > JSONReader::defaultMaxDepth) return false;
        if (skipping_) return true;
        if (next == Next::arguments) {
            skipping_ = depth_;
            ++steppedOver_;
            return builder_.start_object(0) && builder_.end_object();
        }
        if (next == Next::params) inParams_ = true;
        return builder_.start_object(size);
    }
    bool end_object() {
        const int depth = depth_--;
        if (skipping_) {
            if (depth == skipping_) skipping_ = 0;
            return true;
        }
        if (depth == 2) inParams_ = false;
        return builder_.end_object();
    }
    bool start_array(std::size_t size) {
        take();
        if (++depth_ > JSONReader::defaultMaxDepth) return false;
        return skipping_ || builder_.start_array(size);
    }
    bool end_array() {
        --depth_;
        return skipping_ || builder_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token, const Json::exception& error) {
        return builder_.parse_error(position, token, error);
    }

private:
    // What the value after the last key is.
    enum class Next { other, params, arguments };

    Next take() { return std::exchange(next_, Next::other); }
    // True when the value is stepped over.
    bool scalar() {
        take();
        return skipping_ != 0;
    }

    JSONTreeBuilder builder_;
    int depth_ = 0;
    // The depth of the arguments object being stepped over; 0: none.
    int skipping_ = 0;
    int steppedOver_ = 0;
    Next next_ = Next::other;
    bool inParams_ = false;
};

// A request as parseObject() reads it, with a tool call's arguments object
// kept as the line wrote it rather than in the tree.
struct Request {
    Json tree;
    std::optional<std::string_view> arguments;
};

std::optional<Request> parseRequest(std::string_view line) {
    const std::optional<RequestGlance::Glance> glance = RequestGlance::glance(line);
    if (glance && glance->method == "tools/call" && glance->arguments && glance->arguments->starts_with('{')) {
        Request request;
        EnvelopeBuilder builder(request.tree);
        if (!Json::sax_parse(line.begin(), line.end(), &builder)) return std::nullopt;
        if (!request.tree.is_object()) return std::nullopt;
        // Given more than once, which one the tree would keep is the full
        // parse's to say.
        if (builder.steppedOver() == 1) {
            request.arguments = glance->arguments;
            return request;
        }
    }
    std::optional<Json> tree = parseObject(line);
    if (!tree) return std::nullopt;
    return Request{std::move(*tree), std::nullopt};
}

// Finds the text of the top-level "id" member when it is a number with a
// fraction or exponent, or an integer too long for 64 bits: read into a
// double it would come back as another number, and the client could not
// match its answer. Only called for such ids, so the second pass is rare.
class RawNumberID {
public:
    std::optional<std::string> text;

    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const Json::string_t& raw) {
        if (depth_ == 1 && atID_) text = raw;
        return scalar();
    }
    bool string(Json::string_t&) { return scalar(); }
    bool binary(Json::binary_t&) { return scalar(); }
    bool start_object(std::size_t) { return opened(); }
    bool key(Json::string_t& name) {
        if (depth_ == 1) atID_ = name == "id";
        return true;
    }
    bool end_object() { return closed(); }
    bool start_array(std::size_t) { return opened(); }
    bool end_array() { return closed(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

private:
    bool scalar() {
        if (depth_ == 1) atID_ = false;
        return true;
    }
    bool opened() {
        if (depth_ == 1 && atID_) text.reset();
        atID_ = false;
        ++depth_;
        return true;
    }
    bool closed() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    bool atID_ = false;
};

// The id as the reply writes it: as the request wrote it.
std::string idText(std::string_view line, const Json& id) {
    if (id.is_number_float()) {
        RawNumberID raw;
        if (Json::sax_parse(line.begin(), line.end(), &raw) && raw.text) return *raw.text;
    }
    try {
        return JSONWriter::line(id);
    } catch (...) {
        return "null";
    }
}

// One reply with its id written in: the bytes line() gives for the same
// envelope, keys sorted.
std::string replyLine(const std::string& id, std::string_view member, const Json& value) {
    std::string body;
    try {
        body = JSONWriter::line(value);
    } catch (...) {
        return "\n";
    }
    std::string out;
    if (member == "error") {
        out += R"({"error":)";
        out += body;
        out += R"(,"id":)";
        out += id;
        out += R"(,"jsonrpc":"2.0"})";
    } else {
        out += R"({"id":)";
        out += id;
        out += R"(,"jsonrpc":"2.0","result":)";
        out += body;
        out += '}';
    }
    out += '\n';
    return out;
}

std::string errorLine(const std::string& id, int code, std::string_view message) {
    return replyLine(id, "error", Json{{"code", code}, {"message", std::string(message)}});
}

Json initializeResult(const Json& params, const std::string& version) {
    Json result = Json::object();
    // A version this server speaks is agreed to; any other is answered with
    // the newest it speaks, for the client to accept or leave.
    auto requested = params.find("protocolVersion");
    const bool known = requested != params.end() && requested->is_string() &&
                       std::find(supportedVersions.begin(), supportedVersions.end(),
                                 requested->get_ref<const std::string&>()) != supportedVersions.end();
    result["protocolVersion"] = known ? *requested : Json(std::string(protocolVersion));
    result["capabilities"] = {{"tools", Json::object()}};
    result["serverInfo"] = {{"name", std::string(serverName)}, {"version", version}};
    result["instructions"] = instructions();
    return result;
}

Json toolsListResult(const ToolList& list) {
    Json tools = Json::array();
    for (const ToolDescription& row : list()) {
        Json schema = row.inputSchema.is_object() ? row.inputSchema : Json{{"type", "object"}};
        tools.push_back({{"name", row.name}, {"description", row.description}, {"inputSchema", std::move(schema)}});
    }
    return {{"tools", std::move(tools)}};
}

// A tool call's reply, written straight out rather than through a tree: an
// answer can run to megabytes, and one a cache holds written is not
// escaped again. The bytes are line()'s for the same envelope.
std::string callReply(const std::string& idText, const ToolOutcome& outcome) {
    const std::string escaped = outcome.written ? std::string() : JSONWriter::lineString(outcome.text);
    const std::string& text = outcome.written ? *outcome.written : escaped;
    constexpr std::string_view opening = R"({"id":)";
    constexpr std::string_view content = R"(,"jsonrpc":"2.0","result":{"content":[{"text":)";
    constexpr std::string_view flag = R"(,"type":"text"}],"isError":)";
    constexpr std::string_view closing = "}}\n";
    std::string out;
    out.reserve(opening.size() + idText.size() + content.size() + text.size() + flag.size() + 5 + closing.size());
    out += opening;
    out += idText;
    out += content;
    out += text;
    out += flag;
    out += outcome.isError ? "true" : "false";
    out += closing;
    return out;
}

// A line that is no request object: valid JSON of another kind is an
// invalid request, anything else does not parse.
std::string notARequest(std::string_view line) {
    try {
        const Json value = JSONReader::parse(line);
        return error(nullptr, invalidRequestCode, value.is_array() ? batchMessage : notAnObjectMessage);
    } catch (...) {
        return error(nullptr, parseErrorCode, parseErrorMessage);
    }
}

struct Read {
    Message message;
    // A tool call's arguments as the line wrote them, when the tree left
    // them out.
    std::optional<std::string_view> arguments;
};

Read readMessage(std::string_view line) {
    Read read;
    Message& message = read.message;
    // No JSON text holds a raw NUL, but the parser ends the text at one and
    // would take what came before it.
    if (line.find('\0') != std::string_view::npos) {
        message.error = error(nullptr, parseErrorCode, parseErrorMessage);
        return read;
    }
    std::optional<Request> parsed = parseRequest(line);
    if (!parsed) {
        message.error = notARequest(line);
        return read;
    }
    Json& request = parsed->tree;
    auto methodMember = request.find("method");
    const bool hasMethod = methodMember != request.end() && methodMember->is_string();
    // A response (to a request this side never sent) is not answered:
    // answering it would only start an exchange of errors.
    if (!hasMethod && (request.contains("result") || request.contains("error"))) {
        message.kind = Message::Kind::response;
        return read;
    }
    auto idMember = request.find("id");
    const bool hasID = idMember != request.end();
    // A null id is no request either: its answer could not be told apart
    // from the answer to a line whose id could not be read.
    if (hasID && !isRequestID(*idMember)) {
        message.error = error(nullptr, invalidRequestCode, invalidIDMessage);
        return read;
    }
    const std::string id = hasID ? idText(line, *idMember) : std::string("null");
    auto version = request.find("jsonrpc");
    if (version == request.end() || !version->is_string() || *version != "2.0") {
        message.error = errorLine(id, invalidRequestCode, versionMessage);
        return read;
    }
    if (!hasMethod) {
        message.error = errorLine(id, invalidRequestCode, invalidRequestMessage);
        return read;
    }
    message.method = methodMember->get<std::string>();
    if (auto params = request.find("params"); params != request.end() && params->is_object()) {
        message.params = std::move(*params);
    }
    if (!hasID) {
        message.kind = Message::Kind::notification;
        return read;
    }
    message.kind = Message::Kind::request;
    message.id = std::move(*idMember);
    message.idText = id;
    read.arguments = parsed->arguments;
    return read;
}

// Absent or null: none. Anything else must be an object (checked first).
Arguments argumentsOf(const Json& params) {
    auto arguments = params.find("arguments");
    if (arguments == params.end() || !arguments->is_object()) return std::nullopt;
    try {
        return JSONWriter::line(*arguments);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

const std::string& instructions() {
    static const std::string text = LinuxWording::apply(instructionsText);
    return text;
}

ToolOutcome ToolOutcome::failure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return failure(std::string(e.what()));
    } catch (...) {
        return failure(std::string("The operation couldn\u2019t be completed."));
    }
}

std::string line(const Json& envelope) {
    try {
        std::string out = JSONWriter::line(envelope);
        out += '\n';
        return out;
    } catch (...) {
        return "\n";
    }
}

std::string result(const Json& id, Json result) {
    Json envelope = Json::object();
    envelope["jsonrpc"] = "2.0";
    envelope["id"] = id;
    envelope["result"] = std::move(result);
    return line(envelope);
}

std::string error(const Json& id, int code, std::string_view message) {
    Json envelope = Json::object();
    envelope["jsonrpc"] = "2.0";
    envelope["id"] = id;
    envelope["error"] = {{"code", code}, {"message", std::string(message)}};
    return line(envelope);
}

std::string busy() {
    return error(nullptr, busyCode, busyMessage);
}

bool isBusy(std::string_view line) {
    // The busy line is short; anything longer is an answer, and parsing a
    // long answer only to find that out would cost more than the call.
    if (line.size() > maxBusyLineBytes) return false;
    std::optional<Json> reply = parseObject(line);
    if (!reply) return false;
    auto id = reply->find("id");
    auto failure = reply->find("error");
    if (id == reply->end() || !id->is_null() || failure == reply->end() || !failure->is_object()) return false;
    auto code = failure->find("code");
    return code != failure->end() && code->is_number_integer() && *code == busyCode;
}

std::optional<std::string> method(std::string_view line) {
    std::optional<Json> request = parseObject(line);
    if (!request) return std::nullopt;
    auto value = request->find("method");
    if (value == request->end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::string tooLargeMessage(std::string_view tool, std::size_t cap) {
    const std::string size = cap >= (std::size_t{1} << 20) ? std::to_string(cap >> 20) + " MB"
                                                           : std::to_string(cap >> 10) + " KB";
    // A name that long is no tool's; it is not echoed.
    const std::string named = tool.size() <= 64 ? std::string(tool) : std::string("the tool");
    return "The request is larger than " + named + " takes: at most " + size + ".";
}

std::optional<Reply> refusedBySize(std::string_view line, const RequestCap& capOf) {
    std::optional<RequestGlance::Glance> glance = RequestGlance::glance(line);
    if (!glance || glance->method != "tools/call" || !glance->tool) return std::nullopt;
    const std::size_t cap = capOf(*glance->tool);
    if (line.size() <= cap) return std::nullopt;
    if (!glance->id) return Reply();
    // The parser ends a text at a NUL byte: such an id would read as the
    // part before it and go back whole, NUL and all, in the reply.
    if (glance->id->find('\0') != std::string_view::npos) return std::nullopt;
    Json id;
    try {
        id = JSONReader::parse(*glance->id);
    } catch (...) {
        return std::nullopt;
    }
    // A null id or any other is no request: respond() says so.
    if (!isRequestID(id)) return std::nullopt;
    // A number goes back as it was written, as every reply's id does.
    const std::string written = id.is_number() ? std::string(*glance->id) : JSONWriter::line(id);
    return Reply(callReply(written, ToolOutcome::failure(tooLargeMessage(*glance->tool, cap))));
}

void respond(std::string_view line, const std::string& version, const ToolList& list, const ToolRunner& call,
             std::function<void(Reply)> completion) {
    Read read = readMessage(line);
    Message& message = read.message;
    switch (message.kind) {
    case Message::Kind::invalid: return completion(std::move(message.error));
    case Message::Kind::response:
    case Message::Kind::notification: return completion(std::nullopt);
    case Message::Kind::request: break;
    }
    const std::string& id = message.idText;
    const std::string& name = message.method;
    const Json& params = message.params;

    if (name == "initialize") {
        if (!acceptsInitialize(params)) return completion(errorLine(id, invalidParamsCode, invalidVersionMessage));
        return completion(replyLine(id, "result", initializeResult(params, version)));
    }
    if (name == "ping") return completion(replyLine(id, "result", Json::object()));
    if (name == "tools/list") return completion(replyLine(id, "result", toolsListResult(list)));
    if (name != "tools/call") {
        return completion(errorLine(id, methodNotFoundCode, std::string(methodNotFoundPrefix) + name));
    }

    auto toolName = params.find("name");
    if (toolName == params.end() || !toolName->is_string()) {
        return completion(errorLine(id, invalidParamsCode, invalidParamsMessage));
    }
    if (auto arguments = params.find("arguments");
        arguments != params.end() && !arguments->is_object() && !arguments->is_null()) {
        return completion(errorLine(id, invalidParamsCode, invalidArgumentsMessage));
    }
    // done may be called on another thread, after respond has returned; it
    // owns what it needs. A runner that throws before calling done fails the
    // call instead of escaping.
    auto called = std::make_shared<std::once_flag>();
    Done done = [id, completion, called](ToolOutcome outcome) {
        std::call_once(*called, [&] { completion(callReply(id, outcome)); });
    };
    try {
        // The arguments' own text when the line's tree left them out.
        const Arguments arguments = read.arguments ? Arguments(std::string(*read.arguments)) : argumentsOf(params);
        call(toolName->get<std::string>(), arguments, done);
    } catch (...) {
        done(ToolOutcome::failure(std::current_exception()));
    }
}

Message read(std::string_view line) {
    return readMessage(line).message;
}

bool acceptsInitialize(const Json& params) {
    auto requested = params.find("protocolVersion");
    return requested == params.end() || requested->is_string();
}

std::string toolReply(std::string_view idText, const ToolOutcome& outcome) {
    return callReply(std::string(idText), outcome);
}

std::string errorReply(std::string_view idText, int code, std::string_view message) {
    return errorLine(std::string(idText), code, message);
}

std::string errorFor(std::string_view line, int code, std::string_view message) {
    std::optional<Json> request = parseObject(line);
    if (!request) return error(nullptr, code, message);
    auto idMember = request->find("id");
    if (idMember == request->end() || !isRequestID(*idMember)) {
        return error(nullptr, code, message);
    }
    return errorLine(idText(line, *idMember), code, message);
}

Reply respond(std::string_view line, const std::string& version, const ToolList& list, const SyncToolRunner& call) {
    Reply reply;
    ToolRunner runner = [&call](const std::string& name, const Arguments& arguments, Done done) {
        ToolOutcome outcome;
        try {
            outcome = ToolOutcome::success(call(name, arguments));
        } catch (...) {
            outcome = ToolOutcome::failure(std::current_exception());
        }
        done(std::move(outcome));
    };
    respond(line, version, list, runner, [&reply](Reply r) { reply = std::move(r); });
    return reply;
}

} // namespace vellquin::ToolProtocol
