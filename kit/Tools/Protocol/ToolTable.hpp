#pragma once
// The tool list both programs show an assistant, in its fixed order: the
// tools the app answers (read tools, then write tools, then action tools),
// then the server's own two (ServerTools). vellquin-mcp hands allTools() to
// the responder; the app's tool service lists the same rows.

#include "Tools/Common/ToolDescription.hpp"

#include <vector>

namespace vellquin::ToolTable {

// ReadTools, WriteTools and ActionTools descriptions, in that order, as
// their tables land in the kit.
std::vector<ToolDescription> appTools();

// appTools() followed by ServerTools::descriptions().
std::vector<ToolDescription> allTools();

} // namespace vellquin::ToolTable
