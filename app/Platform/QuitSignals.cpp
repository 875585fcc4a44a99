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
#include <string>
#include <thread>

namespace vellquin::QuitSignals {

namespace {

int signalPipe[2] = {-1, -1};
std::atomic<bool> taken{false};

void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// The next signal within the time; false when none came.
bool nextSignal(int timeoutMilliseconds) {
    pollfd waiting{signalPipe[0], POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&waiting, 1, timeoutMilliseconds);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        unsigned char byte = 0;
        const ssize_t got = ::read(signalPipe[0], &byte, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return got == 1;
    }
}

[[noreturn]] void endNow(const char* why) {
    Log::app().error(std::string("quitting at once: ") + why);
    ::_exit(1);
}

void waitForSignals(std::function<void()> quit) {
    nextSignal(-1);
    auto* task = new std::function<void()>(std::move(quit));
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            taken = true;
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    const auto started = std::chrono::steady_clock::now();
    const auto left = [&](std::chrono::milliseconds grace) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        return static_cast<int>(std::max<std::int64_t>(0, (grace - spent).count()));
    };
    if (nextSignal(left(takeGrace))) endNow("a second signal came while quitting");
    if (!taken) endNow("the main loop did not take the quit");
    if (nextSignal(left(endGrace))) endNow("a second signal came while quitting");
    endNow("the quit did not end in time");
}

} // namespace

void watch(std::function<void()> quit) {
    static bool watching = false;
    if (watching) return;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Log::app().error("signals: no pipe; SIGTERM ends the app without a clean quit");
        return;
    }
    watching = true;
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    std::thread(waitForSignals, std::move(quit)).detach();
}

} // namespace vellquin::QuitSignals
