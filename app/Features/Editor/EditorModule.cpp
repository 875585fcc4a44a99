#include "Features/Editor/EditorModule.hpp"

namespace vellquin {

// The flow is the module's own member, so it never outlives `this`; it asks
// for the apps when its list opens, through the port.
EditorModule::EditorModule(const BookmarkAccess& bookmarks)
    : addShortcutFlow_(
          bookmarks, [this] { return installedApps ? installedApps() : std::vector<InstalledApp>{}; },
          [this] { return shownBar ? shownBar() : AddShortcutFlow::Bar{}; },
          [this] { return folderApp ? folderApp() : std::nullopt; }) {}

std::shared_ptr<EditorModule> EditorModule::make(const BookmarkAccess& bookmarks) {
    return std::shared_ptr<EditorModule>(new EditorModule(bookmarks));
}

} // namespace vellquin
