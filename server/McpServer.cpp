#include "McpServer.hpp"

#include "LineReader.hpp"
#include "Support/JSONReader.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace vellquin {

namespace {

// What routing needs of a request line, read once.
struct Route {
    std::optional<std::string> method;
    std::optional<std::string> toolName;
    // Whether the request has a string or number id, so a reply is due.
    bool expectsReply = false;
};

Route routeOf(std::string_view line) {
    Route route;
    Json request;
    try {
        request = JSONReader::parse(line);
    } catch (const DecodingError&) {
        return route;
    }
    if (!request.is_object()) return route;
    if (auto method = request.find("method"); method != request.end() && method->is_string()) {
        route.method = method->get<std::string>();
    }
    if (auto params = request.find("params"); params != request.end() && params->is_object()) {
        if (auto name = params->find("name"); name != params->end() && name->is_string()) {
            route.toolName = name->get<std::string>();
        }
    }
    auto id = request.find("id");
    route.expectsReply = id != request.end() && (id->is_string() || id->is_number());
    return route;
}

} // namespace

McpServer::McpServer(std::string version, ToolProtocol::ToolList tools, ServerToolRunner& serverTools,
                     AppConnection& app, int input, int output)
    : version_(std::move(version)), makeTools_(std::move(tools)), serverToolNames_(ServerTools::names()),
      serverTools_(serverTools), app_(app), input_(input), output_(output) {}

void McpServer::run() {
    LineReader reader(input_, ToolProtocol::maxRequestBytes);
    while (std::optional<LineReader::Line> line = reader.next()) {
        if (line->tooLong) {
            write(ToolProtocol::error(nullptr, ToolProtocol::parseErrorCode, ToolProtocol::tooLongMessage));
            continue;
        }
        write(answer(line->bytes));
    }
}

std::string McpServer::answer(std::string_view raw) {
    const std::string line = UTF8::makeValid(raw);
    if (Unicode::trimWhitespace(line).empty()) return {};

    ToolProtocol::ToolList list = [this] {
        if (!tools_) tools_ = makeTools_();
        return *tools_;
    };
    auto failing = [](std::string_view sentence) {
        return [sentence](const std::string&, const ToolProtocol::Arguments&) -> std::string {
            throw std::runtime_error(std::string(sentence));
        };
    };
    const Route route = routeOf(line);
    // Until the handshake only a ping is answered; notifications stay
    // unanswered as ever.
    if (route.method && route.expectsReply) {
        if (*route.method == "initialize") {
            initialized_ = true;
        } else if (!initialized_ && *route.method != "ping") {
            return ToolProtocol::errorFor(line, ToolProtocol::invalidRequestCode, ToolProtocol::notInitializedMessage);
        }
    }
    const bool isCall = route.method == "tools/call";
    const bool ownTool = isCall && route.toolName &&
                         std::find(serverToolNames_.begin(), serverToolNames_.end(), *route.toolName) !=
                             serverToolNames_.end();

    if (ownTool) {
        ToolProtocol::SyncToolRunner runner = [this](const std::string& name, const ToolProtocol::Arguments& arguments) {
            return serverTools_.call(name, arguments);
        };
        return ToolProtocol::respond(line, version_, list, runner).value_or("");
    }
    // A call without an id (or with a null one) gets no reply from the app
    // either, so it is never forwarded: nothing would end the wait.
    if (isCall && route.expectsReply) {
        AppConnection::Outcome outcome = app_.forward(line);
        switch (outcome.status) {
        case AppConnection::Status::replied: return std::move(outcome.reply);
        case AppConnection::Status::unreachable:
            return ToolProtocol::respond(line, version_, list, failing(notRunningSentence)).value_or("");
        case AppConnection::Status::busy:
            return ToolProtocol::respond(line, version_, list, failing(busySentence)).value_or("");
        case AppConnection::Status::tooLarge:
            return ToolProtocol::respond(line, version_, list, failing(tooLargeSentence)).value_or("");
        }
    }
    ToolProtocol::SyncToolRunner never = [](const std::string& name, const ToolProtocol::Arguments&) -> std::string {
        throw ToolError::unknownTool(name);
    };
    return ToolProtocol::respond(line, version_, list, never).value_or("");
}

void McpServer::write(const std::string& bytes) const {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(output_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

} // namespace vellquin
