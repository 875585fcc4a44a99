/*
 * Gets the app running, by the session bus first and by a detached fork second.
 * Environment::current() takes one snapshot of the variables, the uid and the executable's folder,
 * and the choice of bus and program rests on that copy. launch() drives the rest: spawn() is
 * reached only when activation neither worked nor was cancelled, a display is known and program()
 * finds something to run.
 */
#include "AppLauncher.hpp"

#include "SessionBus.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

extern char** environ;

namespace vellquin {

namespace {

// An empty variable counts as unset, so "DISPLAY=" does not claim a display and "PATH=" gets the
// default folders in program().
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// In the forked child: only calls that are safe after fork in a process
// with threads.
[[noreturn]] void execDetached(const char* path, char* const argv[]) {
    // The new session takes the app out of the server's process group and terminal, so a signal
    // sent to that group does not reach it.
    if (setsid() < 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(127);
    for (int stream = 0; stream < 3; ++stream) {
        if (dup2(null, stream) < 0) _exit(127);
    }
    // Everything else the server holds (its pipes, the socket) stays behind.
    if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
        // The slow way, for when close_range fails. An unknown limit comes back as -1, and then
        // descriptors 3 to 1023 are closed.
        const long limit = sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd) close(static_cast<int>(fd));
    }
    execve(path, argv, environ);
    // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied from
    // the server.
    _exit(127);
}

} // namespace

AppLauncher::Environment AppLauncher::Environment::current() {
    Environment environment;
    environment.busAddress = variable("DBUS_SESSION_BUS_ADDRESS");
    environment.runtimeDirectory = variable("XDG_RUNTIME_DIR");
    environment.searchPath = variable("PATH");
    environment.hasDisplay = variable("DISPLAY") || variable("WAYLAND_DISPLAY");
    environment.uid = getuid();
    char self[PATH_MAX];
    // readlink adds no terminator, so the returned length cuts the path: /opt/v/vellquin-mcp gives
    // /opt/v. On failure the folder stays empty and program() goes straight to the search path.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string path(self, static_cast<std::size_t>(length));
        environment.executableFolder = path.substr(0, path.rfind('/'));
    }
    return environment;
}

std::string AppLauncher::busAddress() const {
    if (environment_.busAddress) return *environment_.busAddress;
    std::string runtime = environment_.runtimeDirectory.value_or("/run/user/" + std::to_string(environment_.uid));
    return "unix:path=" + SessionBus::escape(runtime + "/bus");
}

std::optional<std::string> AppLauncher::program() const {
    if (!environment_.executableFolder.empty()) {
        std::string beside = environment_.executableFolder + "/vellquin";
        if (isExecutableFile(beside)) return beside;
    }
    // Only absolute folders: an empty or relative PATH entry would mean the
    // current folder, which an assistant chooses.
    std::string search = environment_.searchPath.value_or("/usr/local/bin:/usr/bin:/bin");
    std::size_t start = 0;
    // "<=" lets a trailing ':' yield one last empty entry. For "/usr/bin::bin" the entries are
    // "/usr/bin", "" and "bin", and only the first is tried.
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string folder = search.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate = folder + "/vellquin";
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

bool AppLauncher::activate(int cancel, bool& cancelled) const {
    return SessionBus::startService(busAddress(), ToolSocketPath::bundleID, environment_.uid,
                                    std::chrono::milliseconds(10000), cancel, &cancelled);
}

bool AppLauncher::spawn() const {
    std::optional<std::string> path = program();
    if (!path) return false;
    // Everything the child needs is made before it forks.
    char* const argv[] = {path->data(), nullptr};
    const pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        // The middle child exits at once, so the app is nobody's child here
        // and is never left a zombie.
        const pid_t app = fork();
        if (app == 0) execDetached(path->c_str(), argv);
        _exit(app < 0 ? 127 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // True says that the second fork worked, not that the app runs: a failed execve happens in the
    // grandchild, whose exit code is not seen here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

AppLauncher::Launch AppLauncher::launch(int cancel) const {
    Launch result;
    // A cancelled activation returns before any program is tried, with nothingStarted left empty.
    if (activate(cancel, result.cancelled) || result.cancelled) return result;
    const std::string busMissed =
        "The session bus could not start it (the bus needs Vellquin's service file, which a ./run build and an "
        "installed Vellquin put in place)";
    if (!environment_.hasDisplay) {
        result.nothingStarted = busMissed + ", and vellquin-mcp was started without a display to open it on.";
    } else if (!program()) {
        result.nothingStarted = busMissed + ", and no vellquin program is beside vellquin-mcp or on its PATH.";
    } else {
        spawn();
    }
    return result;
}

} // namespace vellquin
