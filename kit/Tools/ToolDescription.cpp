/*
 * Makes a tool row whose description and schema text both go through LinuxWording; the schema is
 * parsed after that, so the reworded text must still be valid JSON, or parse throws.
 */
#include "Tools/ToolDescription.hpp"

#include "Tools/LinuxWording.hpp"

namespace vellquin {

ToolDescription ToolDescription::worded(std::string name, std::string_view description, std::string_view inputSchema) {
    return ToolDescription{std::move(name), LinuxWording::apply(description),
                           nlohmann::json::parse(LinuxWording::apply(inputSchema))};
}

} // namespace vellquin
