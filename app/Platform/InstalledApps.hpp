#pragma once
// The apps installed here, as the assistant tools and the editor's app list
// see them: every desktop entry the desktop lists (one per desktop-file id,
// the first met wins), sorted by name in the person's language with case
// ignored (equal names keep the desktop's order), the default handlers
// of the AppAliases rows that stand for one (the mail app, the file
// manager) that this desktop has, and the app that opens folders.
//
// One list, made by AppInfo's tables with each scan (AppInfo::installed());
// a value, never changed once made.

#include "Links/AppAliases.hpp"
#include "Tools/Common/InstalledApp.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

struct InstalledApps {
    // The content type of folders.
    static constexpr const char* folderType = "inode/directory";

    std::vector<InstalledApp> apps;
    std::vector<AppAliases::DefaultHandler> defaultHandlers;
    // The app the desktop opens folders with (the default handler of
    // "inode/directory"), when it has one: what the words about opening a
    // folder name.
    std::optional<InstalledApp> folderApp = std::nullopt;

    // The apps found, arranged, with the aliases' handlers that have an app
    // here: `handler` gives its desktop id, or nothing.
    static InstalledApps made(
        std::vector<InstalledApp> found,
        const std::function<std::optional<std::string>(const AppAliases::DefaultHandler&)>& handler);
    // One app per id (the first), sorted by name as above.
    static std::vector<InstalledApp> arrange(std::vector<InstalledApp> found);
};

} // namespace vellquin
