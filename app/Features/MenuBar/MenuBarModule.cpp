#include "Features/MenuBar/MenuBarModule.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Icons/IconsModule.hpp"
#include "Features/MenuBar/MenuApps.hpp"
#include "Features/MenuBar/OpensIn.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Platform/X11Panels.hpp"
#include "Storage/LibraryStore.hpp"

#include <gdk/gdk.h>

#include <algorithm>

namespace vellquin {

namespace {

// The longest edge of the largest screen, in the pixels panels lay icons
// out in; 0 without a display.
int longestScreenEdge() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return 0;
    GListModel* monitors = gdk_display_get_monitors(display);
    int longest = 0;
    for (guint i = 0; i < g_list_model_get_n_items(monitors); ++i) {
        GObjectPtr<GdkMonitor> monitor(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, i)));
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor.get(), &area);
        longest = std::max({longest, area.width, area.height});
    }
    return longest;
}

} // namespace

MenuBarModule::MenuBarModule(Executor& executor, AppSettings& settings, LibraryStore& store, IconsModule& icons,
                             WorkspaceApps& apps, BookmarkAccess bookmarks)
    : executor_(executor),
      settings_(settings),
      store_(store),
      icons_(icons),
      workspaceApps_(apps),
      bookmarks_(std::move(bookmarks)),
      menuBar_(std::make_unique<MenuBarController>(store, watcher_, icons.renderer(), icons.remoteIcons(), executor)),
      menuContexts_(ShortcutMenuContextBuilder::make(store)),
      statusItem_(std::make_unique<StatusItemController>(watcher_, executor)),
      popupMenu_(executor) {}

MenuBarModule::~MenuBarModule() = default;

std::shared_ptr<MenuBarModule> MenuBarModule::make(Executor& executor, AppSettings& settings, LibraryStore& store,
                                                   IconsModule& icons, WorkspaceApps& apps, BookmarkAccess bookmarks) {
    std::shared_ptr<MenuBarModule> module(
        new MenuBarModule(executor, settings, store, icons, apps, std::move(bookmarks)));
    module->wire();
    return module;
}

void MenuBarModule::wire() {
    std::weak_ptr<MenuBarModule> weak = weak_from_this();
    // The status items and their context menus.
    menuBar_->onEdit = [weak](ID<Shortcut> id) {
        if (auto module = weak.lock()) module->askToEdit(id);
    };
    menuBar_->menuRows = [weak](ID<Shortcut> id) {
        auto module = weak.lock();
        return module ? module->menuContexts_->rows(id) : std::vector<ShortcutMenu::Row>{};
    };
    menuContexts_->defaults = [weak] {
        auto module = weak.lock();
        return module ? module->settings_.browsing() : BrowsingDefaults::standard();
    };
    menuContexts_->anchor = [weak](ID<Shortcut> id) -> MenuBarController::Anchor {
        auto module = weak.lock();
        return module ? module->menuBar_->anchor(id) : std::nullopt;
    };
    menuContexts_->editShortcut = [weak](ID<Shortcut> id) {
        if (auto module = weak.lock()) module->askToEdit(id);
    };
    // Clicks and the menus' openings go to the opener; the outcome is the
    // opener's to report.
    menuBar_->open = [weak](const Shortcut& shortcut, MenuBarController::Anchor anchor) {
        if (auto module = weak.lock(); module && module->open) module->open(shortcut, anchor);
    };
    menuContexts_->open = menuBar_->open;
    // With no panel or window browser, menu edits go to the library store.
    settings_.changed().connect([weak](AppSettings::Key key) {
        if (!AppSettings::feedsBrowsing(key)) return;
        if (auto module = weak.lock()) module->menuBar_->refreshMenus();
    });
    menuBar_->showMenu = [weak](std::vector<MenuRow> items, MenuBarController::Anchor) {
        if (auto module = weak.lock()) module->popupMenu_.show(std::move(items));
    };
    auto scrolled = [weak](int delta, StatusNotifierItem::Orientation orientation) {
        auto module = weak.lock();
        if (module && module->onScroll) {
            module->onScroll(delta, orientation == StatusNotifierItem::Orientation::horizontal);
        }
    };
    menuBar_->onScroll = scrolled;
    statusItem_->item().onScroll = scrolled;
}

void MenuBarModule::makeMenus() {
    if (appMenu_) return;
    std::weak_ptr<MenuBarModule> weak = weak_from_this();
    AppMenu::Callbacks callbacks;
    // The opener reports its own failures.
    callbacks.open = [weak](const Shortcut& shortcut) {
        if (auto module = weak.lock(); module && module->open) module->open(shortcut, std::nullopt);
    };
    callbacks.onSettings = [weak] {
        if (auto module = weak.lock(); module && module->showManager) module->showManager("settings");
    };
    callbacks.onQuit = [weak] {
        if (auto module = weak.lock(); module && module->quit) module->quit();
    };
    callbacks.onEdit = [weak](ID<Shortcut> id) {
        if (auto module = weak.lock()) module->askToEdit(id);
    };
    callbacks.onEditBar = [weak](ID<Bar> id) {
        if (auto module = weak.lock(); module && module->showManager) module->showManager("bar " + id.uuid.text());
    };
    // Read when a popup draws the row: the defaults and apps of that moment.
    callbacks.opensIn = [weak](const Shortcut& shortcut) -> std::optional<std::string> {
        auto module = weak.lock();
        if (!module) return std::nullopt;
        return OpensIn::description(shortcut, module->settings_.browsing(), module->menuContexts_->apps.get());
    };
    menuBar_->opensIn = callbacks.opensIn;
    callbacks.contextRows = [weak](ID<Bar> bar, ID<Shortcut> id) {
        auto module = weak.lock();
        return module ? module->menuContexts_->rows(id, bar) : std::vector<ShortcutMenu::Row>{};
    };
    RemoteIconStore& remote = icons_.remoteIcons();
    menuImages_ = std::make_shared<MenuImages>(icons_.renderer(), [remote = &remote] { return remote->generation(); });
    appMenu_ = AppMenu::make(store_, menuImages_->picture(), std::move(callbacks));
    // Group menus share the pictures too: one per identity, not one per row.
    menuBar_->picture = [images = menuImages_](const Shortcut& member) { return images->shortcut(member); };
    ShortcutMenu::Apps apps = MenuApps::make(menuImages_, bookmarks_, workspaceApps_);
    apps.symbol = [weak](std::string_view name) {
        auto module = weak.lock();
        return module ? MenuImages::symbol(module->icons_.renderer(), name) : MenuImage{};
    };
    menuContexts_->apps = std::make_shared<const ShortcutMenu::Apps>(std::move(apps));

    statusItem_->menuProvider = [weak] {
        auto module = weak.lock();
        return module ? module->appMenu() : std::vector<MenuRow>{};
    };
    // Tray hosts draw the menu they hold, so it is built again after every
    // change that shows in it, not only when a host is about to show it.
    for (sigc::signal<void()>* changed :
         {&store_.barsChanged(), &store_.activeBarIDChanged(), &store_.libraryChanged()}) {
        changed->connect([weak] {
            if (auto module = weak.lock()) module->scheduleAppMenuRefresh();
        });
    }
    // The bars' rows were made with the pictures of their time.
    for (sigc::signal<void()>* changed : {&icons_.renderer().appearanceChanged(), &remote.generationChanged()}) {
        changed->connect([weak] {
            auto module = weak.lock();
            if (!module) return;
            module->appMenu_->picturesChanged();
            module->scheduleAppMenuRefresh();
        });
    }
}

void MenuBarModule::install() {
    watcher_.start();
    statusItem_->install();
}

void MenuBarModule::startItems() {
    // The own icon goes to the watcher as soon as that is found, and the
    // items are made after it.
    // Again as a tray host comes: its panel may have come with it.
    auto measure = [this] {
        if (const int edge = longestScreenEdge(); edge > 0) {
            menuBar_->setRoom(MenuBarController::roomFor(edge, X11Panels::current()));
        }
    };
    measure();
    watcher_.signalHostRegistered().connect(measure);
    if (watcher_.state() != StatusNotifierWatcherClient::State::unknown) {
        menuBar_->start();
        return;
    }
    auto startOnce = [this] {
        for (sigc::connection& waiting : itemsWaiting_) waiting.disconnect();
        itemsWaiting_.clear();
        menuBar_->start();
    };
    itemsWaiting_ = {watcher_.signalWatcherAppeared().connect(startOnce), watcher_.signalNoWatcher().connect(startOnce)};
}

void MenuBarModule::popUpAppMenu() {
    if (appMenu_) popupMenu_.show(ShortcutMenu::filled(appMenu_->build()));
}

void MenuBarModule::popUpActiveBar() {
    if (appMenu_) popupMenu_.show(appMenu_->buildActiveBar());
}

void MenuBarModule::scheduleAppMenuRefresh() {
    // A burst of edits rebuilds the menu once.
    if (appMenuRefreshPending_) return;
    appMenuRefreshPending_ = true;
    std::weak_ptr<MenuBarModule> weak = weak_from_this();
    executor_.post([weak] {
        auto module = weak.lock();
        if (!module) return;
        module->appMenuRefreshPending_ = false;
        if (module->statusItem_->isInstalled()) module->statusItem_->refreshMenu();
    });
}

std::vector<MenuRow> MenuBarModule::appMenu() {
    return appMenu_ ? appMenu_->build() : std::vector<MenuRow>{};
}

void MenuBarModule::askToEdit(ID<Shortcut> id) {
    if (editShortcut) editShortcut(id, EditorOpening::plain);
}

} // namespace vellquin
