/*
 * Holds the values the tools read and answers whether a named app is installed here, trying the id
 * directly first and then through the alias table.
 */
#include "Tools/Common/ToolContext.hpp"

#include <algorithm>

namespace vellquin {

ToolContext::ToolContext(LibrarySnapshot snapshot, BrowsingDefaults browsing, std::vector<InstalledApp> installedApps,
                         std::vector<IconEntry> icons, std::string appVersion, Reach reach,
                         std::vector<AppAliases::DefaultHandler> defaultHandlers)
    : snapshot(std::move(snapshot)), browsing(std::move(browsing)), installedApps(std::move(installedApps)),
      icons(std::move(icons)), appVersion(std::move(appVersion)), reach(std::move(reach)),
      defaultHandlers(std::move(defaultHandlers)) {}

bool ToolContext::isInstalled(std::string_view appID) const {
    auto listed = [&](std::string_view desktopID) {
        return std::any_of(installedApps.begin(), installedApps.end(),
                           [&](const InstalledApp& app) { return app.bundleID == desktopID; });
    };
    // The id is tried as given, then without its last 8 characters when it ends in .desktop:
    // a.b.desktop is also looked up as a.b.
    if (listed(appID) || (appID.ends_with(".desktop") && listed(appID.substr(0, appID.size() - 8)))) return true;
    const AppAliases::Alias* row = AppAliases::find(appID);
    if (!row) return false;
    // A row with a handler is decided by defaultHandlers alone; its desktopIDs are not read.
    if (row->defaultHandler) {
        return std::find(defaultHandlers.begin(), defaultHandlers.end(), *row->defaultHandler) != defaultHandlers.end();
    }
    return std::any_of(row->desktopIDs.begin(), row->desktopIDs.end(), listed);
}

} // namespace vellquin
