#pragma once
// The app lookups the browser and open-with catalogues ask, behind one
// interface so tests give a fixed set of apps; Workspace answers from GIO.
// An app is named by the path of its desktop entry, as in WorkspaceOpening.

#include "Support/URL.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class WorkspaceApps {
public:
    virtual ~WorkspaceApps() = default;

    // The app that would open the address (by its scheme) or the file at a
    // file: URI (by its content type); nothing when none would.
    virtual std::optional<std::string> urlForApplication(const URL& toOpen) = 0;
    // Every app that can open it, in GIO's order.
    virtual std::vector<std::string> urlsForApplications(const URL& toOpen) = 0;
    // Where the app with that id is installed, as WorkspaceOpening says.
    virtual std::optional<std::string> urlForApplication(const std::string& desktopID) = 0;
    // The desktop id of the application entry at the path; nothing for a
    // file that is none (TargetFactory::desktopID).
    virtual std::optional<std::string> desktopID(const std::string& appPath) = 0;
    // Its name (TargetFactory::appName).
    virtual std::string appName(const std::string& appPath) = 0;
};

} // namespace vellquin
