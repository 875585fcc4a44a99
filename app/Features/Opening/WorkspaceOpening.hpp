#pragma once
// The few desktop operations the opener calls, behind one interface so that
// tests record them. Workspace is the real one, over GIO.
//
// An app's location is the path of its desktop entry (the Linux form of an
// app bundle); items and addresses are URIs (file: for files and folders).
// Nothing here reaches a shell: GIO starts the entry's own command line.

#include "Support/URL.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

struct OpenConfiguration {
    // Whether the app should come to the front (a launch with the display's
    // startup notification).
    bool activates = false;
};

// Called once the launch or open was tried; the error's text, or nothing
// when it went well. May be called before the call that takes it returns.
using WorkspaceCompletion = std::function<void(const std::optional<std::string>& error)>;

class WorkspaceOpening {
public:
    virtual ~WorkspaceOpening() = default;

    // Opens the address, or the item at a file: URI, with its default app;
    // whether something could open it.
    virtual bool open(const URL& url) = 0;
    // Opens the items with the app whose desktop entry is at appPath.
    virtual void open(const std::vector<URL>& urls, const std::string& appPath, const OpenConfiguration& configuration,
                      WorkspaceCompletion completion) = 0;
    // Starts the app whose desktop entry is at appPath.
    virtual void openApplication(const std::string& appPath, const OpenConfiguration& configuration,
                                 WorkspaceCompletion completion) = 0;
    // Why no app can be started at the moment, in the app's own words, or
    // nothing. Checked before a launch is handed over, so that a refused
    // launch is a failure rather than a log line.
    virtual std::optional<std::string> launchRefusal() { return std::nullopt; }
    // Whether an app of the desktop takes the address's scheme; fakes take
    // every one.
    virtual bool canOpen(const URL& url) { return static_cast<void>(url), true; }
    // Where the app with that id is installed (its desktop entry), or
    // nothing. The id is a desktop id (with or without ".desktop") or a
    // bundle identifier of the catalogues, looked up through AppAliases.
    virtual std::optional<std::string> urlForApplication(const std::string& desktopID) = 0;
};

} // namespace vellquin
