#pragma once
// One row of a tool table: what tools/list shows an assistant.

#include <nlohmann/json.hpp>

#include <string>

namespace vellquin {

struct ToolDescription {
    std::string name;
    std::string description;
    // The tool's input schema, a JSON object. Anything else is listed as the
    // minimal object schema {"type": "object"}.
    nlohmann::json inputSchema;
};

} // namespace vellquin
