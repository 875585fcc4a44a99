#include "Features/MenuBar/ShortcutStatusItem.hpp"

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Icons/RemoteIconStore.hpp"

namespace vellquin {

ShortcutStatusItem::ShortcutStatusItem(StatusNotifierWatcherClient& watcher, ID<Shortcut> shortcutID,
                                       IconRenderer& icons, const RemoteIconStore& remoteIcons, Executor& executor)
    : shortcutID_(shortcutID),
      icons_(icons),
      remoteIcons_(remoteIcons),
      item_(watcher, itemID, executor),
      menu_(item_.menu(), [this] { return menuItems(); }) {
    item_.onActivate = [this](int x, int y) {
        anchor_ = X11Placement::Point{x, y};
        openPrimary();
    };
    item_.onContextMenu = [this](int x, int y) {
        if (!shortcut_) return;
        anchor_ = X11Placement::Point{x, y};
        if (showMenu) showMenu(menuItems(), anchor_);
    };
    item_.onScroll = [this](int delta, StatusNotifierItem::Orientation orientation) {
        if (onScroll) onScroll(delta, orientation);
    };
    // A host opens the menu where the person clicked: a group's members
    // hang their panels from there.
    menu_.onAboutToShow = [this] {
        if (auto pointer = X11Placement::pointer()) anchor_ = pointer;
    };
}

void ShortcutStatusItem::update(const Shortcut& shortcut, bool isPlaying) {
    const int generation = remoteIcons_.generation();
    const bool sameShortcut = shortcut_ && *shortcut_ == shortcut;
    const bool sameIcons = renderedGeneration_ && *renderedGeneration_ == generation;
    if (sameShortcut && isPlaying_ == isPlaying && sameIcons) return;
    shortcut_ = shortcut;
    isPlaying_ = isPlaying;
    render();
    // The context rows follow the shortcut; a group's menu also shows its
    // members' icons.
    if (!sameShortcut || (!sameIcons && shortcut.isGroup())) refreshMenu();
}

void ShortcutStatusItem::reveal(std::optional<int> number) {
    if (number_ == number) return;
    number_ = number;
    render();
}

void ShortcutStatusItem::refreshMenu() {
    if (shortcut_) menu_.refresh();
}

bool ShortcutStatusItem::install(std::shared_ptr<StatusItemBus> bus) { return item_.registerItem(std::move(bus)); }

void ShortcutStatusItem::remove() { item_.unregisterItem(); }

void ShortcutStatusItem::setShown(bool shown) {
    item_.setStatus(shown ? StatusNotifierItem::Status::active : StatusNotifierItem::Status::passive);
}

void ShortcutStatusItem::redraw() {
    render();
    if (shortcut_ && shortcut_->isGroup()) refreshMenu();
}

void ShortcutStatusItem::render() {
    if (!shortcut_) return;
    const Shortcut& shortcut = *shortcut_;
    renderedGeneration_ = remoteIcons_.generation();
    item_.setTitle(shortcut.name);
    item_.setToolTip(isPlaying_ ? shortcut.name + " (playing)" : shortcut.name);
    item_.setItemIsMenu(shortcut.isGroup());

    IconRenderer::Glyph glyph = icons_.trayGlyph(shortcut, pointSize);
    const bool numbered = number_ && !shortcut.isDivider();
    // Pixels only, a symbol in the desktop's foreground with a rim of the
    // other, so it shows on a panel of either colour. Named as a
    // "-symbolic" icon, xfce4-panel drew it white on its light panel for
    // items it took in while they were hidden (as a new set waits), and
    // never drew it again once they showed.
    glyph = icons_.solid(glyph);
    if (isPlaying_) glyph = IconRenderer::playing(glyph, pointSize);
    if (numbered) glyph = IconRenderer::numbered(glyph, *number_, pointSize);
    std::vector<TrayPixmap> sizes;
    for (int pixels : pixelSizes) sizes.push_back(icons_.pixmap(glyph, pixels));
    item_.setIcon(sizes);
}

std::vector<MenuRow> ShortcutStatusItem::menuItems() const {
    std::vector<MenuRow> items;
    if (!shortcut_) return items;
    std::vector<MenuRow> context = menuRows ? menuRows(shortcutID_) : std::vector<MenuRow>{};
    if (shortcut_->isGroup() && groupMenu) {
        items = groupMenu(*shortcut_);
        if (!items.empty() && !context.empty()) items.push_back(MenuRow::separator());
    }
    items.insert(items.end(), std::make_move_iterator(context.begin()), std::make_move_iterator(context.end()));
    return items;
}

void ShortcutStatusItem::openPrimary() {
    if (!shortcut_) return;
    const Shortcut shortcut = *shortcut_;
    if (shortcut.isDivider()) return;
    if (shortcut.isGroup()) {
        // Hosts show a group's menu themselves; this is the keyboard's way
        // (or a host that calls Activate anyway).
        if (showMenu && groupMenu) showMenu(groupMenu(shortcut), anchor_);
        return;
    }
    // Through a copy: what the opener does may replace the callback.
    if (auto open = onOpen) open(shortcut, anchor_);
}

} // namespace vellquin
