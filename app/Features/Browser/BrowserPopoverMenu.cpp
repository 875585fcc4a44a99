// The panel's page menu rows and "Open in Your Browser".
#include "Features/Browser/BrowserPopoverController.hpp"
#include "Features/Browser/PageInBrowser.hpp"

#include "Features/Opening/Workspace.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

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
    if (auto pending = pendingSizes_.find(id); pending != pendingSizes_.end()) {
        size = pending->second;
    } else if (browsing) {
        size = browsing->popoverSize;
    }

    std::weak_ptr<BrowserPopoverController*> weak = token();
    ShortcutMenu::Context context{.shortcut = *shortcut};
    context.browsing = browsing;
    context.sessions = store_.sessions();
    context.appBrowserID = current.browserBundleID;
    context.currentSize = size;
    context.isGroupMember = library.parent(id).has_value();
    if (apps) context.apps = apps();
    if (target) {
        context.onOpen = [weak, id, opened = *target](OpenMode mode) {
            auto life = weak.lock();
            if (!life) return;
            if (mode == OpenMode::system) (*life)->openInBrowser(id, opened);
            if (mode == OpenMode::window && (*life)->onMoveToWindow) (*life)->onMoveToWindow(id);
        };
    }
    context.onSize = [weak, id](ContentSize chosen) {
        auto life = weak.lock();
        if (!life) return;
        (*life)->pendingSizes_.insert_or_assign(id, chosen);
        if ((*life)->isShowing(id)) {
            (*life)->window_.set_default_size(static_cast<int>(chosen.width), static_cast<int>(chosen.height));
        }
    };
    context.onChange = [weak, id](const ShortcutChange& change) {
        if (auto life = weak.lock()) (*life)->record(change, id);
    };
    context.onEdit = [weak, id] {
        if (auto life = weak.lock(); life && (*life)->onEditShortcut) (*life)->onEditShortcut(id);
    };
    return ShortcutMenu::rows(context);
}

void BrowserPopoverController::openInBrowser(ID<Shortcut> id, const URLTarget& target) {
    PageRef page = cachedPage(id);
    PageInBrowser::open(page ? page->url() : std::nullopt, target, defaults(), workspace);
}

} // namespace vellquin
