/*
 * Builds a list of apps and a list of default handlers and keeps both after the first use.
 * cached() runs the scanner only when neither an earlier call nor adopt() has filled the cache.
 * scan() passes the apps through arrange() and touches no member, so its result can be made
 * elsewhere and handed over.
 */
#include "Features/AssistantLink/InstalledApps.hpp"

#include "Platform/AppInfo.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>
#include <unordered_set>

namespace vellquin {

InstalledApps::InstalledApps() : scanner_(&InstalledApps::scan) {}

const InstalledApps::Scan& InstalledApps::cached() {
    if (!cached_) cached_ = scanner_();
    return *cached_;
}

std::vector<InstalledApp> InstalledApps::arrange(std::vector<InstalledApp> found) {
    std::vector<InstalledApp> apps;
    std::unordered_set<std::string> seen;
    for (InstalledApp& app : found) {
        // insert reports false for an id already seen: ids a, b, a keep the first two entries.
        // This comes before the sort, so the order found, not the name, decides which duplicate
        // stays.
        if (seen.insert(app.bundleID).second) apps.push_back(std::move(app));
    }
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        return Unicode::localizedCompareIgnoringCase(a.name, b.name) < 0;
    });
    return apps;
}

InstalledApps::Scan InstalledApps::scan() {
    Scan result;
    std::vector<InstalledApp> found;
    for (DesktopApp& app : AppInfo::all()) found.emplace_back(std::move(app.name), std::move(app.id));
    result.apps = arrange(std::move(found));
    for (const AppAliases::Alias& alias : AppAliases::all()) {
        if (!alias.defaultHandler) continue;
        const AppAliases::DefaultHandler& handler = *alias.defaultHandler;
        const bool has = handler.kind == AppAliases::DefaultHandler::Kind::uriScheme
                             ? AppInfo::defaultForURIScheme(handler.name).has_value()
                             : AppInfo::defaultForType(handler.name).has_value();
        // Aliases that share a handler add it once, at its first place.
        if (has && std::find(result.defaultHandlers.begin(), result.defaultHandlers.end(), handler) ==
                       result.defaultHandlers.end()) {
            result.defaultHandlers.push_back(handler);
        }
    }
    return result;
}

} // namespace vellquin
