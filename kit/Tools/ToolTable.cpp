#include "Tools/ToolTable.hpp"

#include "Tools/ServerTools.hpp"

namespace vellquin::ToolTable {

std::vector<ToolDescription> appTools() {
    return {};
}

std::vector<ToolDescription> allTools() {
    std::vector<ToolDescription> rows = appTools();
    const std::vector<ToolDescription>& own = ServerTools::descriptions();
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

} // namespace vellquin::ToolTable
