#pragma once
// A menu the app draws itself, at the pointer. Tray hosts show an item's
// menu only on a click; when a hot key asks for a menu (the app's own menu,
// the showing bar's, a group's) the app pops this one instead. It holds one
// menu at a time: showing another closes the first. Main thread only.

#include "Platform/TrayMenuItem.hpp"

#include <memory>
#include <vector>

namespace vellquin {

class PopupMenu {
public:
    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Shows the rows at the pointer (centred on the screen when the pointer
    // cannot be read, as on Wayland). A chosen row's onClicked runs after
    // the menu has closed.
    void show(std::vector<TrayMenuItem> items);
    void close();
    bool isShowing() const;

    // The widgets of the menu on screen (internal).
    struct Showing;

private:
    std::unique_ptr<Showing> showing_;
};

} // namespace vellquin
