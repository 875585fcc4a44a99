#pragma once
// One forwarded tool call: one connection to the app's socket that carries
// the request line out and one reply line back. When nobody listens, the
// app's running mark (RunningMark) tells whether it runs: running with
// assistants off is answered at once and nothing is started; not running,
// the app is launched and the connection tried again, 40 times, 0.25 s
// apart. Calls that find nobody listening at the same time launch it once
// between them. A launch that could start nothing is answered at once, with
// why.
//
// A connection that ends after the request went out and before a whole
// reply came is `closedBeforeAnswer`: the app was reached, so it is not
// "not running", and what it did is not known.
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
#include "Tools/Protocol/RunningMark.hpp"

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class AppConnection {
public:
    enum class Status {
        replied,
        unreachable,
        busy,
        tooLarge,
        cancelled,
        // The app runs with assistants turned off.
        assistantsOff,
        // The app runs and means to listen, but nothing did in time.
        notListening,
        closedBeforeAnswer,
    };
    struct Outcome {
        Status status;
        // The reply line with its newline; anything after it is dropped.
        std::string reply;
        // unreachable: why nothing could be started, when that is known.
        std::string why = {};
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
    // A connected descriptor in fd, else why not.
    struct Connected {
        int fd = -1;
        Status status = Status::unreachable;
        std::string why = {};
    };
    Connected connectOrLaunch(int cancel) const;
    // Launches the app unless another call did within the time the tries
    // take.
    AppLauncher::Launch launchOnce(int cancel) const;
    RunningMark::Seen seen() const;

    std::optional<std::string> socketPath_;
    AppLauncher launcher_;
    std::chrono::milliseconds retryDelay_;
    std::size_t maxReplyBytes_;

    mutable std::mutex launchMutex_;
    mutable std::optional<std::chrono::steady_clock::time_point> launched_;
};

} // namespace vellquin
