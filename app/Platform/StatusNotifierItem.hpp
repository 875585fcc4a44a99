#pragma once
// One tray icon: an org.kde.StatusNotifierItem with its DBusMenu.
//
// Bus layout: items are exported on a StatusItemBus, a connection a set of
// items shares, each at paths of its own (/StatusNotifierItem/<n> and its
// menu /MenuBar/<n>), and registered with the watcher by path, so hosts
// know an item as the connection's unique name and its path. Hosts drop an
// item only when that name goes: the items of one bus leave the tray
// together, as the bus closes once none of them holds it. <n> is the
// item's for the life of the process.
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
#include "Platform/StatusItemBus.hpp"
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

    // Puts the item on `bus`: once the bus is open (nothing waits for it)
    // exports it and registers it with the watcher (now, or when one
    // appears). Items put on one bus reach the watcher in the order they
    // were registered. Returns false, after the bus logged why, when the
    // session bus cannot be reached.
    bool registerItem(std::shared_ptr<StatusItemBus> bus);
    // As above, on a bus of its own: the item leaves the tray alone.
    bool registerItem();
    // Unexports it and lets its bus go; hosts drop it once the bus closes,
    // with the bus's other items.
    void unregisterItem();
    bool isRegistered() const { return bus_ != nullptr; }
    // Where hosts find it: its bus's unique name while exported, else empty,
    // and its paths.
    std::string busName() const;
    const std::string& objectPath() const { return path_; }
    const std::string& menuPath() const { return menuPath_; }
    // The connection it is exported on, else nullptr.
    GDBusConnection* connection() const { return exportedOn_; }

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
    void exportOn(GDBusConnection* connection);

    StatusNotifierWatcherClient& watcher_;
    Executor& executor_;
    GObjectPtr<GDBusInterfaceSkeleton> skeleton_; // the generated org.kde.StatusNotifierItem skeleton
    DBusMenu menu_;
    std::string path_;
    std::string menuPath_;
    std::shared_ptr<StatusItemBus> bus_;      // while registered
    GDBusConnection* exportedOn_ = nullptr;   // the bus's connection while exported there
    std::vector<TrayPixmap> icon_;
    std::string iconName_;
    std::string toolTipTitle_;
    std::string toolTipDescription_;
    // Callbacks posted to the main loop run only while the item lives.
    Lifetime life_;
};

} // namespace vellquin
