#pragma once
// A tray item's menu kept built and current. Tray hosts draw the menu they
// already hold when the item is clicked and do not wait for AboutToShow, so
// once a host has read the menu the rows are built again whenever the owner
// says they may have changed (refresh()); until then they are built when a
// host first asks (DBusMenu::setItemsLater), as a bar of many items would
// otherwise build every menu before the first item shows. A host's
// AboutToShow refreshes them as well, so
// rows that depend on things nobody observes (installed browsers, apps that
// open a file) are current the next time. DBusMenu keeps the row ids while
// the shape stays and announces a new layout (LayoutUpdated) when it
// changes. Main thread only.

#include "Platform/DBusMenu.hpp"
#include "Platform/MenuModel.hpp"

#include <functional>
#include <vector>

namespace vellquin {

class ContextMenu {
public:
    using Build = std::function<std::vector<MenuRow>()>;

    // Takes over the menu's onAboutToShow; builds nothing yet.
    ContextMenu(DBusMenu& menu, Build build);
    ContextMenu(const ContextMenu&) = delete;
    ContextMenu& operator=(const ContextMenu&) = delete;

    // Builds the rows and hands them to the menu: now, or when a host first
    // reads a menu no host has read yet.
    void refresh();
    // Runs before each refresh that a host asks for.
    std::function<void()> onAboutToShow;

private:
    DBusMenu& menu_;
    Build build_;
};

} // namespace vellquin
