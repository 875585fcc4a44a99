#include "Platform/InstalledApps.hpp"

#include "Support/Unicode.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace vellquin {

InstalledApps InstalledApps::made(std::vector<InstalledApp> found,
                                  const std::function<bool(const AppAliases::DefaultHandler&)>& has) {
    InstalledApps installed{arrange(std::move(found)), {}};
    for (const AppAliases::Alias& alias : AppAliases::all()) {
        if (!alias.defaultHandler || !has(*alias.defaultHandler)) continue;
        auto& handlers = installed.defaultHandlers;
        if (std::find(handlers.begin(), handlers.end(), *alias.defaultHandler) == handlers.end()) {
            handlers.push_back(*alias.defaultHandler);
        }
    }
    return installed;
}

std::vector<InstalledApp> InstalledApps::arrange(std::vector<InstalledApp> found) {
    std::vector<InstalledApp> apps;
    std::unordered_set<std::string> seen;
    for (InstalledApp& app : found) {
        if (seen.insert(app.bundleID).second) apps.push_back(std::move(app));
    }
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        return Unicode::localizedCompareIgnoringCase(a.name, b.name) < 0;
    });
    return apps;
}

} // namespace vellquin
