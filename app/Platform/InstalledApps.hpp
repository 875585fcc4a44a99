#pragma once
// The apps installed here, as the assistant tools and the editor's app list
// see them: every desktop entry the desktop lists (one per desktop-file id,
// the first met wins), sorted by name in the person's language with case
// ignored (equal names keep the desktop's order), and the default handlers
// of the AppAliases rows that stand for one (the mail app, the file
// manager) that this desktop has.
//
// One list, made by AppInfo's tables with each scan (AppInfo::installed());
// a value, never changed once made.

#include "Links/AppAliases.hpp"
#include "Tools/Common/InstalledApp.hpp"

#include <functional>
#include <vector>

namespace vellquin {

struct InstalledApps {
    std::vector<InstalledApp> apps;
    std::vector<AppAliases::DefaultHandler> defaultHandlers;

    // The apps found, arranged, with the aliases' handlers that `has`.
    static InstalledApps made(std::vector<InstalledApp> found,
                              const std::function<bool(const AppAliases::DefaultHandler&)>& has);
    // One app per id (the first), sorted by name as above.
    static std::vector<InstalledApp> arrange(std::vector<InstalledApp> found);
};

} // namespace vellquin
