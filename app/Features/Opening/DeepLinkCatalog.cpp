/*
 * Builds the list of linkable apps from the templates and the link rules. The short apps()
 * supplies the app's own tables; the long one groups them by app name in the order first met, then
 * puts the installed apps ahead of the others. isInstalled keeps the answer given during that
 * call, and readsLinks relies on it later.
 */
#include "Features/Opening/DeepLinkCatalog.hpp"

#include "Links/DeepLinkTemplates.hpp"

#include <algorithm>
#include <map>

namespace vellquin {

std::vector<DeepLinkCatalog::Entry> DeepLinkCatalog::App::offered() const {
    std::vector<Entry> typed;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(typed),
                 [](const Entry& entry) { return entry.linkTemplate.typed; });
    return typed;
}

bool DeepLinkCatalog::App::readsLinks() const {
    if (!isInstalled) return false;
    const auto& rules = AppLinks::rules();
    return std::any_of(rules.begin(), rules.end(), [&](const AppLinks::Rule& rule) { return rule.bundleID == bundleID; });
}

std::vector<DeepLinkCatalog::App> DeepLinkCatalog::apps(const AppLinks::InstalledTest& installed) {
    return apps(DeepLinkTemplates::offeredHere(), AppLinks::rules(), installed);
}

std::vector<DeepLinkCatalog::App> DeepLinkCatalog::apps(const std::vector<DeepLinkTemplate>& templates,
                                                        const std::vector<AppLinks::Rule>& rules,
                                                        const AppLinks::InstalledTest& installed) {
    // Names in the order first met, each with its identifier and entries.
    std::vector<std::string> names;
    // The map sorts by name, so the order first met is kept apart in names; each name goes into
    // both.
    std::map<std::string, std::pair<std::string, std::vector<Entry>>> byName;
    for (const DeepLinkTemplate& linkTemplate : templates) {
        // try_emplace leaves an existing group alone, so the first template's bundleID stays and
        // later ones only add entries.
        auto [it, isNew] = byName.try_emplace(linkTemplate.appName, linkTemplate.bundleID, std::vector<Entry>{});
        if (isNew) names.push_back(linkTemplate.appName);
        it->second.second.push_back(Entry{linkTemplate});
    }
    for (const AppLinks::Rule& rule : rules) {
        // Templates win over a rule of the same name, and so does an earlier rule that was taken
        // in.
        if (byName.count(rule.appName)) continue;
        const std::vector<std::string> ids = rule.allBundleIDs();
        if (std::none_of(ids.begin(), ids.end(), [&](const std::string& id) { return installed(id); })) continue;
        byName.try_emplace(rule.appName, rule.bundleID, std::vector<Entry>{});
        names.push_back(rule.appName);
    }

    std::vector<App> made;
    for (const std::string& name : names) {
        auto& [bundleID, entries] = byName.at(name);
        made.push_back(App{name, bundleID, entries, installed(bundleID)});
    }
    // Two passes keep the order within each group: A (not installed, with a typed link), B and C
    // (both installed) come out as B, C, A. An app that is not installed and has no typed link
    // drops out.
    std::vector<App> ordered;
    std::copy_if(made.begin(), made.end(), std::back_inserter(ordered), [](const App& app) { return app.isInstalled; });
    std::copy_if(made.begin(), made.end(), std::back_inserter(ordered),
                 [](const App& app) { return !app.isInstalled && !app.offered().empty(); });
    return ordered;
}

} // namespace vellquin
