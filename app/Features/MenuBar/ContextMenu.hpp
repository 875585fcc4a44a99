#pragma once
// A tray item's menu kept built and current. Tray hosts draw the menu they
// already hold when the item is clicked and do not wait for AboutToShow, so
// the rows are built at once and again whenever the owner says they may
// have changed (refresh()); a host's AboutToShow refreshes them as well, so
// rows that depend on things nobody observes (installed browsers, apps that
// open a file) are current the next time. DBusMenu keeps the row ids while
// the shape stays and announces a new layout (LayoutUpdated) when it
// changes. Main thread only.

#include "Platform/DBusMenu.hpp"
#include "Platform/TrayMenuItem.hpp"

#include <functional>
#include <vector>

namespace vellquin {

class ContextMenu {
public:
    using Build = std::function<std::vector<TrayMenuItem>()>;

    // Takes over the menu's onAboutToShow; builds nothing yet.
    ContextMenu(DBusMenu& menu, Build build);
    ContextMenu(const ContextMenu&) = delete;
    ContextMenu& operator=(const ContextMenu&) = delete;

    // Builds the rows now and hands them to the menu.
    void refresh();
    // Runs before each refresh that a host asks for.
    std::function<void()> onAboutToShow;

private:
    DBusMenu& menu_;
    Build build_;
};

} // namespace vellquin
