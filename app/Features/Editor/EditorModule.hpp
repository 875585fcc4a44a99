#pragma once
// The editor feature's module: owns the add-shortcut flow (the app list,
// the files-or-folder question and GTK's choosers) that the Manager's add
// menu and the introduction both run. The shortcut form itself is made by
// the Manager's drawer over the parts it is given.
//
// Ports in (assigned once by the root, holding their owner weakly):
// installedApps, the apps the app list offers (unset: none); shownBar, the
// bar they go to, whose apps the list marks (unset: none); folderApp, the
// name of the app the desktop opens folders with (unset or none: "the file
// manager"). Out: pick().
// Main thread only.

#include "Features/Editor/AddShortcutFlow.hpp"
#include "Tools/Common/InstalledApp.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vellquin {

class BookmarkAccess;

class EditorModule : public std::enable_shared_from_this<EditorModule> {
public:
    // `bookmarks` must outlive the module.
    static std::shared_ptr<EditorModule> make(const BookmarkAccess& bookmarks);
    EditorModule(const EditorModule&) = delete;
    EditorModule& operator=(const EditorModule&) = delete;

    std::function<std::vector<InstalledApp>()> installedApps;
    std::function<AddShortcutFlow::Bar()> shownBar;
    std::function<std::optional<std::string>()> folderApp;

    // Runs the panel for the choice over `parent`, the window asked from;
    // `done` gets the drafts once it closes (AddShortcutFlow::pick).
    void pick(AddShortcutFlow::Choice choice, Gtk::Window* parent, AddShortcutFlow::Done done) {
        addShortcutFlow_.pick(choice, parent, std::move(done));
    }
    AddShortcutFlow& addShortcutFlow() { return addShortcutFlow_; }

private:
    explicit EditorModule(const BookmarkAccess& bookmarks);

    AddShortcutFlow addShortcutFlow_;
};

} // namespace vellquin
