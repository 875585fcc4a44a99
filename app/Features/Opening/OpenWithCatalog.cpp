/*
 * Builds the lists of apps offered for a file or folder shortcut, and turns an app picked in the
 * chooser into the same kind of entry. A folder is answered from the folder opener catalogue; a
 * file goes from bookmark to path to URL, then through locations to desktop entry paths, which
 * candidateAt turns into candidates. What is installed is asked of WorkspaceApps on each call, so
 * nothing is shared between calls. The chooser answers later through a callback; the other methods
 * return their result directly.
 */
#include "Features/Opening/OpenWithCatalog.hpp"

#include "Features/Opening/Workspace.hpp"

#include "Links/AppAliases.hpp"
#include "Links/FolderOpenerCatalog.hpp"
#include "UI/Dialogs.hpp"


#include <algorithm>

namespace vellquin {

namespace {

// The id itself is looked up before its alias, so a catalogue id needs no alias row. No result
// means only that the app is not a known folder opener.
std::optional<FolderOpener::Kind> sectionOf(const std::string& id) {
    if (auto entry = FolderOpenerCatalog::entry(id)) return entry->kind;
    // A desktop id stands for the catalogue's app through its alias row.
    if (const AppAliases::Alias* alias = AppAliases::find(id)) {
        if (auto entry = FolderOpenerCatalog::entry(alias->bundleID)) return entry->kind;
    }
    return std::nullopt;
}

} // namespace

std::optional<OpenWithCatalog::Candidate> OpenWithCatalog::candidateAt(const std::string& appPath,
                                                                       WorkspaceApps& apps) {
    // The id decides whether the path counts as an app; a missing section does not reject it.
    auto id = apps.desktopID(appPath);
    if (!id) return std::nullopt;
    return Candidate{*id, apps.appName(appPath), appPath, sectionOf(*id)};
}

// The id is turned into a path and read back from there, so the candidate carries the id its entry
// reports, which may differ from the one asked for.
std::optional<OpenWithCatalog::Candidate> OpenWithCatalog::candidate(const std::string& desktopID,
                                                                     WorkspaceApps& apps) {
    auto path = apps.urlForApplication(desktopID);
    if (!path) return std::nullopt;
    return candidateAt(*path, apps);
}

std::vector<OpenWithCatalog::Candidate> OpenWithCatalog::candidates(const FileTarget& target, Target::Kind kind,
                                                                    int limit, const BookmarkAccess& bookmarks,
                                                                    WorkspaceApps& apps) {
    std::vector<Candidate> result;
    if (kind == Target::Kind::folder) {
        for (const auto& entry : FolderOpenerCatalog::all()) {
            if (auto path = apps.urlForApplication(entry.bundleID)) {
                // The file manager's row stands for the desktop's own: named
                // as its entry names it, not by the catalogue's word.
                const bool desktops = entry.kind == FolderOpener::Kind::finder;
                std::string name = desktops ? apps.appName(*path) : entry.name;
                if (name.empty()) name = entry.name;
                // The catalogue's own identifier goes into desktopID here, whereas candidateAt
                // stores the id WorkspaceApps gives.
                result.push_back({entry.bundleID, std::move(name), *path, entry.kind});
            }
        }
        return result;
    }
    if (kind != Target::Kind::file) return result;
    std::string path;
    try {
        // A stale bookmark still names the item; it is not written back here.
        path = bookmarks.resolve(target.bookmark).path;
    } catch (const BookmarkAccess::Failure&) {
        return result;
    }
    auto item = Workspace::fileURL(path);
    if (!item) return result;
    // The limit is applied to paths, before candidateAt can drop one: with a limit of 5 and one
    // path without an id, 4 candidates come back.
    auto paths = BookmarkAccess::withAccess(path, [&](const std::string&) { return locations(*item, limit, apps); });
    for (const auto& app : paths) {
        if (auto candidate = candidateAt(app, apps)) result.push_back(std::move(*candidate));
    }
    return result;
}

std::vector<std::string> OpenWithCatalog::locations(const URL& toOpen, int limit, WorkspaceApps& apps) {
    std::vector<std::string> paths;
    if (auto first = apps.urlForApplication(toOpen)) paths.push_back(*first);
    for (auto& path : apps.urlsForApplications(toOpen)) {
        // With default B and the list A, B, C, the result is B, A, C, and a limit of 2 leaves B,
        // A.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    }
    // A negative limit is raised to 0 before the cast; cast directly, -1 would become a huge size
    // and cut nothing. The min keeps resize from adding empty paths.
    paths.resize(std::min(paths.size(), static_cast<std::size_t>(std::max(limit, 0))));
    return paths;
}

void OpenWithCatalog::pickOther(WorkspaceApps& apps, Gtk::Window* parent, std::function<void(std::optional<Candidate>)> done) {
    pickApp(apps, parent, "Choose an app to open this with.", "application/octet-stream", std::move(done));
}

void OpenWithCatalog::pickApp(WorkspaceApps& apps, Gtk::Window* parent, const std::string& heading,
                              const std::string& contentType, std::function<void(std::optional<Candidate>)> done) {
    Dialogs::AppChoice request;
    request.title = "Choose an App";
    request.heading = heading;
    request.contentType = contentType;
    Dialogs::chooseApp(parent, request, [&apps, done = std::move(done)](Glib::RefPtr<Gio::AppInfo> app) {
        std::optional<Candidate> chosen;
        // Without a desktop file, or with one candidateAt rejects, chosen stays empty and done is
        // still called.
        if (std::optional<std::string> file = Dialogs::desktopFile(app)) chosen = candidateAt(*file, apps);
        done(std::move(chosen));
    });
}

} // namespace vellquin
