#pragma once
// Waits for a file another process makes: woken by the folder's inotify
// events as entries appear in it, not by a timer.

#include "WaitLimit.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace vellquin::testing {

// True once the path exists; false when the time ran out first.
inline bool waitForFile(const std::filesystem::path& path,
                        std::chrono::milliseconds timeout = waitLimit) {
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) return std::filesystem::exists(path);
    // Watched before the first look, so an entry made in between still wakes the wait.
    inotify_add_watch(fd, path.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool found = std::filesystem::exists(path);
    while (!found) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
        alignas(inotify_event) char events[4096];
        while (read(fd, events, sizeof events) > 0) {
        }
        found = std::filesystem::exists(path);
    }
    close(fd);
    return found || std::filesystem::exists(path);
}

} // namespace vellquin::testing
