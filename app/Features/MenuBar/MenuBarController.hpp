#pragma once
// The showing bar in the tray: one ShortcutStatusItem per top-level
// shortcut whose isInMenuBar is true, in the bar's order. Groups and
// dividers get items too; members of groups never do.
//
// Reconciling: when the list of ids changes (a shortcut added, removed,
// hidden from or shown in the tray, a reorder, another bar), a new set of
// items is made and registered last to first, one at a time (the watcher
// client sends each after the watcher's answer to the last, and drops what
// an older set still had waiting, so two sets never interleave). Each set
// shares one bus connection of its own (StatusItemBus, opened without
// waiting), so hosts see the new items as new. A new set waits hidden
// (Passive) until the watcher has answered every one of its items, then
// shows at once, and only then does the set that showed before leave: its
// bus closes as its last item lets it go, so hosts drop its items together.
// Shown one item at a time, the bar's last icons stood where its first
// belong until the chain was through; taken out first, the tray held the
// app's own icon alone for seconds after a large change. A set still
// waiting when the list changes again is dropped unshown.
// Only the first `room` shortcuts get items: a panel shows no more, and a
// bar of thousands would otherwise put thousands of items on the bus. A
// host that puts each new item before those it shows ends with the bar's first
// shortcut leftmost (hosts that sort items themselves do as they do). Any
// other change updates the items in place, and an item draws again only
// when its shortcut, its playing state, its number or the web-site icons
// changed.
//
// Observing: the library and the web-site icons' generation reconcile on a
// later turn of the main loop (several changes in one turn reconcile once);
// the accounts build the menus again, the renderer's appearance draws every
// item again. Nothing stops the observation once started.
//
// Anchors: a tray item has no view to hang a panel from; its anchor is the
// point of its last click (none when unknown), and a shortcut inside a
// group is anchored on its top-level group's item. Main thread only.

#include "Core/ShortcutMenu.hpp"
#include "Features/MenuBar/GroupMenuBuilder.hpp"
#include "Features/MenuBar/ShortcutStatusItem.hpp"
#include "Library/Shortcut.hpp"
#include "Platform/StatusNotifierItem.hpp"
#include "Platform/X11Panels.hpp"
#include "Platform/MenuModel.hpp"
#include "Support/Executor.hpp"

#include <sigc++/trackable.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vellquin {

class IconRenderer;
class LibraryStore;
class RemoteIconStore;
class StatusNotifierWatcherClient;

class MenuBarController : public sigc::trackable {
public:
    using Anchor = ShortcutStatusItem::Anchor;
    // The size of the pictures in group menus.
    static constexpr double menuPointSize = 16;

    MenuBarController(LibraryStore& store, StatusNotifierWatcherClient& watcher, IconRenderer& icons,
                      RemoteIconStore& remoteIcons, Executor& executor);
    // The items leave the tray with it.
    ~MenuBarController();
    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

    // Arms the observation and makes the items; only the first call acts.
    void start();
    bool isStarted() const { return started_; }
    // Makes the items match the showing bar now.
    void reconcile();
    // Builds every item's menu again: for changes the items cannot see
    // (the browsing preferences, a browser window opening or closing).
    void refreshMenus();

    // The point a panel opened for the shortcut hangs from: its own item's,
    // else its top-level group's; none otherwise.
    Anchor anchor(ID<Shortcut> id) const;
    // Opens the shortcut's item as a plain click does (the numbered keys).
    void openFromKeyboard(ID<Shortcut> id);
    // Shows the number badges of a tier (1: the first nine numbered
    // shortcuts 1 to 9; 2: the next nine 1 to 9) or removes them (none, or
    // any other tier).
    void reveal(std::optional<int> tier);

    // The most items a panel has room for beside the app's own icon, which
    // some hosts put last: along the longest panel X11 tells of, in squares
    // as thick as the panel plus the hosts' padding (xfce4-panel draws a
    // 28-pixel panel's icons 32 apart); with no panel known, the longest
    // screen edge in the smallest icons hosts draw, never fewer than the two
    // tiers of numbers.
    static constexpr int smallestIconSpan = 16;
    static constexpr int hostPadding = 4;
    static constexpr std::size_t leastRoom = 18;
    static std::size_t roomFor(int longestEdge, const std::vector<X11Panels::Panel>& panels = {});
    // How many items the tray gets at most (the module sets it from the
    // screens and panels); read at each reconcile.
    std::size_t room = roomFor(1920);
    // A new room: the tray follows on a later turn once started.
    void setRoom(std::size_t items);

    // The top-level shortcuts shown in the tray, in bar order; those past
    // the room get no item.
    std::vector<Shortcut> menuBarShortcuts() const;
    // Those that take a number: every one but dividers.
    std::vector<Shortcut> numberedShortcuts() const;
    // The ids the current items were made for, in bar order.
    const std::vector<ID<Shortcut>>& order() const { return order_; }
    // The item of a shortcut; nullptr when it has none.
    ShortcutStatusItem* item(ID<Shortcut> id) const;

    // Opens a shortcut at an anchor (the opener). Unset: nothing opens.
    std::function<void(const Shortcut&, Anchor)> open;
    // Opens the shortcut editor on a shortcut.
    std::function<void(ID<Shortcut>)> onEdit;
    // A member's picture in a group's menu; unset: drawn by the renderer
    // for each row.
    std::function<MenuImage(const Shortcut&)> picture;
    // Where a member opens, for its row's tool tip in a group's menu the
    // app draws itself; unset: none.
    GroupMenuBuilder::Describe opensIn;
    // The context-menu rows of a shortcut of the showing bar.
    std::function<std::vector<ShortcutMenu::Row>(ID<Shortcut>)> menuRows;
    // The shortcuts whose pages keep playing; unset: none.
    std::function<std::unordered_set<ID<Shortcut>>()> playing;
    // What `playing` gives changed: the items follow on a later turn.
    void playingChanged() { scheduleReconcile(); }
    // The wheel over any item (bar switching).
    std::function<void(int delta, StatusNotifierItem::Orientation)> onScroll;
    // Draws a menu the tray cannot show (a group opened from the keyboard).
    std::function<void(std::vector<MenuRow>, Anchor)> showMenu;

private:
    std::unique_ptr<ShortcutStatusItem> make(ID<Shortcut> id);
    std::vector<MenuRow> groupMenu(const Shortcut& group) const;
    void openShortcut(const Shortcut& shortcut, Anchor anchor) const;
    void scheduleReconcile();
    // Shows the set once every item of it is registered.
    void showWhenWhole();
    // Runs on a later turn while the controller lives.
    void later(std::function<void()> task);

    LibraryStore& store_;
    StatusNotifierWatcherClient& watcher_;
    IconRenderer& icons_;
    RemoteIconStore& remoteIcons_;
    Executor& executor_;
    // Where a panel hangs from for the shortcut: its item's last click, in
    // the newest set or else in the set still showing while that waits.
    Anchor clicked(ID<Shortcut> id) const;

    using Items = std::unordered_map<ID<Shortcut>, std::unique_ptr<ShortcutStatusItem>>;
    Items items_;
    // The set that showed before, kept in the tray until items_ shows.
    Items leaving_;
    std::vector<ID<Shortcut>> order_;
    // Shortcuts left out for want of room at the last change, logged once each time it changes.
    std::size_t leftOut_ = 0;
    bool started_ = false;
    bool reconcilePending_ = false;
    // The set waits hidden for its registrations.
    bool hidden_ = false;
    // Lets tasks posted to the executor outlive the controller harmlessly.
    Lifetime alive_;
};

} // namespace vellquin
