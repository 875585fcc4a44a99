// vellquin-mcp: the MCP server that assistants start. It takes no options.
#include "AppConnection.hpp"
#include "AppLauncher.hpp"
#include "McpServer.hpp"
#include "ServerLog.hpp"
#include "Support/HeapTuning.hpp"
#include "Tools/Server/ServerToolRunner.hpp"
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"
#include "Tools/Protocol/ToolTable.hpp"

#include <fcntl.h>
#include <unistd.h>

using namespace vellquin;

int main() {
    HeapTuning::apply();
    // A long answer crosses the pipe to the assistant in one write rather
    // than many 64 KB ones, each waking the reader. Not a pipe, or a size
    // the system refuses: left as it is.
    (void)fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);

    const ToolSocketPath::Environment environment = ToolSocketPath::Environment::current();
    AppConnection app(ToolSocketPath::path(environment), AppLauncher(AppLauncher::Environment::current()),
                      AppConnection::retryDelay, ToolProtocol::maxReplyBytes);
    ServerToolRunner serverTools(ShortcutCommandRunner::unavailable(), ServerLog::log,
                                 environment.temporaryDirectory, environment.uid,
                                 ServerTools::containsIgnoringASCIICase);
    McpServer server(VELLQUIN_VERSION, ToolTable::allTools, serverTools, app, STDIN_FILENO, STDOUT_FILENO);
    server.run();
    return 0;
}
