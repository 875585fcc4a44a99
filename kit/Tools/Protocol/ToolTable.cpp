#include "Tools/Protocol/ToolTable.hpp"

#include "Tools/Action/ActionTools.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Write/WriteTools.hpp"

namespace vellquin::ToolTable {

std::vector<ToolDescription> appTools() {
    std::vector<ToolDescription> rows = ReadTools::descriptions();
    const std::vector<ToolDescription>& write = WriteTools::descriptions();
    rows.insert(rows.end(), write.begin(), write.end());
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
