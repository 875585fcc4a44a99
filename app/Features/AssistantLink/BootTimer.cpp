/*
 * A delay becomes a timerfd whose descriptor after() owns until Pending takes it; the GLib source
 * then owns Pending, and release() closes the descriptor once fire() has run the task and the
 * source is removed.
 */
#include "Features/AssistantLink/BootTimer.hpp"

#include "Platform/Log.hpp"

#include <glib-unix.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vellquin::BootTimer {

namespace {

struct Pending {
    int fd;
    std::function<void()> task;
    ~Pending() { ::close(fd); }
};

gboolean fire(gint fd, GIOCondition, gpointer data) {
    std::uint64_t expirations = 0;
    // EAGAIN means there is no expiry to read yet, so the source stays; any other result runs the
    // task and ends the source.
    if (::read(fd, &expirations, sizeof expirations) < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
    auto* pending = static_cast<Pending*>(data);
    std::function<void()> task = std::move(pending->task);
    if (task) task();
    return G_SOURCE_REMOVE;
}

void release(gpointer data) {
    delete static_cast<Pending*>(data);
}

} // namespace

bool after(Duration delay, std::function<void()> task) {
    int fd = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd < 0) {
        Log::app().error(std::string("boot timer: timerfd_create failed: ") + std::strerror(errno));
        return false;
    }
    // A zero it_value disarms a timerfd; the shortest real wait is 1 ns.
    const auto nanoseconds = std::max<std::int64_t>(delay.count(), 1);
    itimerspec spec{};
    // tv_nsec must stay below one second or timerfd_settime refuses it: 1,500,000,000 ns becomes 1
    // s and 500,000,000 ns.
    spec.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    // No Pending holds the descriptor yet, so a failure has to close it here.
    if (::timerfd_settime(fd, 0, &spec, nullptr) != 0) {
        Log::app().error(std::string("boot timer: timerfd_settime failed: ") + std::strerror(errno));
        ::close(fd);
        return false;
    }
    auto* pending = new Pending{fd, std::move(task)};
    g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, G_IO_IN, &fire, pending, &release);
    return true;
}

} // namespace vellquin::BootTimer
