#pragma once
// SIGTERM, SIGINT and SIGHUP (the terminal that started the app closed)
// quit the app. The handler only writes the signal to a pipe; a thread of
// the watcher's own reads it, logs it and asks the main loop to quit (the
// quit runs there, so every pending edit is written and every decided
// call answered). A worker is never waited on for it: one held in a read
// that never returns would hold the quit too. If the main loop has not
// taken the quit within the grace period, or the quit has not ended the
// process within the longer one, or the request comes again, the process
// ends at once, from the watcher's thread: first `lastWrites` runs there
// (the stores' pending values written by their own workers, which hold
// them already), then the process exits with status 1. The grace periods
// are for a loop that never returns, not for a slow one. A signal the
// process was started ignoring (nohup) stays ignored.
//
// One request, however many kinds of signal carry it: a session's scope
// that stops sends SIGTERM and SIGHUP at once, so a signal of a kind not
// yet seen in this quit is the same request; only a kind seen already
// (Ctrl+C pressed twice) asks again and ends the process at once.
//
// The watcher's owner keeps it for the app's run; its destructor puts the
// signals' default actions back, wakes the thread and joins it.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace vellquin {

class QuitSignals {
public:
    // How long the main loop has to take the quit, and the quit to end,
    // from the signal.
    static constexpr std::chrono::milliseconds takeGrace{5000};
    static constexpr std::chrono::milliseconds endGrace{10000};

    // Installs the handlers and starts the thread; quit runs on the main
    // loop at the first signal, lastWrites on the watcher's thread before
    // a forced end. One watcher at a time: a second watches nothing.
    explicit QuitSignals(std::function<void()> quit, std::function<void()> lastWrites = {});
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    bool watching() const { return thread_.joinable(); }

    // What each signal of a quit asks, in the order they come.
    class Requests {
    public:
        enum class Take { quit, same, again };
        Take take(int number);

    private:
        std::vector<int> seen_;
    };

    struct State;

private:
    std::shared_ptr<State> state_;
    std::jthread thread_;
};

} // namespace vellquin
