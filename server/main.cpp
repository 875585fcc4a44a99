// vellquin-mcp: the MCP server that assistants start. It takes no options.
#include "AppConnection.hpp"
#include "AppLauncher.hpp"
#include "McpServer.hpp"
#include "ServerLog.hpp"
#include "Support/HeapTuning.hpp"
#include "Support/Log.hpp"
#include "Tools/Server/ServerToolRunner.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"
#include "Tools/Protocol/ToolTable.hpp"

#include <unistd.h>

using namespace vellquin;

int main() {
    HeapTuning::apply();
    // The kit's own log lines go where the program's go.
    Log::setSink([](const Log::Line& line) { ServerLog::log(line.message); });

    const ToolSocketPath::Environment environment = ToolSocketPath::Environment::current();
    AppConnection app(ToolSocketPath::path(environment), AppLauncher(AppLauncher::Environment::current()),
                      AppConnection::retryDelayFromEnvironment(), ToolProtocol::maxReplyBytes);
    ServerToolRunner serverTools(ShortcutCommandRunner::unavailable(), ServerLog::log,
                                 environment.temporaryDirectory, environment.uid);
    McpServer server(VELLQUIN_VERSION, ToolTable::allTools(), serverTools, app, STDIN_FILENO, STDOUT_FILENO);
    server.run();
    return 0;
}
