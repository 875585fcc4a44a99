#pragma once
// A tray item's menu, exported over com.canonical.dbusmenu for the tray host
// to draw. Hosts draw from what they already hold when the menu is pressed
// and do not wait for AboutToShow, so the owner keeps the menu built and
// current with setItems(); onAboutToShow is only a chance to refresh. The
// one exception is a submenu row with `fill` (MenuRow): hosts ask for
// AboutToShow (or AboutToShowGroup) on a submenu before they show it, so
// its rows are made then, after onAboutToShow, and hosts are told to fetch
// that part of the layout again when its shape changed.
//
// The rows are the app's one row type, written as a host sees them: a
// section is a heading that cannot be chosen followed by its rows in the
// same menu (flatSections); an item's state is a check mark; key
// equivalents, tool tips, context rows and a divider's colour are left out,
// as hosts draw their menus themselves and the app never sees a key pressed
// there.
//
// A menu no host has read yet need not be built: setItemsLater() keeps
// the way to make its rows and makes them on the first call a host makes
// (GetLayout, usually right after the item registers); from then on it acts
// as setItems(). A host sees the same rows either way.
//
// Ids: the root is 0. Other rows get ids from a counter that never goes
// back, depth first. setItems() with the same shape (the same rows,
// separators and submenus at the same places) keeps the ids and announces
// only the changed properties (ItemsPropertiesUpdated); any other change
// gives every row a new id under a new layout revision (LayoutUpdated), so
// an event a host sends for a menu it drew earlier reaches no row rather
// than the wrong one.
//
// Click callbacks run through the executor on a later turn of the main
// loop, after the host has its reply, so a callback may replace the menu or
// destroy its owner; one still waiting when the menu goes never runs.
// Main thread only.

#include "Platform/MenuModel.hpp"
#include "Support/Executor.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellquin {

class DBusMenu {
public:
    explicit DBusMenu(Executor& executor);
    ~DBusMenu();
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    // Replaces the rows under the root.
    void setItems(std::vector<MenuRow> items);
    // Replaces the rows under the root with what `make` gives: when a host
    // first calls, or at once if one already has.
    void setItemsLater(std::function<std::vector<MenuRow>()> make);
    // Whether a host has called since the menu was made.
    bool wasRead() const;
    // The layout revision hosts see; it grows with every new layout.
    std::uint32_t revision() const;

    // A host is about to show the menu or one of its submenus. It may call
    // setItems(); the host is told to fetch the layout again when that made
    // a new one. It must not destroy the menu.
    std::function<void()> onAboutToShow;

    // Exports the menu on the connection at the object path. Returns false
    // (and the reason in `error`) when the path is taken.
    bool exportOn(GDBusConnection* connection, const std::string& objectPath, std::string* error = nullptr);
    void unexport();
    bool isExported() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vellquin
