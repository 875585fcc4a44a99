#include "Tools/ToolTable.hpp"

#include "Tools/ActionTools.hpp"
#include "Tools/ReadTools.hpp"
#include "Tools/ServerTools.hpp"

namespace vellquin::ToolTable {

std::vector<ToolDescription> appTools() {
    std::vector<ToolDescription> rows = ReadTools::descriptions();
    // The eighteen write tools (WriteTools::descriptions(), add_shortcuts
    // to propose) go here, between the read and the action tools.
    const std::vector<ToolDescription>& actions = ActionTools::descriptions();
    rows.insert(rows.end(), actions.begin(), actions.end());
    return rows;
}

std::vector<ToolDescription> allTools() {
    std::vector<ToolDescription> rows = appTools();
    const std::vector<ToolDescription>& own = ServerTools::descriptions();
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

} // namespace vellquin::ToolTable
