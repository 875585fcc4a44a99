/*
 * Turns a termination signal into a quit on the GLib main loop, with a forced exit from a watcher
 * thread as the fallback. Handler and thread meet only in a pipe: onSignal writes the number,
 * State::next reads it and State::watch decides what follows. Owner, thread and queued idle source
 * share the State, so its pipes and callbacks live until the last of them lets go. The write end
 * has to be published before the handlers go in, and the handlers have to come out before it is
 * withdrawn.
 */
#include "Platform/QuitSignals.hpp"

#include "Platform/Log.hpp"

#include <glib.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <stop_token>
#include <string>

namespace vellquin {

namespace {

// Where the handler writes: a lock-free int, all a handler may read. -1 while
// no watcher is kept.
std::atomic<int> signalWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int number) {
    // The handler can interrupt code between a failed call and its look at errno, which write()
    // may change.
    const int saved = errno;
    const int fd = signalWriteEnd.load(std::memory_order_relaxed);
    const unsigned char byte = static_cast<unsigned char>(number);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void closeBoth(int (&ends)[2]) {
    for (int& end : ends) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

// The signals that quit the app.
constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

const char* signalName(int number) {
    switch (number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    }
    return "a signal";
}

} // namespace

struct QuitSignals::State {
    int signals[2] = {-1, -1};
    // Written once to wake the thread when its owner stops it.
    int stop[2] = {-1, -1};
    std::function<void()> quit;
    std::function<void()> lastWrites;
    std::atomic<bool> taken{false};

    // _exit runs no atexit handlers and no static destructors, which could wait for a main loop
    // that is stuck; lastWrites therefore has to run before it.
    [[noreturn]] void endNow(const char* why) {
        Log::app().error(std::string("quitting at once: ") + why);
        if (lastWrites) lastWrites();
        ::_exit(1);
    }

    ~State() {
        closeBoth(signals);
        closeBoth(stop);
    }

    enum class Woke { signal, stopped, timedOut };

    // The next signal within the time (-1: none), or the owner's stop;
    // `number` is the signal's.
    Woke next(int timeoutMilliseconds, int* number = nullptr) {
        pollfd waiting[2] = {{signals[0], POLLIN, 0}, {stop[0], POLLIN, 0}};
        for (;;) {
            const int ready = ::poll(waiting, 2, timeoutMilliseconds);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Woke::stopped;
            if (ready == 0) return Woke::timedOut;
            // The stop pipe is looked at first: when both are ready the owner's stop wins, and no
            // forced end follows.
            if (waiting[1].revents != 0) return Woke::stopped;
            unsigned char byte = 0;
            const ssize_t got = ::read(signals[0], &byte, 1);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got == 1 && number) *number = byte;
            return got == 1 ? Woke::signal : Woke::stopped;
        }
    }

    void watch(const std::stop_token& token, const std::shared_ptr<State>& self) {
        // If the stop was requested before this line, the callback runs right here in the
        // constructor; its byte then waits in the pipe and the first poll returns at once.
        std::stop_callback wake(token, [this] {
            const unsigned char byte = 0;
            [[maybe_unused]] const ssize_t written = ::write(stop[1], &byte, 1);
        });
        Requests requests;
        int number = 0;
        if (next(-1, &number) != Woke::signal) return;
        requests.take(number);
        Log::app().notice(std::string("quitting on ") + signalName(number));
        // The idle source keeps the state until it has run or is dropped.
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer data) -> gboolean {
                State& state = **static_cast<std::shared_ptr<State>*>(data);
                // Set before quit runs, so a quit that is merely slow counts as taken and is held
                // to endGrace instead.
                state.taken = true;
                if (state.quit) state.quit();
                return G_SOURCE_REMOVE;
            },
            new std::shared_ptr<State>(self), [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
        const auto started = std::chrono::steady_clock::now();
        const auto left = [&](std::chrono::milliseconds grace) {
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            // Kept at 0 or more, since poll takes a negative timeout as no limit. With 1200 ms
            // spent of 5000, 3800 are left; with 5003 spent, 0.
            return static_cast<int>(std::max<std::int64_t>(0, (grace - spent).count()));
        };
        // Until the grace ends, the owner stops the watch, or the request
        // comes again; another kind of signal is the quit already under way.
        const auto wait = [&](std::chrono::milliseconds grace) {
            for (;;) {
                const Woke woke = next(left(grace), &number);
                if (woke != Woke::signal || requests.take(number) == Requests::Take::again) return woke;
                Log::app().notice(std::string(signalName(number)) + " came too: the same quit");
            }
        };
        const auto again = [&] { return std::string("a second ") + signalName(number) + " came while quitting"; };
        Woke woke = wait(takeGrace);
        if (woke == Woke::stopped) return;
        if (woke == Woke::signal) endNow(again().c_str());
        if (!taken) endNow("the main loop did not take the quit");
        // Both graces count from `started`: once the first wait has used up its 5000 ms, about
        // 5000 of the 10000 remain here.
        woke = wait(endGrace);
        if (woke == Woke::stopped) return;
        if (woke == Woke::signal) endNow(again().c_str());
        endNow("the quit did not end in time");
    }
};

QuitSignals::Requests::Take QuitSignals::Requests::take(int number) {
    // Read before the push below changes it. SIGTERM, SIGHUP, SIGTERM give quit, same, again.
    const bool first = seen_.empty();
    if (std::find(seen_.begin(), seen_.end(), number) != seen_.end()) return Take::again;
    seen_.push_back(number);
    return first ? Take::quit : Take::same;
}

QuitSignals::QuitSignals(std::function<void()> quit, std::function<void()> lastWrites)
    : state_(std::make_shared<State>()) {
    state_->quit = std::move(quit);
    state_->lastWrites = std::move(lastWrites);
    // A second watcher returns with no thread, so watching() is false and its destructor leaves
    // the first one's handlers alone.
    if (signalWriteEnd.load() >= 0) {
        Log::app().error("signals: watched already");
        return;
    }
    // Non-blocking, so a full pipe cannot hang the handler. If only the second pipe fails, ~State
    // closes the first.
    if (::pipe2(state_->signals, O_CLOEXEC | O_NONBLOCK) != 0 || ::pipe2(state_->stop, O_CLOEXEC | O_NONBLOCK) != 0) {
        Log::app().error("signals: no pipe; SIGTERM ends the app without a clean quit");
        return;
    }
    signalWriteEnd = state_->signals[1];
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls elsewhere resume where the system allows it; poll does not, hence
    // the EINTR check in next().
    action.sa_flags = SA_RESTART;
    for (int number : quitSignals) {
        struct sigaction before {};
        ::sigaction(number, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
    }
    // A signal that arrived since the handlers went in already waits in the pipe for the thread's
    // first read.
    thread_ = std::jthread([state = state_](std::stop_token token) { state->watch(token, state); });
}

QuitSignals::~QuitSignals() {
    if (!thread_.joinable()) return;
    // The default actions again before the pipe closes: a signal now ends
    // the process as it would any other.
    for (int number : quitSignals) {
        struct sigaction current {};
        ::sigaction(number, nullptr, &current);
        if (current.sa_handler != &onSignal) continue;
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
    }
    signalWriteEnd = -1;
    // Runs the stop callback in watch(), whose byte ends a poll that may have no timeout; the join
    // would otherwise wait for a signal.
    thread_.request_stop();
    thread_.join();
}

} // namespace vellquin
