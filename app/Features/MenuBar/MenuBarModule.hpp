#pragma once
// The menu-bar feature: the tray's watcher client, the shortcuts' tray
// items (MenuBarController) with their context menus
// (ShortcutMenuContextBuilder), the app's own icon (StatusItemController)
// and its menu (AppMenu), the app's own popup menus, and the installed apps
// the rows name (ShortcutMenu::Apps, over the desktop's apps and the menu
// images). Tray hosts draw the menu they hold, so the own icon's menu is
// built again after every change that shows in it.
//
// Ports in (assigned once by the root, holding their owner weakly): open,
// showManager, editShortcut, quit and onScroll. Out: noWatcher(), watcherAppeared(),
// ownIconAnchor(), anchor(), the shortcuts the number keys reach, the
// popups, reveal(); the browser's side through setPlaying() and
// connectPages(). Main thread only.

#include "Core/EditorOpening.hpp"
#include "Features/MenuBar/AppMenu.hpp"
#include "Features/MenuBar/MenuBarController.hpp"
#include "Features/MenuBar/MenuImages.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Features/MenuBar/ShortcutMenuContextBuilder.hpp"
#include "Features/MenuBar/StatusItemController.hpp"
#include "Features/Opening/BookmarkAccess.hpp"
#include "Features/Opening/WorkspaceApps.hpp"
#include "UI/PopupMenu.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Platform/MenuModel.hpp"
#include "Support/Executor.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vellquin {

class AppSettings;
class IconsModule;
class LibraryStore;

class MenuBarModule : public std::enable_shared_from_this<MenuBarModule> {
public:
    using Anchor = MenuBarController::Anchor;

    // Made and wired; the stores, the icons, `apps` must outlive it.
    static std::shared_ptr<MenuBarModule> make(Executor& executor, AppSettings& settings, LibraryStore& store,
                                               IconsModule& icons, WorkspaceApps& apps, BookmarkAccess bookmarks);
    ~MenuBarModule();
    MenuBarModule(const MenuBarModule&) = delete;
    MenuBarModule& operator=(const MenuBarModule&) = delete;

    // Opens a shortcut, at its tray item's anchor when it has one.
    std::function<void(const Shortcut&, Anchor)> open;
    // The Manager window, on a selection.
    std::function<void(std::string_view selection)> showManager;
    // The Manager's editor, on a shortcut of the showing bar.
    std::function<void(ID<Shortcut>, const EditorOpening&)> editShortcut;
    // Asks the application to quit.
    std::function<void()> quit;
    // The wheel over a tray item or the own icon.
    std::function<void(int delta, bool horizontal)> onScroll;

    // The own icon's menu and its upkeep, then the images the rows use.
    void makeMenus();
    // Looks for the tray's watcher and shows the app's own icon.
    void install();
    // Shows the showing bar's shortcuts, once the watcher is found (or
    // known absent), after the own icon.
    void startItems();

    // No tray watcher on the bus: the app must not stay invisible.
    sigc::signal<void()>& noWatcher() { return watcher_.signalNoWatcher(); }
    // The own icon is in the tray: its item on the bus (its connection
    // opened) with a watcher that reports a host.
    bool ownIconIsThere() const {
        return statusItem_->item().connection() != nullptr &&
               watcher_.state() == StatusNotifierWatcherClient::State::present && watcher_.isHostRegistered();
    }
    // A tray host came up.
    sigc::signal<void()>& hostRegistered() { return watcher_.signalHostRegistered(); }
    // A tray watcher appeared.
    sigc::signal<void()>& watcherAppeared() { return watcher_.signalWatcherAppeared(); }
    // Where the own icon's menu was last opened.
    std::optional<X11Placement::Point> ownIconAnchor() const { return statusItem_->anchor(); }
    // The showing bar's shortcuts the number keys reach, in order.
    std::vector<Shortcut> numberedShortcuts() const { return menuBar_->numberedShortcuts(); }
    void openFromKeyboard(ID<Shortcut> id) { menuBar_->openFromKeyboard(id); }
    // Shows the tray items of the modifier tier held (none: the usual ones).
    void reveal(std::optional<int> tier) { menuBar_->reveal(tier); }
    // The own icon's menu, and the showing bar's, as popups (a key asks
    // for them: tray hosts show an item's menu only on a click).
    void popUpAppMenu();
    void popUpActiveBar();

    // Where a shortcut's tray item hangs a panel (none: no item shows it).
    Anchor anchor(ID<Shortcut> id) const { return menuBar_->anchor(id); }
    // The menus depend on something outside the library (the windows).
    void refreshMenus() { menuBar_->refreshMenus(); }
    // The shortcuts whose pages keep playing, and news that they changed.
    void setPlaying(std::function<std::unordered_set<ID<Shortcut>>()> playing) {
        menuBar_->playing = std::move(playing);
    }
    void playingChanged() { menuBar_->playingChanged(); }
    // What the context rows ask of the browser (see ShortcutMenuContextBuilder).
    struct PageHooks {
        std::function<void(const ShortcutChange&, ID<Shortcut>)> record;
        std::function<void()> persistPending;
        std::function<bool(ID<Shortcut>)> isWindow;
        std::function<void(ID<Shortcut>)> moveToPanel;
        std::function<void(ID<Shortcut>)> moveToWindow;
    };
    void connectPages(PageHooks hooks) {
        menuContexts_->record = std::move(hooks.record);
        menuContexts_->persistPending = std::move(hooks.persistPending);
        menuContexts_->isWindow = std::move(hooks.isWindow);
        menuContexts_->moveToPanel = std::move(hooks.moveToPanel);
        menuContexts_->moveToWindow = std::move(hooks.moveToWindow);
    }

    MenuBarController& menuBar() { return *menuBar_; }
    StatusItemController& statusItem() { return *statusItem_; }
    ShortcutMenuContextBuilder& menuContexts() { return *menuContexts_; }
    // None before makeMenus().
    std::shared_ptr<const ShortcutMenu::Apps> apps() const { return menuContexts_->apps; }

private:
    // Opens the Manager with the shortcut in its editor.
    void askToEdit(ID<Shortcut> id);
    MenuBarModule(Executor& executor, AppSettings& settings, LibraryStore& store, IconsModule& icons,
                  WorkspaceApps& apps, BookmarkAccess bookmarks);
    void wire();
    std::vector<MenuRow> appMenu();
    void scheduleAppMenuRefresh();

    Executor& executor_;
    AppSettings& settings_;
    LibraryStore& store_;
    IconsModule& icons_;
    WorkspaceApps& workspaceApps_;
    BookmarkAccess bookmarks_;
    StatusNotifierWatcherClient watcher_;
    std::unique_ptr<MenuBarController> menuBar_;
    std::shared_ptr<ShortcutMenuContextBuilder> menuContexts_;
    std::unique_ptr<StatusItemController> statusItem_;
    // Menus a hot key asks for.
    PopupMenu popupMenu_;
    // Made in makeMenus().
    std::shared_ptr<MenuImages> menuImages_;
    std::shared_ptr<AppMenu> appMenu_;
    bool appMenuRefreshPending_ = false;
    // Until the watcher is found or known absent: starting the items.
    std::vector<sigc::connection> itemsWaiting_;
};

} // namespace vellquin
