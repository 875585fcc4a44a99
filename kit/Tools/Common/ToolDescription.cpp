/*
 * Builds tool table rows from raw texts and lists their names.
 */
#include "Tools/Common/ToolDescription.hpp"

#include "Tools/Common/LinuxWording.hpp"

namespace vellquin {

ToolDescription ToolDescription::worded(std::string name, std::string_view description, std::string_view inputSchema) {
    // The words are swapped before parsing, so replacements inside the schema must leave it valid
    // JSON, or parse throws.
    return ToolDescription{std::move(name), LinuxWording::apply(description),
                           nlohmann::json::parse(LinuxWording::apply(inputSchema))};
}

std::vector<std::string> ToolDescription::names(const std::vector<ToolDescription>& rows) {
    std::vector<std::string> out;
    out.reserve(rows.size());
    for (const ToolDescription& row : rows) out.push_back(row.name);
    return out;
}

} // namespace vellquin
