#pragma once
// One shortcut's tray item: a StatusNotifierItem that shows the shortcut's
// icon (with the playing mark and the number badge), its name as title and
// tool tip, and its context menu as the item's DBusMenu. A plain symbol, a
// file or a folder also goes by name, for the host to draw in its own
// panel's foreground.
//
// Clicks, as tray hosts deliver them:
// - Activate(x, y), a left click: a web page, app, file, folder or link
//   opens through onOpen, anchored at the click's point; a divider does
//   nothing.
// - A group says ItemIsMenu, so hosts show its DBusMenu on every click and
//   never call Activate: its members, a separator, then its context rows.
// - A right click: hosts show the DBusMenu, which for every other kind is
//   the context rows. The menu is built when a host first reads it, then
//   kept current (hosts draw what they hold); a host's AboutToShow only
//   refreshes it.
// - Scroll goes to onScroll (the wheel); a host's rare ContextMenu call, and
//   a group opened from the keyboard, ask showMenu to draw the menu, since a
//   tray item cannot ask its host to.
//
// Every shortcut item has the same SNI Id (itemID): hosts remember items by
// Id, and one Id per shortcut would pile up in their settings.
//
// The item shows nothing and ignores clicks until its first update(). It
// is put into the tray with install() and taken out with remove(); the
// owner registers a new set of items last to first. Main thread only.

#include "Features/MenuBar/ContextMenu.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Library/Shortcut.hpp"
#include "Platform/StatusNotifierItem.hpp"
#include "Platform/MenuModel.hpp"
#include "Platform/X11Placement.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellquin {

class IconRenderer;
class RemoteIconStore;
class StatusNotifierWatcherClient;

class ShortcutStatusItem {
public:
    // The Id every shortcut item shares.
    static constexpr const char* itemID = "com.tessaloven.Vellquin.Shortcut";
    // The icon's size in points, as the renderer draws tray icons.
    static constexpr double pointSize = 18;
    // The pixmap heights hosts get to choose from.
    static constexpr int pixelSizes[] = {16, 22, 32, 48};

    // Where a click happened, in screen pixels; none when unknown.
    using Anchor = std::optional<X11Placement::Point>;

    // `remoteIcons` tells when web-site icons arrived (its generation).
    ShortcutStatusItem(StatusNotifierWatcherClient& watcher, ID<Shortcut> shortcutID, IconRenderer& icons,
                       const RemoteIconStore& remoteIcons, Executor& executor);
    ShortcutStatusItem(const ShortcutStatusItem&) = delete;
    ShortcutStatusItem& operator=(const ShortcutStatusItem&) = delete;

    ID<Shortcut> shortcutID() const { return shortcutID_; }
    // The value of the last update(); none before it.
    const std::optional<Shortcut>& shortcut() const { return shortcut_; }
    bool isPlaying() const { return isPlaying_; }
    std::optional<int> number() const { return number_; }

    // The current shortcut and playing state. Draws again only when one of
    // them, or the web-site icons' generation, changed since the last
    // drawing; the menu is built again when the shortcut or the icons
    // changed.
    void update(const Shortcut& shortcut, bool isPlaying);
    // The number badge (none: no badge); draws again only when it changed.
    // A divider never shows one.
    void reveal(std::optional<int> number);
    // Builds the menu again from the callbacks, keeping it current for hosts.
    void refreshMenu();
    // Draws the icon and a group's menu again whatever changed: template
    // images follow the desktop's dark or light foreground.
    void redraw();

    // Puts the item into the tray on `bus`, which the owner shares among a
    // set of items (false, logged, without a session bus).
    bool install(std::shared_ptr<StatusItemBus> bus);
    // Takes it out of the tray; the owner drops it afterwards.
    void remove();
    bool isInstalled() const { return item_.isRegistered(); }
    // Whether hosts show it: a set waits hidden (Passive, which hosts leave
    // out) until the whole set is in the tray.
    void setShown(bool shown);

    // The point of the item's last click (Activate, or the pointer when a
    // host last opened its menu): what a panel opened for it hangs from.
    Anchor anchor() const { return anchor_; }

    // What a plain click does: a group's menu through showMenu, nothing for
    // a divider, onOpen for the rest. Used by the numbered hot keys.
    void openPrimary();

    // The tray item itself, for tests and for the bus name.
    StatusNotifierItem& item() { return item_; }
    const StatusNotifierItem& item() const { return item_; }

    // Opens the shortcut (a plain click on anything but a group or divider).
    std::function<void(const Shortcut&, Anchor)> onOpen;
    // The member rows of a group, shown above its context rows.
    std::function<std::vector<MenuRow>(const Shortcut&)> groupMenu;
    // The context-menu rows of the shortcut with the id.
    std::function<std::vector<ShortcutMenu::Row>(ID<Shortcut>)> menuRows;
    // Draws a menu the app must show itself, at the point.
    std::function<void(std::vector<MenuRow>, Anchor)> showMenu;
    // The wheel over the item.
    std::function<void(int delta, StatusNotifierItem::Orientation)> onScroll;

    // The rows of the item's DBusMenu now: for a group, its members, a
    // separator, then its context rows; otherwise the context rows.
    std::vector<MenuRow> menuItems() const;

private:
    void render();

    ID<Shortcut> shortcutID_;
    IconRenderer& icons_;
    const RemoteIconStore& remoteIcons_;
    StatusNotifierItem item_;
    ContextMenu menu_;
    std::optional<Shortcut> shortcut_;
    bool isPlaying_ = false;
    std::optional<int> number_;
    // The icons' generation of the last drawing; none before it.
    std::optional<int> renderedGeneration_;
    Anchor anchor_;
};

} // namespace vellquin
