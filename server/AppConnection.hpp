#pragma once
// One forwarded tool call: one connection to the app's socket that carries
// the request line out and one reply line back. When nobody listens the app
// is launched and the connection tried again, 40 times, 0.25 s apart.
//
// VELLQUIN_MCP_TEST_RETRY_DELAY_MS, set only by the tests, shortens that
// pause (in milliseconds) so a not-running answer does not take 10 s.
//
// An app at its connection limit writes ToolProtocol's busy line and
// closes, possibly before the request is sent; the line is still read and
// the call is `busy`, not `unreachable`.

#include "AppLauncher.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class AppConnection {
public:
    enum class Status { replied, unreachable, busy, tooLarge };
    struct Outcome {
        Status status;
        // The reply line with its newline; anything after it is dropped.
        std::string reply;
    };

    static constexpr int attempts = 40;
    static constexpr std::size_t receiveBufferSize = 65536;
    static constexpr std::size_t replyRoom = std::size_t{1} << 20;

    AppConnection(std::optional<std::string> socketPath, AppLauncher launcher, std::chrono::milliseconds retryDelay,
                  std::size_t maxReplyBytes);

    // The delay of the running process: 250 ms unless the test setting says
    // otherwise.
    static std::chrono::milliseconds retryDelayFromEnvironment();

    Outcome forward(std::string_view line) const;

private:
    int connect() const;
    int connectOrLaunch() const;

    std::optional<std::string> socketPath_;
    AppLauncher launcher_;
    std::chrono::milliseconds retryDelay_;
    std::size_t maxReplyBytes_;
};

} // namespace vellquin
