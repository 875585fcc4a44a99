// A browser window's page menu: the shortcut's context rows, as the
// window sees them.
#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Features/Browser/BrowserWindowParts.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

std::vector<ShortcutMenu::Row> BrowserWindowController::menuRows(ID<Shortcut> id) {
    const Library& library = store_.library();
    std::optional<Shortcut> shortcut = library.find(id);
    const URLTarget* stored = shortcut ? shortcut->target.urlTarget() : nullptr;
    if (!stored) return {};
    // The panel's pending edits of the shortcut count, so a choice made
    // here shows here until it is written.
    std::optional<URLTarget> pendingTarget = currentTarget ? currentTarget(id) : std::nullopt;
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

    std::weak_ptr<BrowserWindowController*> weak = self_;
    context.onOpen = [weak, id, address = target](OpenMode mode) {
        auto self = weak.lock();
        if (!self) return;
        BrowserWindowController& controller = **self;
        if (mode == OpenMode::popover) {
            if (controller.onMoveToPanel) controller.onMoveToPanel(id);
            return;
        }
        if (mode == OpenMode::system) controller.openInBrowser(id, address);
    };
    context.onSize = [weak, id](ContentSize size) {
        auto self = weak.lock();
        if (!self) return;
        BrowserWindowController& controller = **self;
        auto found = controller.entries_.find(id);
        if (found == controller.entries_.end() || found->second->closing) return;
        controller.pending_[id] = size;
        found->second->lastAppliedSize = size;
        found->second->parts.setContentSize(size);
    };
    context.onChange = [weak, id](const ShortcutChange& change) {
        auto self = weak.lock();
        if (!self) return;
        BrowserWindowController& controller = **self;
        if (controller.onShortcutChange) controller.onShortcutChange(id, change);
        auto found = controller.entries_.find(id);
        if (change.kind() != ShortcutChange::Kind::staysOnTop || found == controller.entries_.end()) return;
        if (const bool* on = change.value<bool>()) controller.setStaysOnTop(*found->second, *on);
    };
    if (onEditShortcut) {
        context.onEdit = [weak, id] {
            auto self = weak.lock();
            if (self && (*self)->onEditShortcut) (*self)->onEditShortcut(id);
        };
    }
    return ShortcutMenu::rows(context);
}

void BrowserWindowController::openInBrowser(ID<Shortcut> id, const URLTarget& target) {
    // The address the window's page shows now, else the shortcut's own;
    // only a web address leaves the app.
    BrowserPageViewController* view = content(id);
    std::optional<URL> address = view && view->page() ? view->page()->url() : std::nullopt;
    if (!address) address = target.url;
    if (!URLTarget::supportsPopover(*address)) {
        Log::browser().notice("not opening a page outside the web in a browser");
        return;
    }
    std::shared_ptr<WorkspaceOpening> opening = workspace ? workspace : Workspace::shared();
    // The browser the shortcut chose, when it is installed.
    if (const std::optional<std::string> browser = target.resolved(defaults()).browserBundleID) {
        if (std::optional<std::string> app = opening->urlForApplication(*browser)) {
            opening->open({*address}, *app, {.activates = true}, [](const std::optional<std::string>& error) {
                if (error) Log::browser().error("open in the browser: " + *error);
            });
            return;
        }
    }
    opening->open(*address);
}

} // namespace vellquin
