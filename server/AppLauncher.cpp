#include "AppLauncher.hpp"

#include "Tools/Protocol/ToolSocketPath.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace vellquin {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

bool isExecutableFile(const std::string& path) {
    return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) && access(path.c_str(), X_OK) == 0;
}

void startSession(gpointer) {
    setsid();
}

using ErrorPointer = std::unique_ptr<GError, decltype(&g_error_free)>;

} // namespace

AppLauncher::Environment AppLauncher::Environment::current() {
    Environment environment;
    environment.busAddress = variable("DBUS_SESSION_BUS_ADDRESS");
    environment.runtimeDirectory = variable("XDG_RUNTIME_DIR");
    environment.searchPath = variable("PATH");
    environment.uid = getuid();
    char self[PATH_MAX];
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
    std::string socket = runtime + "/bus";
    gchar* escaped = g_dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    g_free(escaped);
    return address;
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

bool AppLauncher::activate() const {
    GError* raw = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        busAddress().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw);
    ErrorPointer connectError(raw, &g_error_free);
    if (connection == nullptr) return false;
    std::string name(ToolSocketPath::bundleID);
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "StartServiceByName",
                                                  g_variant_new("(su)", name.c_str(), 0u), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &raw);
    ErrorPointer callError(raw, &g_error_free);
    if (reply != nullptr) g_variant_unref(reply);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return reply != nullptr;
}

bool AppLauncher::spawn() const {
    std::optional<std::string> path = program();
    if (!path) return false;
    gchar* argv[] = {path->data(), nullptr};
    GError* raw = nullptr;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_STDIN_FROM_DEV_NULL | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                G_SPAWN_STDERR_TO_DEV_NULL);
    gboolean started = g_spawn_async(nullptr, argv, nullptr, flags, startSession, nullptr, nullptr, &raw);
    ErrorPointer error(raw, &g_error_free);
    return started;
}

void AppLauncher::launch() const {
    if (activate()) return;
    spawn();
}

} // namespace vellquin
