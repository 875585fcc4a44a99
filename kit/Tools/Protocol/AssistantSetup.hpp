#pragma once
// The texts that tell an assistant how to start vellquin-mcp: a snippet for
// its configuration file and a command line for its command-line tool. The
// app's Settings show them to the person for copying.

#include <string>
#include <string_view>

namespace vellquin::AssistantSetup {

// The name under which assistants register the server.
inline constexpr std::string_view serverKey = "vellquin";

// The address of the assistant set-up guide.
const std::string& guideURL();

// Seven lines, no line feed after the last:
//   {
//     "mcpServers": {
//       "vellquin": {
//         "command": "<executable>"
//       }
//     }
//   }
// The path stands as it is unless it holds a character JSON must escape.
std::string configJSON(std::string_view executable);

// cli + " mcp add" [+ " " + extraFlags] + " vellquin -- " + the quoted path.
// Inside the double quotes a shell still reads ", \, $ and `; only those are
// escaped, so an ordinary path stands as it is.
std::string addCommand(std::string_view cli, std::string_view executable, std::string_view extraFlags);

} // namespace vellquin::AssistantSetup
