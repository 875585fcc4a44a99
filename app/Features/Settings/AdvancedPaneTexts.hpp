#pragma once
// The texts of the Advanced page that follow the preferences and the
// running program: the folder labels, the first section's footer and the
// server's path. Pure, so they are checked as tables.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin::AdvancedPaneTexts {

// Home shows as "~" and a folder inside it as "~/rest"; a path that merely
// starts with home's text ("/home/personal" for "/home/person") and every
// other path stand as they are.
std::string abbreviated(std::string_view path, std::string_view home);

// The "Assistants (MCP)" footer, for assistants on or off.
std::string_view assistantsFooter(bool assistantsOn);

// The vellquin-mcp that exists for the program at programPath: installed
// beside it, else in the build tree ("server/vellquin-mcp" beside the
// program's "app" folder); none when neither is a program (isProgram).
std::optional<std::string> serverPath(std::string_view programPath,
                                      const std::function<bool(const std::string&)>& isProgram);
// The same for the running program (/proc/self/exe), worked out on every
// call so a moved copy names itself; an executable regular file counts.
std::optional<std::string> serverPath();
// What the page shows when no server is found.
inline constexpr std::string_view noServer = "No vellquin-mcp was found beside Vellquin or in its build folder.";

} // namespace vellquin::AdvancedPaneTexts
