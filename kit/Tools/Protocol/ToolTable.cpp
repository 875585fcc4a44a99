/*
 * Joins the tool families' description tables into one list and sets how long a request for each
 * tool may be. allTools() builds on appTools(), so the two lists agree on the order of their
 * shared rows.
 */
#include "Tools/Protocol/ToolTable.hpp"

#include "Tools/Action/ActionTools.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Write/WriteTools.hpp"

namespace vellquin::ToolTable {

std::vector<ToolDescription> appTools() {
    // A copy, so the appending below leaves ReadTools' own table unchanged.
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

std::size_t requestCap(std::string_view tool) {
    if (tool == "add_shortcuts" || tool == "add_group" || tool == "propose") return ToolProtocol::maxRequestBytes;
    if (tool == "remove_shortcuts") return removeCap;
    // Built on the first call that gets this far, then reused.
    static const std::vector<std::string> own = ServerTools::names();
    for (const std::string& name : own) {
        if (name == tool) return ToolProtocol::maxRequestBytes;
    }
    // Names are compared exactly, so "Propose" also ends here, with 65,536 bytes.
    return smallCap;
}

} // namespace vellquin::ToolTable
