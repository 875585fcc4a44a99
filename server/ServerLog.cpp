/*
 * Writes one diagnostic line to standard error, starting the write over when a signal interrupts
 * it.
 */
#include "ServerLog.hpp"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace vellquin::ServerLog {

void log(std::string_view message) {
    std::string line = "vellquin-mcp: ";
    line += message;
    line += '\n';
    while (write(STDERR_FILENO, line.data(), line.size()) < 0 && errno == EINTR) {
    }
}

} // namespace vellquin::ServerLog
