// The read tools over what surrounds the library: list_sessions,
// get_settings, find_apps, search_icons and list_deep_links.
#include "Tools/Read/ReadTools.hpp"

#include "Links/DeepLinkTemplates.hpp"
#include "Library/LibraryWalk.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace vellquin::ReadTools {

namespace {

// An absent limit takes the fallback, and zero or a negative number becomes 1. The clamp runs
// while the value is still signed: casting -5 straight to size_t would give a huge limit.
std::size_t limitOf(const std::optional<std::int64_t>& limit, std::int64_t fallback) {
    return static_cast<std::size_t>(std::max<std::int64_t>(1, limit.value_or(fallback)));
}

bool contains(std::string_view text, std::string_view query) {
    return Unicode::localizedContainsIgnoringCase(text, query);
}

} // namespace

// Counts are gathered from the bars first and then read off in the snapshot's session order, so a
// session that no shortcut names still appears, with 0. A sessionID that matches no session is
// counted but not listed.
SessionsAnswer listSessions(const ToolContext& context) {
    const LibrarySnapshot& snapshot = context.snapshot;
    std::unordered_map<ID<Session>, std::int64_t> counts;
    std::unordered_set<ID<Bar>> counted;
    for (const Bar& bar : snapshot.bars) {
        const Library* library = snapshot.library(bar.id);
        // A bar without a library adds nothing. The set keeps a bar id that occurs twice from
        // having its shortcuts counted twice.
        if (!library || !counted.insert(bar.id).second) continue;
        visitPreOrder(library->shortcuts, [&](const Shortcut& shortcut) {
            const URLTarget* web = shortcut.target.urlTarget();
            if (web && web->sessionID) ++counts[*web->sessionID];
            return true;
        });
    }
    SessionsAnswer answer{{}, std::string(sessionsNote)};
    for (const Session& session : snapshot.sessions) {
        auto it = counts.find(session.id);
        answer.sessions.push_back({session.id, session.name, session.colour, it == counts.end() ? 0 : it->second});
    }
    return answer;
}

SettingsAnswer settings(const ToolContext& context) {
    const BrowsingDefaults& browsing = context.browsing;
    // Values are matched by position, so their order must follow the one SettingsAnswer takes; two
    // of the same type swapped would still compile.
    return {context.appVersion,
            static_cast<std::int64_t>(context.snapshot.bars.size()),
            browsing.openMode,
            browsing.browserBundleID,
            browsing.blocksAds,
            browsing.pageZoom,
            browsing.pageAppearance,
            browsing.popoverSize,
            browsing.windowSize,
            browsing.newWindowLinks,
            browsing.asksWhereToSaveDownloads};
}

// Sorting comes before filtering, so the limit keeps the first matches by name. The total goes on
// counting past the limit: 70 matches with no limit given answer 50 apps and a total of 70.
AppsAnswer findApps(const FindAppsArguments& arguments, const ToolContext& context) {
    const std::string query = searchQuery(arguments.query, "query");
    const std::size_t limit = limitOf(arguments.limit, 50);
    // Sorting pointers leaves the context's list as it is and copies only the apps that enter the
    // answer.
    std::vector<const InstalledApp*> sorted;
    sorted.reserve(context.installedApps.size());
    for (const InstalledApp& app : context.installedApps) sorted.push_back(&app);
    // Stable, so apps whose names differ only in case keep the context's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const InstalledApp* a, const InstalledApp* b) {
        return Unicode::localizedCompareIgnoringCase(a->name, b->name) < 0;
    });
    AppsAnswer answer;
    for (const InstalledApp* app : sorted) {
        if (!query.empty() && !contains(app->name, query) && !contains(app->bundleID, query)) continue;
        ++answer.total;
        if (answer.apps.size() < limit) answer.apps.push_back(*app);
    }
    if (context.appsBeingRead) answer.note = std::string(appsBeingReadNote);
    return answer;
}

// Without a query the answer holds categories and no symbols, and the limit is not used; with one
// it holds symbols and leaves the categories unset.
IconsAnswer searchIcons(const FindAppsArguments& arguments, const ToolContext& context) {
    IconsAnswer answer{searchQuery(arguments.query, "query"), {}, 0, std::nullopt, std::string(iconsNote)};
    const std::string& query = answer.query;
    if (query.empty()) {
        std::vector<IconCategory> categories;
        std::unordered_map<std::string, std::size_t> positions;
        for (const IconEntry& entry : context.icons) {
            // The map gives each category its index in the vector, so categories come out in the
            // order first met. For icons in A, B, A the third emplace finds index 0 and raises A's
            // count to 2.
            auto [it, isNew] = positions.emplace(entry.category, categories.size());
            if (isNew) categories.push_back({entry.category, 0});
            ++categories[it->second].count;
        }
        answer.total = static_cast<std::int64_t>(context.icons.size());
        answer.categories = std::move(categories);
        return answer;
    }
    const std::size_t limit = limitOf(arguments.limit, 40);
    for (const IconEntry& entry : context.icons) {
        // A name matches on any part, a category only as a whole, so typing part of a category's
        // name does not bring in all its icons.
        if (!contains(entry.name, query) && !Unicode::equalIgnoringCase(entry.category, query)) continue;
        ++answer.total;
        if (answer.symbols.size() < limit) answer.symbols.push_back(entry);
    }
    return answer;
}

DeepLinksAnswer listDeepLinks(const DeepLinkArguments& arguments, const ToolContext& context) {
    const std::string query = searchQuery(arguments.app, "app");
    DeepLinksAnswer answer{{}, std::string(deepLinksNote)};
    if (context.appsBeingRead) answer.note += " " + std::string(appsBeingReadNote);
    std::unordered_map<std::string, std::size_t> positions;
    for (const DeepLinkTemplate& link : DeepLinkTemplates::all()) {
        if (!query.empty() && !contains(link.appName, query) && !contains(link.bundleID, query)) continue;
        // Templates are gathered by bundle id, not by app name. The first matching template
        // creates the entry and settles its name and installed state; later ones only add their
        // links.
        auto [it, isNew] = positions.emplace(link.bundleID, answer.apps.size());
        if (isNew) answer.apps.push_back({link.appName, link.bundleID, context.isInstalled(link.bundleID), {}});
        answer.apps[it->second].links.push_back({link.title, link.address, DeepLinkTemplate::blanks(link.address),
                                                 link.placeholder, link.suggestedName, link.icon});
    }
    return answer;
}

} // namespace vellquin::ReadTools
