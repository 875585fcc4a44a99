#pragma once
// The tool list both programs show an assistant, in its fixed order: the
// tools the app answers (read tools, then write tools, then action tools),
// then the server's own two (ServerTools). vellquin-mcp hands allTools() to
// the responder; the app's tool service lists the same rows.

#include "Tools/Common/ToolDescription.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace vellquin::ToolTable {

// ReadTools, WriteTools and ActionTools descriptions, in that order, as
// their tables land in the kit.
std::vector<ToolDescription> appTools();

// appTools() followed by ServerTools::descriptions().
std::vector<ToolDescription> allTools();

// The most bytes a tools/call request line for the tool may have: a tool
// that takes shortcuts or a document (add_shortcuts, add_group, propose) and
// the server's own tools take ToolProtocol::maxRequestBytes, remove_shortcuts
// (a list of ids) removeCap, and every other name, known or not,
// smallCap: its arguments are names, ids, a query or an icon.
inline constexpr std::size_t smallCap = std::size_t{64} << 10;
inline constexpr std::size_t removeCap = std::size_t{4} << 20;
std::size_t requestCap(std::string_view tool);

} // namespace vellquin::ToolTable
