#pragma once
// SIGTERM and SIGINT end the app within a second, whatever its threads are
// blocked in. The handler only writes the signal to a pipe; a thread of the
// watcher's own reads it and asks the main loop to quit (the quit runs
// there, so a pending edit is written). A worker is never waited on for it:
// one held in a read that never returns would hold the quit too. If the main
// loop has not taken the quit within the grace period, or the quit has not
// ended the process within the longer one, or a second signal comes, the
// process ends at once.
//
// The watcher's owner keeps it for the app's run; its destructor puts the
// signals' default actions back, wakes the thread and joins it.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vellquin {

class QuitSignals {
public:
    // How long the main loop has to take the quit, and the quit to end.
    static constexpr std::chrono::milliseconds takeGrace{900};
    static constexpr std::chrono::milliseconds endGrace{3000};

    // Installs the handlers and starts the thread; quit runs on the main
    // loop at the first signal. One watcher at a time: a second watches
    // nothing.
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool watching() const { return thread_.joinable(); }

    struct State;

private:
    std::shared_ptr<State> state_;
    std::jthread thread_;
};

} // namespace vellquin
