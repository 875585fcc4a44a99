/*
 * Starts a child program and lets a test talk to it over pipes, either line by line or in one
 * exchange. The constructor spawns it, write and readLine carry a conversation, and finish sends
 * the last input, gathers both outputs and collects the exit status. Output read beyond a returned
 * line stays in pending_, which readLine and finish both use up before reading more. Until finish
 * has collected the child, pid_ stays set and the destructor kills and reaps it.
 */
#pragma once
// A vellquin-mcp (or any program) run as a child process with its three
// standard streams on pipes, for the whole-program tests and the benchmarks.
// Header-only so that bench/ can use it without the test tree.

#include "WaitLimit.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::testing {

class McpProcess {
public:
    struct Finished {
        std::string out;
        std::string err;
        // The exit status, or -1 when the process had to be killed.
        int status = -1;
    };

    McpProcess(const std::string& program, const std::vector<std::string>& environment,
               const std::vector<std::string>& arguments = {}) {
        int in[2], out[2], err[2];
        // Close-on-exec keeps these descriptors out of the child, while the dup2 copies on 0, 1
        // and 2 survive the exec. Without it the child would hold a write end of its own input and
        // never see that input end.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        // The child's ends must go here: while this process held a write end, reading the outputs
        // would never reach their end.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input_ = in[1];
        output_ = out[0];
        error_ = err[0];
        if (failed != 0) throw std::runtime_error("cannot start " + program);
    }

    ~McpProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {input_, output_, error_}) {
            if (fd >= 0) close(fd);
        }
    }

    McpProcess(const McpProcess&) = delete;
    McpProcess& operator=(const McpProcess&) = delete;

    pid_t pid() const { return pid_; }

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t n = ::write(input_, bytes.data(), bytes.size());
            if (n <= 0) throw std::runtime_error("write to the child failed");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void closeInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // The next line of standard output with its newline; what there is when
    // the output ends or the time is up.
    std::string readLine(std::chrono::milliseconds timeout = waitLimit) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t scanned = 0;
        for (;;) {
            // Only bytes added since the last pass are searched: with "abc" held and no newline,
            // scanned becomes 3 and the next search starts there.
            std::size_t newline = pending_.find('\n', scanned);
            scanned = pending_.size();
            if (newline != std::string::npos) {
                std::string line = pending_.substr(0, newline + 1);
                pending_.erase(0, newline + 1);
                return line;
            }
            if (!readSome(output_, pending_, deadline)) {
                std::string rest;
                rest.swap(pending_);
                return rest;
            }
        }
    }

    // Writes input (while reading, so neither side can stall), closes it,
    // reads both outputs to their end and waits for the exit.
    Finished finish(std::string_view input = {}, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        Finished finished;
        // What readLine took in beyond its last line comes first, so out carries on exactly where
        // that line stopped.
        finished.out.swap(pending_);
        if (input.empty()) closeInput();
        int flags = input_ >= 0 ? fcntl(input_, F_GETFL) : 0;
        // A non-blocking write takes what fits and returns, so the loop gets back to reading. A
        // blocking one could wait on a child that is itself stuck on a full output pipe.
        if (input_ >= 0) fcntl(input_, F_SETFL, flags | O_NONBLOCK);
        bool outOpen = true, errOpen = true;
        while ((outOpen || errOpen || input_ >= 0) && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[3] = {{output_, POLLIN, 0}, {error_, POLLIN, 0}, {input_, POLLOUT, 0}};
            const int count = input_ >= 0 ? 3 : 2;
            // poll ignores a negative descriptor and reports no events for it, so an ended stream
            // does not keep waking the loop.
            if (!outOpen) fds[0].fd = -1;
            if (!errOpen) fds[1].fd = -1;
            // Waits at most 100 ms at a time, so the deadline is looked at again even when the
            // child stays silent.
            poll(fds, count, 100);
            if (fds[0].revents) outOpen = drain(output_, finished.out);
            if (fds[1].revents) errOpen = drain(error_, finished.err);
            if (count == 3 && fds[2].revents) {
                ssize_t n = ::write(input_, input.data(), input.size());
                if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
                // An error other than a full pipe drops the rest of the input, which closes it
                // below and leaves the loop to the outputs.
                if (n < 0 && errno != EAGAIN) input = {};
                if (input.empty()) closeInput();
            }
        }
        if (outOpen || errOpen) return finished; // timed out: the destructor kills it
        int status = 0;
        waitpid(pid_, &status, 0);
        // Once reaped, the number may go to another process, so the destructor must not signal it.
        pid_ = -1;
        // Exit code 3 gives 3; death by a signal gives -1.
        finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return finished;
    }

    static Finished run(const std::string& program, std::string_view input, const std::vector<std::string>& environment,
                        std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        McpProcess process(program, environment);
        return process.finish(input, timeout);
    }

private:
    static bool drain(int fd, std::string& into) {
        char buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // False means the end of the stream or an error; an interrupted read counts as still open,
        // so the caller tries again.
        if (n <= 0) return n < 0 && errno == EINTR;
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    static bool readSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Part milliseconds are cut off, so 0.4 ms left ends the wait. A negative value must not
        // reach poll, which would wait without limit.
        if (left.count() <= 0) return false;
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
        return drain(fd, into);
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string pending_;
};

} // namespace vellquin::testing
