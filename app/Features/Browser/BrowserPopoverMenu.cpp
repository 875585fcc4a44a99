// The panel's page menu rows and "Open in Your Browser".
#include "Features/Browser/BrowserPopoverController.hpp"
#include "Features/Browser/PageInBrowser.hpp"

#include "Features/Opening/Workspace.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

// Works on a copy of the library's shortcut, so laying the pending edits over it leaves the store
// untouched. An ID the library does not hold gives no rows.
std::vector<ShortcutMenu::Row> BrowserPopoverController::menuRows(ID<Shortcut> id) {
    const Library& library = store_.library();
    std::optional<Shortcut> shortcut = library.find(id);
    if (!shortcut) return {};
    const BrowsingDefaults current = defaults();
    // The rows show the pending edits, as the page does.
    std::optional<URLTarget> target = currentTarget(id);
    if (target) *shortcut->target.urlTarget() = *target;
    std::optional<ResolvedBrowsing> browsing;
    if (target) browsing = target->resolved(current);
    std::optional<ContentSize> size;
    // A size chosen but not yet written wins over the resolved one; with neither, the context
    // carries no current size.
    if (auto pending = pendingSizes_.find(id); pending != pendingSizes_.end()) {
        size = pending->second;
    } else if (browsing) {
        size = browsing->popoverSize;
    }

    // The rows can outlive this call, so every callback below checks the token before it touches
    // the controller.
    Lifetime::Token alive = life_.token();
    ShortcutMenu::Context context{.shortcut = *shortcut};
    context.browsing = browsing;
    context.sessions = store_.sessions();
    context.appBrowserID = current.browserBundleID;
    context.currentSize = size;
    context.isGroupMember = library.parent(id).has_value();
    if (apps) context.apps = apps();
    if (target) {
        // The target is copied in: the system browser opens what the rows were built from, even if
        // an edit is recorded meanwhile.
        context.onOpen = [this, alive, id, opened = *target](OpenMode mode) {
            if (!alive) return;
            if (mode == OpenMode::system) openInBrowser(id, opened);
            if (mode == OpenMode::window && onMoveToWindow) onMoveToWindow(id);
        };
    }
    context.onSize = [this, alive, id](ContentSize chosen) {
        if (!alive) return;
        // Kept even when the panel is closed or shows another shortcut; only the live resize below
        // needs this one showing.
        pendingSizes_.insert_or_assign(id, chosen);
        if (isShowing(id)) {
            // The size chosen is written, not what the screen leaves of it.
            sizeBeforeDrag_.reset();
            window_->set_default_size(static_cast<int>(chosen.width), static_cast<int>(chosen.height));
        }
    };
    context.onChange = [this, alive, id](const ShortcutChange& change) {
        if (alive) record(change, id);
    };
    context.onEdit = [this, alive, id] {
        if (alive && onEditShortcut) onEditShortcut(id);
    };
    return ShortcutMenu::rows(context);
}

void BrowserPopoverController::openInBrowser(ID<Shortcut> id, const URLTarget& target) {
    // A cached page passes on the address it is at now; without one only the target is given.
    PageRef page = cachedPage(id);
    PageInBrowser::open(page ? page->url() : std::nullopt, target, defaults(), workspace);
}

} // namespace vellquin
