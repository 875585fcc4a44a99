#pragma once
// One tray icon: an org.kde.StatusNotifierItem with its DBusMenu.
//
// Bus layout: every item has a session-bus connection of its own, owns the
// name org.kde.StatusNotifierItem-<pid>-<n> on it while registered, and
// exports /StatusNotifierItem and its menu /MenuBar there. Hosts look for
// /StatusNotifierItem under a registered bus name, and watchers drop an item
// when its name goes away: releasing the name is how an item leaves the
// tray, which items sharing one connection (and so one unique name and one
// /StatusNotifierItem) could not do. <n> grows with every registration and
// is never reused, so a host never takes a new registration for the old one.
//
// All of the app's shortcut items share one Id: hosts such as xfce4-panel
// remember and order items by Id, and per-shortcut ids would pile up in
// their settings.
//
// Hosts show the item's menu on a right click (most never call ContextMenu)
// and, for an item whose ItemIsMenu is true, on every click instead of
// calling Activate. Callbacks run on a later turn of the main loop, after the
// host has its reply, so a callback may unregister or destroy the item.
// Main thread only.

#include "Platform/DBusMenu.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Platform/TrayPixmap.hpp"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellquin {

class StatusNotifierWatcherClient;

class StatusNotifierItem {
public:
    enum class Category { applicationStatus, communications, systemServices, hardware };
    enum class Status { passive, active, needsAttention };
    enum class Orientation { horizontal, vertical };

    // Calls from hosts reach the callbacks through `executor`.
    StatusNotifierItem(StatusNotifierWatcherClient& watcher, const std::string& id, Executor& executor);
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    // Each setter tells hosts (NewTitle, NewIcon, NewToolTip, NewStatus) only
    // when the value changes. Titles and tool tips are plain text: they go
    // out without bidirectional controls, tool tips also with markup
    // characters escaped.
    void setCategory(Category category);
    void setTitle(const std::string& title);
    void setStatus(Status status);
    // The icon in one or more sizes (invalid pixmaps are left out) and, when
    // not empty, the name of a themed icon, which hosts prefer to the
    // pixmaps; one NewIcon when either changed.
    void setIcon(const std::vector<TrayPixmap>& sizes, const std::string& name = {});
    // A folder where hosts look icon names up besides the theme; set before
    // registering, as hosts read it with the item's other properties.
    void setIconThemePath(const std::string& folder);
    void setToolTip(const std::string& title, const std::string& description = {});
    void setItemIsMenu(bool itemIsMenu);

    DBusMenu& menu() { return menu_; }

    // Exports the item, takes a new bus name and registers it with the
    // watcher (now, or when one appears). Returns false, after logging why,
    // when the session bus cannot be reached. Registering again after
    // unregisterItem() reuses the connection: it is cheap.
    bool registerItem();
    // Releases the name (hosts drop the item) and unexports it.
    void unregisterItem();
    bool isRegistered() const { return !busName_.empty(); }
    // The name while registered, else empty.
    const std::string& busName() const { return busName_; }

    // Activate (a left click), with the pointer's screen position as the
    // host passes it.
    std::function<void(int x, int y)> onActivate;
    // SecondaryActivate (a middle click).
    std::function<void(int x, int y)> onSecondaryActivate;
    // ContextMenu, for the rare host that asks the item to show its menu.
    std::function<void(int x, int y)> onContextMenu;
    // Scroll: wheel steps (hosts send ±120 a notch or ±1) and the direction.
    std::function<void(int delta, Orientation orientation)> onScroll;

private:
    struct Handlers;
    bool connect();

    StatusNotifierWatcherClient& watcher_;
    Executor& executor_;
    GObjectPtr<GDBusInterfaceSkeleton> skeleton_; // the generated org.kde.StatusNotifierItem skeleton
    DBusMenu menu_;
    GObjectPtr<GDBusConnection> connection_;
    std::string busName_;
    std::vector<TrayPixmap> icon_;
    std::string iconName_;
    std::string toolTipTitle_;
    std::string toolTipDescription_;
    // Callbacks posted to the main loop run only while the item lives.
    Lifetime life_;
};

} // namespace vellquin
