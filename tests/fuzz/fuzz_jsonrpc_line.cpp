// The responder over arbitrary request lines: every line gets silence or
// exactly one reply line that reads back as a JSON object (or, when the
// envelope cannot be written, the newline alone), whose number id reads as
// the request's did. The quick look that refuses a line by its size agrees
// with the parser on what the line asks, and its refusal is such a line too.
// The arguments a tool is given read as the line's params.arguments do.
#include "Support/JSONReader.hpp"
#include "Tools/Protocol/RequestGlance.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    ToolProtocol::ToolList list = [] {
        return std::vector<ToolDescription>{{"echo", "Answers its arguments.", Json{{"type", "object"}}}};
    };
    std::optional<ToolProtocol::Arguments> given;
    ToolProtocol::SyncToolRunner run = [&given](const std::string& name, const ToolProtocol::Arguments& arguments) {
        given = arguments;
        if (name == "fail") throw std::runtime_error("failed");
        return arguments.value_or(name);
    };
    if (std::optional<RequestGlance::Glance> glance = RequestGlance::glance(line)) {
        std::optional<Json> parsed;
        try {
            parsed = JSONReader::parse(line);
        } catch (const DecodingError&) {
        }
        if (parsed && parsed->is_object()) {
            auto method = parsed->find("method");
            if (glance->method && (method == parsed->end() || !method->is_string() ||
                                   method->get<std::string>() != *glance->method)) {
                abort();
            }
            auto params = parsed->find("params");
            if (glance->tool) {
                if (params == parsed->end() || !params->is_object()) abort();
                auto name = params->find("name");
                if (name == params->end() || !name->is_string() || name->get<std::string>() != *glance->tool) abort();
            }
            if (glance->arguments) {
                if (params == parsed->end() || !params->is_object()) abort();
                auto arguments = params->find("arguments");
                if (arguments == params->end() || JSONReader::parse(*glance->arguments) != *arguments) abort();
            }
        }
    }
    if (std::optional<ToolProtocol::Reply> refused = ToolProtocol::refusedBySize(line, [](std::string_view) {
            return std::size_t{16};
        })) {
        if (*refused) {
            try {
                if (!JSONReader::parse(**refused).is_object()) abort();
            } catch (const DecodingError&) {
                abort();
            }
        }
    }
    ToolProtocol::Reply reply = ToolProtocol::respond(line, "fuzz", list, run);
    if (given) {
        const Json request = JSONReader::parse(line);
        const Json& params = request.at("params");
        auto arguments = params.find("arguments");
        const bool none = arguments == params.end() || arguments->is_null();
        if (*given ? none || JSONReader::parse(**given) != *arguments : !none) abort();
    }
    if (!reply) return 0;
    if (reply->empty() || reply->back() != '\n' || reply->find('\n') != reply->size() - 1) abort();
    if (*reply == "\n") return 0;
    Json answer;
    try {
        answer = JSONReader::parse(*reply);
    } catch (const DecodingError&) {
        abort();
    }
    if (!answer.is_object()) abort();
    try {
        const Json request = JSONReader::parse(line);
        const auto id = request.is_object() ? request.find("id") : request.end();
        if (id != request.end() && id->is_number() && answer.contains("id") && !answer["id"].is_null() &&
            answer["id"] != *id) {
            abort();
        }
    } catch (const DecodingError&) {
    }
    return 0;
}
