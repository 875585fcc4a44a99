#pragma once
// Starts the app in the background when nobody listens on its socket.
//
// First by D-Bus activation of com.tessaloven.Vellquin on the user's session
// bus: assistants often start vellquin-mcp with a bare environment, so when
// DBUS_SESSION_BUS_ADDRESS is unset the bus is looked for at
// $XDG_RUNTIME_DIR/bus, else /run/user/<uid>/bus. The session's bus starts
// the app from its service file with the session's display.
//
// When that fails (no bus, no service file) and vellquin-mcp has a display
// (DISPLAY or WAYLAND_DISPLAY), the `vellquin` program beside
// vellquin-mcp, else the first on PATH, is started without a shell, in a
// session of its own, its standard streams on /dev/null and no other
// descriptor inherited, and never waited for (a middle child forks it and is
// reaped at once), so it can never write into the MCP stream or hold it
// open. Without a display it is not started: it could not open a window
// and would end at once; the launch then says why nothing was started.
//
// Activation waits for the bus's answer (at most 10 s) and also watches a
// cancel descriptor, so a call that ends, or a server that ends, does not
// wait for it.

#include <sys/types.h>

#include <optional>
#include <string>

namespace vellquin {

class AppLauncher {
public:
    struct Environment {
        std::optional<std::string> busAddress;       // DBUS_SESSION_BUS_ADDRESS
        std::optional<std::string> runtimeDirectory; // XDG_RUNTIME_DIR
        std::optional<std::string> searchPath;       // PATH
        // DISPLAY or WAYLAND_DISPLAY is set.
        bool hasDisplay = false;
        uid_t uid = 0;
        // The folder that holds vellquin-mcp itself.
        std::string executableFolder;

        static Environment current();
    };

    explicit AppLauncher(Environment environment) : environment_(std::move(environment)) {}

    struct Launch {
        bool cancelled = false;
        // Why nothing was started, in words for the assistant; empty when
        // the bus or a program was asked to start it.
        std::string nothingStarted;
    };
    // cancel: a descriptor that reads once the wait is to end, or -1.
    Launch launch(int cancel = -1) const;

    // The session bus address used for activation.
    std::string busAddress() const;
    // The vellquin program to start when activation fails; nothing when
    // there is none.
    std::optional<std::string> program() const;

private:
    // True when the bus started the app; cancelled set when cancel read.
    bool activate(int cancel, bool& cancelled) const;
    bool spawn() const;

    Environment environment_;
};

} // namespace vellquin
