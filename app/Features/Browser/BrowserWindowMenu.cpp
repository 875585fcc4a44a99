// A browser window's page menu: the shortcut's context rows, as the
// window sees them.
#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Features/Browser/BrowserWindowParts.hpp"
#include "Features/Browser/PageInBrowser.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

// Collects a fresh context on each call and lets ShortcutMenu turn it into rows. The callbacks can
// run long after this returns, so they capture the id, not the entry, and look the window up
// again. A shortcut that is gone or has no web target gets no rows.
std::vector<ShortcutMenu::Row> BrowserWindowController::menuRows(ID<Shortcut> id) {
    const Library& library = store_.library();
    std::optional<Shortcut> shortcut = library.find(id);
    const URLTarget* stored = shortcut ? shortcut->target.urlTarget() : nullptr;
    if (!stored) return {};
    // The panel's pending edits of the shortcut count, so a choice made
    // here shows here until it is written.
    std::optional<URLTarget> pendingTarget = currentTarget ? currentTarget(id) : std::nullopt;
    // The pending target replaces the stored one as a whole; the two are not merged field by
    // field.
    const URLTarget target = pendingTarget.value_or(*stored);
    const BrowsingDefaults browsingDefaults = defaults();

    ShortcutMenu::Context context{.shortcut = *shortcut};
    context.browsing = target.resolved(browsingDefaults);
    context.sessions = store_.sessions();
    context.appBrowserID = browsingDefaults.browserBundleID;
    context.currentSize = currentSize(id);
    context.isWindow = true;
    context.isGroupMember = library.parent(id).has_value();
    context.apps = apps ? apps() : nullptr;

    Lifetime::Token alive = life_.token();
    // The target is copied into the callback, so opening in the browser uses the one the menu was
    // built with. Modes other than the two handled here do nothing.
    context.onOpen = [this, alive, id, address = target](OpenMode mode) {
        if (!alive) return;
        BrowserWindowController& controller = *this;
        if (mode == OpenMode::popover) {
            if (controller.onMoveToPanel) controller.onMoveToPanel(id);
            return;
        }
        if (mode == OpenMode::system) controller.openInBrowser(id, address);
    };
    // Choosing 800 x 600 puts that size in `pending_`, in `lastAppliedSize` and on the window, but
    // not in the library: it waits there for the next write of pending sizes.
    context.onSize = [this, alive, id](ContentSize size) {
        if (!alive) return;
        BrowserWindowController& controller = *this;
        auto found = controller.entries_.find(id);
        // A closing entry stays in the map until the next turn, so finding it is not enough.
        if (found == controller.entries_.end() || found->second->closing) return;
        controller.pending_[id] = size;
        found->second->lastAppliedSize = size;
        found->second->parts.setContentSize(size);
    };
    context.onChange = [this, alive, id](const ShortcutChange& change) {
        if (!alive) return;
        BrowserWindowController& controller = *this;
        if (controller.onShortcutChange) controller.onShortcutChange(id, change);
        // Looked up after the callback, since an iterator taken before it would dangle if the
        // callback led to the entry being removed.
        auto found = controller.entries_.find(id);
        if (change.kind() != ShortcutChange::Kind::staysOnTop || found == controller.entries_.end()) return;
        // Staying on top belongs to the window as well as the page, so it is applied here too.
        if (const bool* on = change.value<bool>()) controller.setStaysOnTop(*found->second, *on);
    };
    if (onEditShortcut) {
        context.onEdit = [this, alive, id] {
            if (alive && onEditShortcut) onEditShortcut(id);
        };
    }
    return ShortcutMenu::rows(context);
}

// Passes on the address the page shows now, if the window has a page, along with the shortcut's
// target.
void BrowserWindowController::openInBrowser(ID<Shortcut> id, const URLTarget& target) {
    BrowserPageViewController* view = content(id);
    PageInBrowser::open(view && view->page() ? view->page()->url() : std::nullopt, target, defaults(), workspace);
}

} // namespace vellquin
