#pragma once
// One forwarded tool call: one connection to the app's socket that carries
// the request line out and one reply line back. When nobody listens the app
// is launched and the connection tried again, 40 times, 0.25 s apart. Calls
// that find nobody listening at the same time launch it once between them.
//
// Every wait (the tries, the launch, sending, the reply) also watches the
// call's cancel descriptor: once it reads, the call ends at once as
// `cancelled` and its connection is closed.
//
// An app at its connection limit writes ToolProtocol's busy line and
// closes, possibly before the request is sent; the line is still read and
// the call is `busy`, not `unreachable`.
//
// forward() may run on several threads at once.

#include "AppLauncher.hpp"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class AppConnection {
public:
    enum class Status { replied, unreachable, busy, tooLarge, cancelled };
    struct Outcome {
        Status status;
        // The reply line with its newline; anything after it is dropped.
        std::string reply;
    };

    static constexpr int attempts = 40;
    static constexpr std::chrono::milliseconds retryDelay{250};
    static constexpr std::size_t receiveBufferSize = 65536;
    static constexpr std::size_t replyRoom = std::size_t{1} << 20;

    AppConnection(std::optional<std::string> socketPath, AppLauncher launcher, std::chrono::milliseconds retryDelay,
                  std::size_t maxReplyBytes);

    // cancel: a descriptor that reads once the call is to end (an eventfd),
    // or -1 for none.
    Outcome forward(std::string_view line, int cancel = -1) const;

private:
    int connect() const;
    // A connected descriptor; -1 when nobody listened in time, -2 when
    // cancelled.
    int connectOrLaunch(int cancel) const;
    // Launches the app unless another call did within the time the tries
    // take; false when cancelled.
    bool launchOnce(int cancel) const;

    std::optional<std::string> socketPath_;
    AppLauncher launcher_;
    std::chrono::milliseconds retryDelay_;
    std::size_t maxReplyBytes_;

    mutable std::mutex launchMutex_;
    mutable std::optional<std::chrono::steady_clock::time_point> launched_;
};

} // namespace vellquin
