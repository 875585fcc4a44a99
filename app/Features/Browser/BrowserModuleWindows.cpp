// The window browser beside the panel: the module connects the two, which
// never call each other.
#include "Features/Browser/BrowserModule.hpp"

#include "Storage/LibraryStore.hpp"

namespace vellquin {

// Wiring happens once: a later call returns the same window browser and leaves its store argument
// unread. makePanel() comes first because the closures below are set on both sides, and store_ is
// what moveToWindow() and moveToPanel() test before they look a shortcut up.
BrowserWindowController& BrowserModule::makeWindows(LibraryStore& store) {
    if (windows_) return *windows_;
    store_ = &store;
    BrowserPopoverController& panel = makePanel(store);
    windows_ = std::make_unique<BrowserWindowController>(store, blocker(), safariVersion_, executor_);
    BrowserWindowController& windows = *windows_;
    // The closures are kept by the panel and the windows, which the module owns. A strong pointer
    // in them would make the module own itself and never be destroyed.
    std::weak_ptr<BrowserModule> weak = weak_from_this();
    // Both live as long as the module; every closure checks it is there.
    auto withPanel = [weak](auto action) {
        if (auto module = weak.lock(); module && module->panel_) action(*module->panel_);
    };
    // The counterpart of withPanel for calls from the panel to the windows. Both skip the action
    // when the module or the part is gone, so they suit calls that return nothing; closures with a
    // result lock for themselves and name a fallback.
    auto withWindows = [weak](auto action) {
        if (auto module = weak.lock(); module && module->windows_) action(*module->windows_);
    };

    // Without a module or a panel the answer is null, so the receiver has to cope with getting no
    // page.
    windows.pageProvider = [weak](const Shortcut& shortcut, const URLTarget& target) {
        auto module = weak.lock();
        return module && module->panel_ ? module->panel_->takePage(shortcut, target, true) : nullptr;
    };
    // The panel learns the new pinned set before onWindowsChanged runs, so a listener that asks
    // the panel something finds it up to date.
    windows.onPinnedChanged = [weak](const std::unordered_set<ID<Shortcut>>& ids) {
        auto module = weak.lock();
        if (!module) return;
        if (module->panel_) module->panel_->setPinned(ids);
        if (module->onWindowsChanged) module->onWindowsChanged();
    };
    windows.onShortcutChange = [withPanel](ID<Shortcut> id, const ShortcutChange& change) {
        withPanel([&](BrowserPopoverController& panel) { panel.record(change, id); });
    };
    windows.onClosedPrivatePage = [withPanel](ID<Shortcut> id) {
        withPanel([&](BrowserPopoverController& panel) { panel.dropPage(id); });
    };
    windows.onMoveToPanel = [weak](ID<Shortcut> id) {
        if (auto module = weak.lock()) module->moveToPanel(id);
    };
    windows.onEditShortcut = [withPanel](ID<Shortcut> id) {
        withPanel([&](BrowserPopoverController& panel) {
            if (panel.onEditShortcut) panel.onEditShortcut(id);
        });
    };
    // The panel's pending edits count in a window's menu.
    windows.currentTarget = [weak](ID<Shortcut> id) {
        auto module = weak.lock();
        return module && module->panel_ ? module->panel_->currentTarget(id) : std::nullopt;
    };
    // The standard defaults, like the light appearance below, are only the fallback for when there
    // is no panel to ask.
    windows.defaults = [weak] {
        auto module = weak.lock();
        return module && module->panel_ ? module->panel_->defaults() : BrowsingDefaults::standard();
    };
    windows.systemAppearance = [weak] {
        auto module = weak.lock();
        return module && module->panel_ ? module->panel_->appearance() : PlainAppearance::light;
    };
    windows.apps = [weak]() -> std::shared_ptr<const ShortcutMenu::Apps> {
        auto module = weak.lock();
        return module && module->panel_ && module->panel_->apps ? module->panel_->apps() : nullptr;
    };
    windows.workspace = panel.workspace;

    panel.releaseFromWindow = [withWindows](ID<Shortcut> id) {
        withWindows([&](BrowserWindowController& windows) { windows.releasePage(id); });
    };
    // Answers false when the module or the windows are gone, as nothing is then left to flush.
    panel.otherPendingWrites = [weak] {
        auto module = weak.lock();
        return module && module->windows_ && module->windows_->hasPendingWrites();
    };
    panel.flushOtherPendingWrites = [withWindows] {
        withWindows([](BrowserWindowController& windows) { windows.persistPending(); });
    };
    panel.onMoveToWindow = [weak](ID<Shortcut> id) {
        if (auto module = weak.lock()) module->moveToWindow(id);
    };
    panel.onShortcutGone = [withWindows](ID<Shortcut> id) {
        withWindows([&](BrowserWindowController& windows) { windows.close(id); });
    };
    panel.onWindowedPageChanged = [withWindows](const Shortcut& shortcut, const URLTarget& target,
                                                const BrowserPopoverController::PageRef& page) {
        withWindows([&](BrowserWindowController& windows) { windows.refresh(shortcut, target, page); });
    };
    return windows;
}

// Does nothing until makeWindows() has run, or when the shortcut has left the library or has no
// web target.
void BrowserModule::moveToWindow(ID<Shortcut> id) {
    if (!store_ || !panel_ || !windows_) return;
    std::optional<Shortcut> shortcut = store_->library().find(id);
    if (!shortcut || !shortcut->target.urlTarget()) return;
    // With the panel's pending edits (the open mode just chosen among them).
    const URLTarget target = panel_->currentTarget(id).value_or(*shortcut->target.urlTarget());
    windows_->show(*shortcut, target, panel_->currentSize(id));
}

// Takes the page from its window to the panel. The order matters: the size is read while the
// window still has the page, the page is released, and only then does the panel show it, so the
// two never hold it together.
void BrowserModule::moveToPanel(ID<Shortcut> id) {
    if (!store_ || !panel_ || !windows_) return;
    std::optional<Shortcut> shortcut = store_->library().find(id);
    if (!shortcut || !shortcut->target.urlTarget()) return;
    // panelAnchor may be unset; that counts the same as a shortcut without a tray item.
    std::optional<X11Placement::Point> anchor = panelAnchor ? panelAnchor(id) : std::nullopt;
    if (!anchor) {
        // No tray item to hang the panel under: the window closes as its
        // close button does (a private page ends with it).
        windows_->close(id);
        return;
    }
    const std::optional<ContentSize> size = windows_->currentSize(id);
    windows_->releasePage(id);
    panel_->show(*shortcut, *anchor, size);
}

void BrowserModule::dropPages(ID<Session> sessionID) {
    // The windows first, so their pages are no longer pinned.
    if (windows_) windows_->closeWindows(sessionID);
    if (panel_) panel_->dropPages(sessionID);
}

} // namespace vellquin
