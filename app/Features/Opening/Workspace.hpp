#pragma once
// The desktop's workspace through GIO: the real WorkspaceOpening and
// WorkspaceApps. Apps start from their desktop entries with the display's
// launch context; addresses and files open with their default apps
// (g_app_info_launch_default_for_uri). Nothing goes through a shell.
//
// An id finds an app as the desktop id itself (with or without
// ".desktop"), else through its AppAliases row: the row's desktop ids in
// order, or the default handler the row stands for.

#include "Features/Opening/WorkspaceApps.hpp"
#include "Features/Opening/WorkspaceOpening.hpp"

#include <memory>

namespace vellquin {

class Workspace : public WorkspaceOpening, public WorkspaceApps {
public:
    bool open(const URL& url) override;
    void open(const std::vector<URL>& urls, const std::string& appPath, const OpenConfiguration& configuration,
              WorkspaceCompletion completion) override;
    void openApplication(const std::string& appPath, const OpenConfiguration& configuration,
                         WorkspaceCompletion completion) override;
    std::optional<std::string> urlForApplication(const std::string& desktopID) override;
    std::optional<std::string> launchRefusal() override;
    bool canOpen(const URL& url) override;

    std::optional<std::string> urlForApplication(const URL& toOpen) override;
    std::vector<std::string> urlsForApplications(const URL& toOpen) override;
    std::optional<std::string> desktopID(const std::string& appPath) override;
    std::string appName(const std::string& appPath) override;

    // A file: URI for an absolute path; a path for a file: URI. Nothing for
    // a relative path, any other URL, or one GLib cannot read.
    static std::optional<URL> fileURL(const std::string& path);
    static std::optional<std::string> path(const URL& fileURL);
    // The desktop entry an app's stored id opens: its own, or for an alias
    // (an id of another system's) the entry that stands in for it here.
    static std::optional<std::string> applicationFile(const std::string& desktopID);
};

} // namespace vellquin
