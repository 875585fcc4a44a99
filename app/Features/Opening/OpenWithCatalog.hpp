#pragma once
// The apps to offer for opening a file or folder shortcut (its openWith
// choice): for a file, the apps GIO says can open that very file, its
// default app first; for a folder, the installed folder openers of the
// catalogue (Files, terminals, editors, git clients). No cache: every call
// asks again. Main thread only.
//
// Candidate is shared with the browser catalogue. An app is named by its
// desktop id and located by its desktop entry's path (the Linux form of an
// app bundle's location).

#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/WorkspaceApps.hpp"
#include "Library/FileTarget.hpp"
#include "Links/FolderOpener.hpp"
#include "Library/Target.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vellquin {

struct OpenWithCatalog {
    struct Candidate {
        std::string desktopID;
        std::string name;
        // The desktop entry's path.
        std::string path;
        // Which kind of folder opener the app is; never set for browsers.
        std::optional<FolderOpener::Kind> section;

        // Lists and pickers tell candidates apart by this alone.
        const std::string& id() const { return desktopID; }
        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    // The apps that can open the item, by kind: a file's default app first,
    // then the others in GIO's order (one per desktop entry), at most limit
    // of them; for a folder every installed opener of the catalogue (the
    // limit does not apply); nothing for any other kind or a file whose
    // bookmark does not resolve. A negative limit counts as 0.
    static std::vector<Candidate> candidates(const FileTarget& target, Target::Kind kind, int limit,
                                             const BookmarkAccess& bookmarks,
                                             WorkspaceApps& apps);
    // The installed app with that id (a desktop id or a catalogue's bundle
    // identifier).
    static std::optional<Candidate> candidate(const std::string& desktopID, WorkspaceApps& apps);
    // The candidate for the desktop entry at the path; nothing for a file
    // that is no application entry. Its section comes from the folder
    // openers' row of the id, directly or through AppAliases.
    static std::optional<Candidate> candidateAt(const std::string& appPath, WorkspaceApps& apps);

    // The desktop entries of the apps that open the address or file: the
    // default first, then GIO's list without entries already there, cut to
    // the first limit (a negative limit counts as 0).
    static std::vector<std::string> locations(const URL& toOpen, int limit, WorkspaceApps& apps);

    // Lets the person choose any installed app in GTK's app chooser over
    // `parent`, the window asked from; done gets the candidate, or nothing
    // when the chooser was cancelled or the app has no desktop entry.
    // `apps` must outlive the chooser.
    static void pickOther(WorkspaceApps& apps, Gtk::Window* parent, std::function<void(std::optional<Candidate>)> done);
    // The chooser behind both catalogues' pickOther, with its heading and
    // the content type whose apps it suggests first.
    static void pickApp(WorkspaceApps& apps, Gtk::Window* parent, const std::string& heading,
                        const std::string& contentType, std::function<void(std::optional<Candidate>)> done);
};

} // namespace vellquin
