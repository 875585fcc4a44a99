#include "Platform/LaunchedChild.hpp"

#include <glib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace vellquin::LaunchedChild {

namespace {

// The kernel keeps this many bytes of a process's name.
constexpr std::size_t nameBytes = 15;

std::string baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The launcher's file name: the one GIO_LAUNCH_DESKTOP names (as GIO reads
// it), else GLib's own.
std::string launcherName() {
    const char* named = g_getenv("GIO_LAUNCH_DESKTOP");
    if (named == nullptr || *named == '\0') return "gio-launch-desktop";
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(named, nullptr), &std::free);
    return baseName(real ? real.get() : named);
}

std::string procPath(pid_t child, const char* leaf) { return "/proc/" + std::to_string(child) + "/" + leaf; }

// The file the process runs now; empty while it cannot be told (as it ends).
std::string imageOf(pid_t child) {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length = ::readlink(procPath(child, "exe").c_str(), buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

// The process's name, also once it has ended and is not yet reaped.
std::string nameOf(pid_t child) {
    const int file = ::open(procPath(child, "comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    std::array<char, 64> buffer{};
    const ssize_t length = ::read(file, buffer.data(), buffer.size());
    ::close(file);
    std::string name(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// Readable once the process ends; -1 where the kernel has none.
int endWatch(pid_t child) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#else
    static_cast<void>(child);
    return -1;
#endif
}

void reapWhenItEnds(pid_t child) {
    g_child_watch_add(child, [](GPid, gint, gpointer) {}, nullptr);
}

// A program whose work is to run another: env, or a shell the system
// lists. Its exit status 126 or 127 says the program it ran is missing or
// cannot be run, as POSIX shells and env use them.
bool runsAnother(const std::string& image) {
    const std::string name = baseName(image);
    if (name == "env") return true;
    g_autofree gchar* listed = nullptr;
    if (!g_file_get_contents("/etc/shells", &listed, nullptr, nullptr)) return false;
    for (std::string_view rest = listed; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.starts_with('/')) continue;
        if (line == image || baseName(line) == name) return true;
    }
    return false;
}

bool isExecutable(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file a name on PATH stands for, executable or not, as the launcher
// (execvp) looks; the name itself when none is there.
std::string onPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* listed = g_getenv("PATH");
    const std::string folders = listed && *listed ? listed : "/bin:/usr/bin";
    std::string found;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            if (found.empty()) found = candidate;
        }
        start = end + 1;
    }
    return found.empty() ? program : found;
}

} // namespace

Outcome ranProgram(pid_t child, std::chrono::milliseconds bound) {
    const std::string launcher = launcherName();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const int watch = endWatch(child);
    Outcome outcome = Outcome::unknown;
    // The image seen last that runs another program (env, a shell): its
    // end with 126 or 127 is that program failing to start.
    std::string wrapper;
    for (;;) {
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0) {
            // Not this process's child (reaped elsewhere): nothing to tell.
            break;
        }
        if (ended.si_pid == child) {
            // Ended: as the launcher when its exec failed, as a wrapper
            // whose program could not be found or run, else as the program.
            // The wrapper may have come and gone between two looks.
            const std::string name = nameOf(child);
            const bool notRun = ended.si_code == CLD_EXITED && (ended.si_status == 126 || ended.si_status == 127);
            const bool asLauncher = name == launcher.substr(0, nameBytes);
            const bool asWrapper = !wrapper.empty() || (!name.empty() && runsAnother(name));
            outcome = asLauncher || (asWrapper && notRun) ? Outcome::failed : Outcome::ran;
            while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        const std::string image = imageOf(child);
        if (!image.empty() && baseName(image) != launcher && image != wrapper) {
            if (!runsAnother(image)) {
                outcome = Outcome::ran;
                reapWhenItEnds(child);
                break;
            }
            wrapper = image;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // A wrapper still running ran what it was given.
            if (!wrapper.empty()) outcome = Outcome::ran;
            reapWhenItEnds(child);
            break;
        }
        if (watch >= 0) {
            pollfd end{watch, POLLIN, 0};
            ::poll(&end, 1, 1);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (watch >= 0) ::close(watch);
    return outcome;
}

std::optional<std::string> whyNotRunnable(const std::string& program) {
    const std::string path = onPath(program);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return "it is not on this computer";
    if (!S_ISREG(status.st_mode)) return "it is not a program file";
    if (::access(path.c_str(), X_OK) != 0) return "it is not marked as executable";
    // A script names what runs it on its first line.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) return std::nullopt;
    std::array<char, 256> head{};
    const ssize_t length = ::read(file, head.data(), head.size());
    ::close(file);
    const std::string_view start(head.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    if (!start.starts_with("#!")) return std::nullopt;
    std::string_view rest = start.substr(2);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    const std::string interpreter(rest.substr(0, rest.find_first_of(" \t\r\n")));
    if (interpreter.empty()) return std::nullopt;
    if (::stat(interpreter.c_str(), &status) != 0) return "it needs " + interpreter + ", which is not on this computer";
    if (!isExecutable(interpreter)) return "it needs " + interpreter + ", which can\u2019t be run";
    return std::nullopt;
}

std::string innerProgram(const std::string& commandLine) {
    std::vector<std::string> words;
    const auto parse = [&words](const std::string& line) {
        gchar** argv = nullptr;
        words.clear();
        if (!g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) return;
        for (gchar** word = argv; *word; ++word) words.emplace_back(*word);
        g_strfreev(argv);
    };
    // Drops the words before the program from `first`: options and NAME=value.
    const auto skipFrom = [&words](std::size_t first) {
        while (first < words.size() &&
               (words[first].starts_with('-') || words[first].find('=') < words[first].find('/'))) {
            ++first;
        }
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(first, words.size())));
    };
    parse(commandLine);
    // A few levels: env running a shell running the program.
    for (int level = 0; level < 4 && !words.empty(); ++level) {
        if (baseName(words[0]) == "env") {
            skipFrom(1);
        } else if (runsAnother(words[0]) && words.size() >= 3 && words[1] == "-c") {
            const std::string script = words[2];
            parse(script);
            skipFrom(0);
        } else {
            break;
        }
    }
    return words.empty() ? std::string() : words[0];
}

} // namespace vellquin::LaunchedChild
