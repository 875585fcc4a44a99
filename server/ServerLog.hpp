#pragma once
// vellquin-mcp's only diagnostics: "vellquin-mcp: ", the message and one
// newline on standard error, in one write.

#include <string_view>

namespace vellquin::ServerLog {

void log(std::string_view message);

} // namespace vellquin::ServerLog
