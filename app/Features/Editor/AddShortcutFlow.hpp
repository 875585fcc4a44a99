#pragma once
// Adding apps, or files, to a bar by choosing them: shows a panel for one
// kind of item and turns every chosen item into the makings of a new
// shortcut (TargetFactory::Draft). It adds nothing to the library; its
// callers add one shortcut per draft and open the editor on the last.
//
//   apps             the app list (AppListWindow) over the installed
//                    desktop entries; each chosen app becomes a draft of
//                    its desktop file, several at once; the apps already
//                    in the bar they go to are marked and refused
//   filesOrFolders   first asks which (Files, A Folder, Cancel), saying
//                    which app a folder opens in: GTK's file chooser
//                    takes files or folders, never both in one panel;
//                    then that choice's panel
//   files            GTK's file chooser (Dialogs::chooseFiles), several
//                    files at once, starting in the Documents folder
//   folder           GTK's folder chooser, one folder, starting there too
//
// GTK 4 runs no dialog modally, so pick() answers through a callback once
// the panel is closed: the drafts in the panel's order, an item that cannot
// be read left out and logged ("cannot add <name>: <why>"), an empty list
// when the person cancelled or nothing could be read. The chooser and the
// question are seams: tests put recording ones in their place. Main thread
// only.

#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/TargetFactory.hpp"
#include "Support/URL.hpp"
#include "Tools/Common/InstalledApp.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vellquin {

class AddShortcutFlow {
public:
    enum class Choice { apps, filesOrFolders, files, folder };
    using Drafts = std::vector<TargetFactory::Draft>;
    using Done = std::function<void(Drafts)>;

    // What the chooser shows.
    struct Panel {
        Choice choice = Choice::apps;
        std::string message;
        // Files and folders: where the chooser opens; absent, its own choice.
        std::optional<std::string> startFolder;
        // Apps: the entries offered, in order, and the bar they go to.
        std::vector<InstalledApp> apps;
        std::string barName;
        std::set<std::string> appsInBar;
        // The window it was asked from.
        Gtk::Window* parent = nullptr;
    };
    // Shows the panel and answers the chosen items (apps as their desktop
    // files) in its order; an empty list when the person cancelled.
    using Chooser = std::function<void(const Panel&, std::function<void(std::vector<URL>)>)>;
    // Asks whether files or a folder are wanted: answers files, folder or
    // nothing (cancelled).
    using Which = std::function<void(Gtk::Window* parent, std::function<void(std::optional<Choice>)>)>;
    // The installed apps to offer.
    using AppSource = std::function<std::vector<InstalledApp>()>;
    // The bar new shortcuts go to: its name and the apps' ids in it.
    struct Bar {
        std::string name;
        std::set<std::string> apps;
    };
    using BarSource = std::function<Bar()>;
    // The name of the app the desktop opens folders with, when it has one.
    using FolderAppSource = std::function<std::optional<std::string>()>;

    AddShortcutFlow(const BookmarkAccess& bookmarks, AppSource apps, BarSource bar = {},
                    FolderAppSource folderApp = {});

    // Runs the panel for the choice over `parent`, the window asked from;
    // `done` gets the drafts once it closes.
    void pick(Choice choice, Gtk::Window* parent, Done done);

    // What pick() shows for the choice (files for filesOrFolders).
    Panel panel(Choice choice) const;
    // The drafts of chosen items, in order; each item that cannot be read
    // is logged and left out.
    Drafts drafts(const std::vector<URL>& chosen) const;

    // The folder the file chooser opens in: the desktop's Documents folder
    // when it names one, else "Documents" in the home folder the user
    // database records; nothing when neither is known.
    static std::optional<std::string> documentsFolder(const std::optional<std::string>& desktopDocuments,
                                                      const std::optional<std::string>& userHome);
    // The same over this session's folders.
    static std::optional<std::string> documentsFolder();

    // Where a folder opens, in words: the app the desktop opens folders
    // with, else "the file manager" (lower case, inside a sentence).
    static std::string folderOpener(const std::optional<std::string>& folderApp);
    // The files-or-folder question's words.
    static std::string whichText(const std::optional<std::string>& folderApp);

    // The desktop's panels; tests put their own in its place.
    Chooser chooser;
    static void chooseWithGTK(const Panel& panel, std::function<void(std::vector<URL>)> done);
    Which which;
    static void askWhichWithGTK(Gtk::Window* parent, const std::string& text,
                                std::function<void(std::optional<Choice>)> answer);
    // The question on screen, naming the folder app as it is when asked.
    Which askingOnScreen();

private:
    const BookmarkAccess& bookmarks_;
    AppSource apps_;
    BarSource bar_;
    FolderAppSource folderApp_;
};

} // namespace vellquin
