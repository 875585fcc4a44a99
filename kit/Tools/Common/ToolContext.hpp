#pragma once
// Everything an assistant tool may know, put together by the app before
// each call: a fresh snapshot of the library, the app-wide browsing
// defaults, the installed apps, the symbol catalogue, the app's version and
// the way to a bookmark for a path inside a folder the person granted. The
// tools consult nothing else, so each one is a pure function of this value.
//
// Linux: installed apps are desktop entries (InstalledApp). An app counts as
// installed when its id is among installedApps; one named the other
// platform's way goes through AppAliases: one of its row's desktop ids is
// among installedApps, or, for the rows that stand for the desktop's default
// handler (the mail app, the file manager), that handler is among
// defaultHandlers. The app fills both from GIO.

#include "Links/AppAliases.hpp"
#include "Library/Bookmark.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Proposal/LibrarySnapshot.hpp"
#include "Proposal/ShortcutDifference.hpp"
#include "Tools/Common/AnswerCache.hpp"
#include "Tools/Common/IconEntry.hpp"
#include "Tools/Common/InstalledApp.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct ToolContext {
    // A bookmark for a file or folder path inside a granted folder, nothing
    // for any other path. May be called from any thread.
    using Reach = std::function<std::optional<Bookmark>(const std::string& path)>;

    LibrarySnapshot snapshot;
    BrowsingDefaults browsing;
    // In the order the app found them.
    std::vector<InstalledApp> installedApps;
    // In catalogue order.
    std::vector<IconEntry> icons;
    // Empty when the build has none.
    std::string appVersion;
    Reach reach;
    // The default handlers this desktop has, of those AppAliases rows name.
    std::vector<AppAliases::DefaultHandler> defaultHandlers;
    // The app is still reading the installed apps: the two lists above hold
    // only what is known, and the answers that read them say so.
    bool appsBeingRead = false;
    // Answers kept from earlier calls, shared by the contexts the app makes
    // one after another; none when null.
    std::shared_ptr<AnswerCache> answers;
    // The name of the app a stored app id opens here, for the texts meant
    // for people (data fields keep the id); unset, ids are said as stored.
    // May be called from any thread.
    ShortcutDifference::AppName appName;

    ToolContext(LibrarySnapshot snapshot, BrowsingDefaults browsing, std::vector<InstalledApp> installedApps,
                std::vector<IconEntry> icons, std::string appVersion, Reach reach,
                std::vector<AppAliases::DefaultHandler> defaultHandlers = {});

    // Whether the app a catalogue or a shortcut names (a bundle identifier
    // or a desktop id, with or without ".desktop") is installed here, as
    // said above.
    bool isInstalled(std::string_view appID) const;
};

} // namespace vellquin
