/*
 * Resolves an app target in order: the bookmarked path, then the bundle id, then, without a
 * bookmark, the file the workspace names for that id.
 */
#include "Features/Editor/AppTargetName.hpp"

#include "Features/Editor/ShortcutEditorRows.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Platform/AppInfo.hpp"

namespace vellquin {

AppTargetName AppTargetName::of(const AppTarget& app) {
    AppTargetName out;
    out.where = app.bookmark ? app.bookmark->displayPath : app.bundleID;
    std::optional<DesktopApp> entry = app.bookmark ? AppInfo::atPath(app.bookmark->displayPath) : std::nullopt;
    if (!entry) entry = AppInfo::find(app.bundleID);
    if (!entry && !app.bookmark) {
        if (std::optional<std::string> file = Workspace::applicationFile(app.bundleID)) {
            entry = AppInfo::atPath(*file);
            // The location changes only once that file has yielded an entry; otherwise it stays
            // the id.
            if (entry) out.where = *file;
        }
    }
    if (entry && !entry->name.empty()) out.name = entry->name;
    return out;
}

std::string AppTargetName::shown() const { return name.value_or(ShortcutEditorRows::notInstalled); }

} // namespace vellquin
