#pragma once
// The texts of the Advanced page that follow the preferences and the
// running program: the folder labels, the first section's footer and the
// server's path. Pure, so they are checked as tables.

#include <string>
#include <string_view>

namespace vellquin::AdvancedPaneTexts {

// Home shows as "~" and a folder inside it as "~/rest"; a path that merely
// starts with home's text ("/home/personal" for "/home/person") and every
// other path stand as they are.
std::string abbreviated(std::string_view path, std::string_view home);

// The "Assistants (MCP)" footer, for assistants on or off.
std::string_view assistantsFooter(bool assistantsOn);

// The vellquin-mcp beside the program at programPath.
std::string serverPath(std::string_view programPath);
// The vellquin-mcp beside the running program (/proc/self/exe), worked out
// on every call so a moved copy names itself.
std::string serverPath();

} // namespace vellquin::AdvancedPaneTexts
