#pragma once
// The app's own tray icon. Its item says ItemIsMenu, so every click, with
// either button, shows the app's menu (hosts then never call Activate). The
// menu is what menuProvider builds; tray hosts draw a menu from what they
// already hold, so it is built at install() and built again whenever a host
// is about to show it.
//
// A tray item has no view on screen to hang panels from: its anchor is the
// pointer's position when a host last opened its menu, as for shortcut
// items (none before the first time, or off X11).
//
// Drops on the icon and hovering over it do not exist for a tray item: links
// and files reach the app through `vellquin URL-or-FILE` and "Open With
// Vellquin" instead. Main thread only.

#include "Platform/StatusNotifierItem.hpp"
#include "Platform/MenuModel.hpp"
#include "Platform/X11Placement.hpp"
#include "UI/AppIcon.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class StatusNotifierWatcherClient;

class StatusItemController {
public:
    // The icon's tool tip and title.
    static constexpr const char* appName = AppIcon::appName;
    // The item's Id, which hosts remember it by.
    static constexpr const char* itemID = "com.tessaloven.Vellquin";

    StatusItemController(StatusNotifierWatcherClient& watcher, Executor& executor);

    // Builds the menu of a click; the start-up sequence sets it before
    // install().
    std::function<std::vector<MenuRow>()> menuProvider;

    // Puts the icon into the tray; a second call does nothing.
    void install();
    bool isInstalled() const { return installed_; }
    // Builds the menu again from menuProvider (none: an empty menu). The
    // root also calls it after changes that show in the menu.
    void refreshMenu();
    // The item on the bus.
    StatusNotifierItem& item() { return item_; }
    // Where the drop panel and the other panels of the own icon open.
    std::optional<X11Placement::Point> anchor() const { return anchor_; }

    // The icon in the sizes hosts ask for most, drawn here.
    static std::vector<TrayPixmap> icon();

private:
    StatusNotifierItem item_;
    bool installed_ = false;
    std::optional<X11Placement::Point> anchor_;
};

} // namespace vellquin
