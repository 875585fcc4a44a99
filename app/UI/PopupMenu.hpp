#pragma once
// A menu the app draws itself, at the pointer. Tray hosts show an item's
// menu only on a click; when a hot key asks for a menu (the app's own menu,
// the showing bar's, a group's) the app pops this one instead. It holds one
// menu at a time: showing another closes the first. Main thread only.
//
// Rows show what the tray's menus show (a section as a heading over its
// rows, a check mark, also on a row that opens a submenu, the row's
// picture, plain-text labels) and, being the app's own, their key
// equivalents beside the label, their tool tips (made
// as the menu is drawn), a divider's colour and opacity (its line 1 high,
// inset 14 at both sides, in a row 11 high; its heading's text). A submenu
// slides in over its menu with a row that leads back. While the menu shows, a key
// equivalent chooses its row: first among the rows showing, then among the
// top menu's. While Alt is held, a row with a context menu leads to it
// instead (no key, no tool tip); released, the rows are plain again, but
// for a context menu on screen, which stays until the person leaves it.
//
// A menu of thousands of rows opens within a frame's work: a submenu's page
// is made when it is first turned to, a page's first rows at once and more
// a turn's worth at a time while they reach less than three screens past
// the view, so rows are made as the person scrolls to them; a page taller
// than most of the screen scrolls.

#include "Platform/MenuModel.hpp"
#include "Support/Executor.hpp"

#include <gdk/gdk.h>

#include <memory>
#include <vector>

namespace Gtk {
class Popover;
}

namespace vellquin {

class PopupMenu {
public:
    // A chosen row's action, and the closed menu's teardown, run through
    // `executor`.
    explicit PopupMenu(Executor& executor);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Shows the rows at the pointer (centred on the screen when the pointer
    // cannot be read, as on Wayland). A chosen row's action runs after
    // the menu has closed.
    void show(std::vector<MenuRow> items);
    void close();
    bool isShowing() const;

    // A key pressed while the menu shows, as its key controller passes it;
    // true when it chose a row.
    bool pressKey(guint keyval, GdkModifierType state);
    // Alt held down or let go while the menu shows, as its key controller
    // passes it.
    void holdAlt(bool held);
    // The popover on screen; nullptr when none shows.
    Gtk::Popover* popover() const;

    // The widgets of the menu on screen (internal).
    struct Showing;

private:
    Executor& executor_;
    std::unique_ptr<Showing> showing_;
};

} // namespace vellquin
