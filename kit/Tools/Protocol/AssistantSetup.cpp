/*
 * Builds the set-up texts by joining strings, with the executable's path quoted for its reader:
 * JSON rules for the configuration, shell rules for the command.
 */
#include "Tools/Protocol/AssistantSetup.hpp"

#include <cstdio>

namespace vellquin::AssistantSetup {

namespace {

std::string jsonQuoted(std::string_view path) {
    std::string out = "\"";
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            // Six characters and the closing zero need 7 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string shellQuoted(std::string_view path) {
    std::string out = "\"";
    for (char c : path) {
        // The path a$b comes out as "a\$b".
        if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

const std::string& guideURL() {
    static const std::string url = "https://vellquin.tessaloven.com/docs/assistants/";
    return url;
}

std::string configJSON(std::string_view executable) {
    std::string key(serverKey);
    return "{\n"
           "  \"mcpServers\": {\n"
           "    \"" + key + "\": {\n"
           "      \"command\": " + jsonQuoted(executable) + "\n"
           "    }\n"
           "  }\n"
           "}";
}

std::string addCommand(std::string_view cli, std::string_view executable, std::string_view extraFlags) {
    std::string out(cli);
    out += " mcp add";
    // The flags go in unquoted, so a string of several stays several words.
    if (!extraFlags.empty()) {
        out += ' ';
        out += extraFlags;
    }
    out += ' ';
    out += serverKey;
    out += " -- ";
    out += shellQuoted(executable);
    return out;
}

} // namespace vellquin::AssistantSetup
