/*
 * Builds the app list in two steps: arrange() drops repeated ids and sorts by name, then made()
 * asks `handler` about each alias that has a default handler and records those that get an id. The
 * sorting comes first because the folder app is looked up in the finished list.
 */
#include "Platform/InstalledApps.hpp"

#include "Support/Unicode.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace vellquin {

InstalledApps InstalledApps::made(
    std::vector<InstalledApp> found,
    const std::function<std::optional<std::string>(const AppAliases::DefaultHandler&)>& handler) {
    InstalledApps installed{arrange(std::move(found)), {}};
    for (const AppAliases::Alias& alias : AppAliases::all()) {
        if (!alias.defaultHandler) continue;
        const std::optional<std::string> id = handler(*alias.defaultHandler);
        if (!id) continue;
        auto& handlers = installed.defaultHandlers;
        // Aliases may share one handler, so it is recorded once.
        if (std::find(handlers.begin(), handlers.end(), *alias.defaultHandler) == handlers.end()) {
            handlers.push_back(*alias.defaultHandler);
        }
        const bool folders = alias.defaultHandler->kind == AppAliases::DefaultHandler::Kind::contentType &&
                             alias.defaultHandler->name == folderType;
        if (!folders || installed.folderApp) continue;
        // Named as the list names it; an entry the list does not hold by its id.
        auto app = std::find_if(installed.apps.begin(), installed.apps.end(),
                                [&](const InstalledApp& each) { return each.bundleID == *id; });
        installed.folderApp = app != installed.apps.end() ? *app : InstalledApp(*id, *id);
    }
    return installed;
}

std::vector<InstalledApp> InstalledApps::arrange(std::vector<InstalledApp> found) {
    std::vector<InstalledApp> apps;
    std::unordered_set<std::string> seen;
    for (InstalledApp& app : found) {
        // For ids a, b, a the second a is dropped, as insert() reports it already seen. The set
        // copies the id before the move takes the app.
        if (seen.insert(app.bundleID).second) apps.push_back(std::move(app));
    }
    std::stable_sort(apps.begin(), apps.end(), [](const InstalledApp& a, const InstalledApp& b) {
        return Unicode::localizedCompareIgnoringCase(a.name, b.name) < 0;
    });
    return apps;
}

} // namespace vellquin
