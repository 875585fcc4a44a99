/*
 * Builds a context in two steps: base() fills the fields that depend on the shortcut and its
 * parent, then one of the context() overloads adds callbacks for the showing bar or for another
 * bar. The callbacks carry ids and a few flags instead of the shortcut itself, and the opening
 * helpers read the library again when they run. A new open mode has to be recorded before onOpen
 * is called, since openMode() and openOnBar() open whatever the store then holds.
 */
#include "Features/MenuBar/ShortcutMenuContextBuilder.hpp"

#include "Library/URLTarget.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

std::shared_ptr<ShortcutMenuContextBuilder> ShortcutMenuContextBuilder::make(LibraryStore& store) {
    // The constructor is private, so std::make_shared could not reach it. A shared owner is
    // required, because weak_from_this() yields an empty pointer without one and every callback
    // would then do nothing.
    return std::shared_ptr<ShortcutMenuContextBuilder>(new ShortcutMenuContextBuilder(store));
}

ShortcutMenu::Context ShortcutMenuContextBuilder::base(const Shortcut& shortcut, const std::optional<Shortcut>& parent) {
    // Asked for once, so the resolved page options and appBrowserID below come from the same
    // defaults.
    const BrowsingDefaults appDefaults = defaults ? defaults() : BrowsingDefaults::standard();
    // Only a page the panel can show has browsing options.
    std::optional<ResolvedBrowsing> browsing;
    // When the target is not such a page, browsing stays empty, and both context() overloads then
    // leave onOpen unset.
    if (const URLTarget* page = shortcut.target.urlTarget(); page && page->supportsPopover()) {
        browsing = page->resolved(appDefaults);
    }
    std::optional<ContentSize> currentSize;
    // A page that resolves to window mode reports windowSize; every other mode, system included,
    // reports popoverSize. The onSize callback in context() splits the modes the same way, so the
    // size shown is the one a choice replaces.
    if (browsing) currentSize = browsing->openMode == OpenMode::window ? browsing->windowSize : browsing->popoverSize;
    return ShortcutMenu::Context{
        .shortcut = shortcut,
        .browsing = browsing,
        .sessions = store_.sessions(),
        .appBrowserID = appDefaults.browserBundleID,
        .currentSize = currentSize,
        .onOpen = nullptr,
        .onOpenFile = nullptr,
        .onSize = nullptr,
        .onChange = nullptr,
        .onEdit = nullptr,
        .isWindow = false,
        .isGroupMember = parent.has_value(),
        .apps = apps,
    };
}

std::optional<ShortcutMenu::Context> ShortcutMenuContextBuilder::context(ID<Shortcut> id) {
    const Library& library = store_.library();
    std::optional<Shortcut> shortcut = library.find(id);
    if (!shortcut) return std::nullopt;
    ShortcutMenu::Context context = base(*shortcut, library.parent(id));
    // The function is tested before the call, as calling an empty std::function throws.
    context.isWindow = isWindow && isWindow(id);

    std::weak_ptr<ShortcutMenuContextBuilder> weak = weak_from_this();
    if (context.browsing) {
        const bool wasWindow = context.isWindow;
        context.onOpen = [weak, id, wasWindow](OpenMode mode) {
            if (auto self = weak.lock()) self->openMode(id, mode, wasWindow);
        };
        // The size belongs to the surface the page opens in.
        const bool windowSize = context.browsing->openMode == OpenMode::window;
        // The flag is fixed when the menu is built: a page resolved to popover then gets its
        // chosen size stored as popoverSize, even if its mode changes while the menu is open.
        context.onSize = [weak, id, windowSize](ContentSize size) {
            if (auto self = weak.lock()) {
                self->recordChange(windowSize ? ShortcutChange::windowSize(size) : ShortcutChange::popoverSize(size),
                                   id);
            }
        };
    }
    context.onOpenFile = [weak, id] {
        if (auto self = weak.lock()) self->openShown(id);
    };
    context.onChange = [weak, id](const ShortcutChange& change) {
        if (auto self = weak.lock()) self->recordChange(change, id);
    };
    context.onEdit = [weak, id] {
        if (auto self = weak.lock(); self && self->editShortcut) self->editShortcut(id);
    };
    return context;
}

std::optional<ShortcutMenu::Context> ShortcutMenuContextBuilder::context(ID<Shortcut> id, ID<Bar> bar) {
    // Edits to the showing bar must take the route through record, which may hold changes not yet
    // written; going straight to the bar's file would bypass them.
    if (store_.activeBarID() == bar) return context(id);
    const std::optional<Library> library = store_.library(bar);
    if (!library) return std::nullopt;
    std::optional<Shortcut> shortcut = library->find(id);
    if (!shortcut) return std::nullopt;
    ShortcutMenu::Context context = base(*shortcut, library->parent(id));
    context.isWindow = false;

    std::weak_ptr<ShortcutMenuContextBuilder> weak = weak_from_this();
    // One action serves both callbacks below.
    auto open = [weak, id, bar] {
        if (auto self = weak.lock()) self->openOnBar(id, bar);
    };
    // The open-mode row has written the mode into the bar's file already,
    // so the opener finds it there.
    if (context.browsing) context.onOpen = [open](OpenMode) { open(); };
    context.onOpenFile = open;
    context.onChange = [weak, id, bar](const ShortcutChange& change) {
        if (auto self = weak.lock()) self->store_.mutate(bar, [&](Library& edited) { edited.apply(change, id); });
    };
    // activate() comes first because editShortcut receives only an id and works on the showing
    // bar. The strong pointer keeps the builder alive through both calls.
    context.onEdit = [weak, id, bar] {
        auto self = weak.lock();
        if (!self) return;
        self->store_.activate(bar);
        if (self->editShortcut) self->editShortcut(id);
    };
    return context;
}

std::vector<ShortcutMenu::Row> ShortcutMenuContextBuilder::rows(ID<Shortcut> id) {
    std::optional<ShortcutMenu::Context> found = context(id);
    return found ? ShortcutMenu::rows(*found) : std::vector<ShortcutMenu::Row>{};
}

std::vector<ShortcutMenu::Row> ShortcutMenuContextBuilder::rows(ID<Shortcut> id, ID<Bar> bar) {
    std::optional<ShortcutMenu::Context> found = context(id, bar);
    return found ? ShortcutMenu::rows(*found) : std::vector<ShortcutMenu::Row>{};
}

void ShortcutMenuContextBuilder::recordChange(const ShortcutChange& change, ID<Shortcut> id) {
    if (record) {
        record(change, id);
    } else {
        store_.mutate([&](Library& edited) { edited.apply(change, id); });
    }
}

// wasWindow matters only for popover: true moves the existing page through moveToPanel, false
// opens the shortcut at its anchor. Window mode goes to moveToWindow either way.
void ShortcutMenuContextBuilder::openMode(ID<Shortcut> id, OpenMode mode, bool wasWindow) {
    // The open-mode change just recorded must be in the library first.
    if (persistPending) persistPending();
    // Looked up only after the pending changes are written, so the copy passed to open carries the
    // new mode. A shortcut deleted meanwhile ends the call here.
    std::optional<Shortcut> shortcut = store_.library().find(id);
    if (!shortcut) return;
    switch (mode) {
    case OpenMode::system:
        if (open) open(*shortcut, anchor ? anchor(id) : std::nullopt);
        break;
    case OpenMode::popover:
        if (wasWindow) {
            if (moveToPanel) moveToPanel(id);
        } else if (open) {
            open(*shortcut, anchor ? anchor(id) : std::nullopt);
        }
        break;
    case OpenMode::window:
        if (moveToWindow) moveToWindow(id);
        break;
    }
}

void ShortcutMenuContextBuilder::openShown(ID<Shortcut> id) {
    std::optional<Shortcut> shortcut = store_.library().find(id);
    if (shortcut && open) open(*shortcut, anchor ? anchor(id) : std::nullopt);
}

// Asks the store for the bar again at each opening; a bar that does not read, or no longer holds
// the shortcut, opens nothing.
void ShortcutMenuContextBuilder::openOnBar(ID<Shortcut> id, ID<Bar> bar) {
    const std::optional<Library> library = store_.library(bar);
    if (!library) return;
    std::optional<Shortcut> shortcut = library->find(id);
    if (shortcut && open) open(*shortcut, std::nullopt);
}

} // namespace vellquin
