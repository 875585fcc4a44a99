#pragma once
// The vellquin program run as a child process on a private home folder, for
// the whole-program tests and the benchmarks. Both output streams go to one
// log file, which the caller polls for the app's log lines. The display and
// the session bus are the caller's (xvfb-run -a dbus-run-session --).
// Header-only so that bench/ can use it without the test tree.

#include "MainLoopWait.hpp"
#include "SharedContentFilters.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vellquin::testing {

// Calls the condition every few milliseconds until it holds; false when the
// time ran out first.
inline bool pollUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = waitLimit) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A connection to the app's assistant socket; -1 when nothing listens.
inline int connectToTheApp(const std::filesystem::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the app wrote up to its first line end, or until it closed.
inline std::string readReplyLine(int fd) {
    std::string reply;
    char buffer[4096];
    while (reply.find('\n') == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    return reply;
}

// Asks the app one line over its assistant socket and gives the line it
// answers; empty when nothing is listening or it answers nothing within the
// shared wait's bound (an app that hangs fails the case, not the run).
inline std::string askTheApp(const std::filesystem::path& socketPath, const std::string& line) {
    const int fd = connectToTheApp(socketPath);
    if (fd < 0) return {};
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(waitLimit);
    const timeval bound{static_cast<time_t>(limit.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
    const std::string request = line + "\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply = readReplyLine(fd);
    ::close(fd);
    return reply;
}

class AppProcess {
public:
    // `home` holds the run's HOME, XDG config, data and cache folders (the
    // compiled blocking rules shared, see SharedContentFilters.hpp). An
    // entry of `extraEnvironment` without "=" takes that variable out.
    // With `withInput` its standard input is a pipe `tell` writes to (the
    // test app's driver), else nothing.
    AppProcess(const std::string& program, const std::filesystem::path& home, const std::filesystem::path& log,
               const std::vector<std::string>& arguments = {}, const std::vector<std::string>& extraEnvironment = {},
               const std::filesystem::path& directory = {}, bool withInput = false)
        : log_(log) {
        shareContentFilters(home / "cache");
        std::vector<std::string> environment = {
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_CACHE_HOME=" + (home / "cache").string(),
            "GDK_BACKEND=x11",
            "GSK_RENDERER=cairo",
            "GTK_A11Y=none",
            "GSETTINGS_BACKEND=memory",
            "NO_AT_BRIDGE=1",
        };
        // ./test turns WebKit's sandbox off where bubblewrap cannot make one
        // (a chroot); a page opened by the program would end it there.
        // The program may check its leaks otherwise than the case's own
        // process: VELLQUIN_PROGRAM_ASAN_OPTIONS and _LSAN_OPTIONS, where
        // set, take the place of the case's own (./test: the program
        // unwinds each allocation fully, the GTK test programs by frame
        // pointers).
        for (const char* name : {"PATH", "DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                                 "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                                 "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"}) {
            const char* value = std::getenv(name);
            if (std::string_view(name) == "ASAN_OPTIONS" || std::string_view(name) == "LSAN_OPTIONS") {
                if (const char* program = std::getenv((std::string("VELLQUIN_PROGRAM_") + name).c_str())) value = program;
            }
            if (value) environment.push_back(std::string(name) + "=" + value);
        }
        // An extra entry replaces one of the same name: the child would
        // read whichever came first.
        for (const std::string& entry : extraEnvironment) {
            const std::string name = entry.substr(0, entry.find('='));
            std::erase_if(environment, [&](const std::string& set) { return set.starts_with(name + "="); });
            if (name.size() != entry.size()) environment.push_back(entry);
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int input[2] = {-1, -1};
        if (withInput && ::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for " + program);
        if (withInput) {
            posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (withInput) {
            ::close(input[0]);
            input_ = input[1];
        }
        if (failed != 0) throw std::runtime_error("cannot start " + program);
    }

    ~AppProcess() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    pid_t pid() const { return pid_; }

    std::string log() const {
        std::ifstream in(log_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout = waitLimit) const {
        return pollUntil([&] { return log().find(text) != std::string::npos; }, timeout);
    }

    void signal(int number) const { ::kill(pid_, number); }

    // One line to its standard input, when it has the pipe; false when the
    // line could not be written whole.
    bool tell(const std::string& line) const {
        const std::string whole = line + "\n";
        return input_ >= 0 && ::write(input_, whole.data(), whole.size()) == static_cast<ssize_t>(whole.size());
    }

    // The exit status, or -1 when it did not exit in time (it is killed then)
    // or ended by a signal.
    int waitForExit(std::chrono::milliseconds timeout = waitLimit) {
        int status = 0;
        const bool exited = pollUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeout);
        if (!exited) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::filesystem::path log_;
};

} // namespace vellquin::testing
