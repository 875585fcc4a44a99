#pragma once
// One row of a tool table: what tools/list shows an assistant.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct ToolDescription {
    std::string name;
    std::string description;
    // The tool's input schema, a JSON object. Anything else is listed as the
    // minimal object schema {"type": "object"}.
    nlohmann::json inputSchema;

    // A row from the texts as written for the other platform: the
    // description and the schema's texts get their Linux words
    // (LinuxWording), then the schema's JSON text is parsed. The tool
    // tables are constants, so a schema that does not parse is a
    // programming error and throws.
    static ToolDescription worded(std::string name, std::string_view description, std::string_view inputSchema);

    // The rows' names, in order.
    static std::vector<std::string> names(const std::vector<ToolDescription>& rows);
};

} // namespace vellquin
