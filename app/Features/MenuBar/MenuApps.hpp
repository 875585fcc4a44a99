#pragma once
// What the context rows learn about installed apps (ShortcutMenu::Apps),
// from the browser and open-with catalogues over the desktop's apps: names
// and their icons at menu size, drawn once per desktop entry (MenuImages).
// `app` finds an app by its id (a desktop id or one of the aliases' ids,
// as the catalogues do), `appForURL` is the default handler of the
// address's scheme. The functions hold the images weakly: once they are
// gone the apps have no icons. Main thread only.

#include "Features/MenuBar/MenuImages.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/WorkspaceApps.hpp"

#include <memory>

namespace vellquin {

struct MenuApps {
    // `apps` must outlive what is made.
    static ShortcutMenu::Apps make(std::weak_ptr<MenuImages> images, BookmarkAccess bookmarks, WorkspaceApps& apps);
};

} // namespace vellquin
