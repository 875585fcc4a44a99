/*
 * Keeps the tray's items in step with the library by comparing the wanted ids with those last
 * built. A signal schedules one reconcile on a later turn, which either updates the items in place
 * or builds a hidden set and installs it. Each answer from the watcher then checks whether that
 * set is complete; once it is, the set is shown and the old one released. So items_ is the newest
 * set, leaving_ the one it replaces, and hidden_ tells whether the swap is still open. Item
 * callbacks come back here and are passed on to the owner's functions.
 */
#include "Features/MenuBar/MenuBarController.hpp"

#include "Features/MenuBar/GroupMenuBuilder.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Platform/Log.hpp"
#include "Platform/StatusItemBus.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Storage/LibraryStore.hpp"

#include <algorithm>

namespace vellquin {

MenuBarController::MenuBarController(LibraryStore& store, StatusNotifierWatcherClient& watcher, IconRenderer& icons,
                                     RemoteIconStore& remoteIcons, Executor& executor)
    : store_(store), watcher_(watcher), icons_(icons), remoteIcons_(remoteIcons), executor_(executor) {}

MenuBarController::~MenuBarController() = default;

void MenuBarController::start() {
    if (started_) return;
    started_ = true;
    // sigc drops a mem_fun connection by itself when a trackable object is destroyed. The lambda
    // for the watcher's answers has no such tie, so it checks the lifetime token before touching
    // the controller.
    store_.libraryChanged().connect(sigc::mem_fun(*this, &MenuBarController::scheduleReconcile));
    remoteIcons_.generationChanged().connect(sigc::mem_fun(*this, &MenuBarController::scheduleReconcile));
    watcher_.signalAnswered().connect([this, alive = alive_.token()] {
        if (alive.alive()) showWhenWhole();
    });
    // The accounts are rows of the context menus.
    store_.sessionsChanged().connect([this] { later([this] { refreshMenus(); }); });
    icons_.appearanceChanged().connect([this] {
        later([this] {
            for (auto& [id, item] : items_) item->redraw();
        });
    });
    // Runs at once rather than on a later turn, so the items exist when start() returns.
    reconcile();
}

void MenuBarController::later(std::function<void()> task) {
    executor_.post(alive_, std::move(task));
}

void MenuBarController::scheduleReconcile() {
    if (!started_ || reconcilePending_) return;
    reconcilePending_ = true;
    later([this] {
        // Cleared before the work, so a change that arrives during reconcile() schedules another
        // run instead of being lost.
        reconcilePending_ = false;
        reconcile();
    });
}

std::vector<Shortcut> MenuBarController::menuBarShortcuts() const {
    std::vector<Shortcut> wanted;
    for (const Shortcut& shortcut : store_.library().shortcuts) {
        // Tested before adding, so a room of 0 gives no items. Dividers use up room like any other
        // shortcut.
        if (wanted.size() == room) break;
        if (shortcut.isInMenuBar) wanted.push_back(shortcut);
    }
    return wanted;
}

std::vector<Shortcut> MenuBarController::numberedShortcuts() const {
    std::vector<Shortcut> numbered;
    // The list is a temporary copy, so moving shortcuts out of it leaves the library untouched.
    for (Shortcut& shortcut : menuBarShortcuts()) {
        if (!shortcut.isDivider()) numbered.push_back(std::move(shortcut));
    }
    return numbered;
}

std::size_t MenuBarController::roomFor(int longestEdge, const std::vector<X11Panels::Panel>& panels) {
    int length = 0;
    int thickness = 0;
    for (const X11Panels::Panel& panel : panels) {
        const int along = std::max(panel.rect.width, panel.rect.height);
        // Thickness is taken from the same panel as the length; of two equally long panels the
        // first counts.
        if (along > length) {
            length = along;
            thickness = std::min(panel.rect.width, panel.rect.height);
        }
    }
    if (length > 0 && thickness > 0) {
        // A panel of 1920 by 28 gives 1920 / (28 + 4) = 60 squares, less one for the app's own
        // icon: 59. A panel thinner than 16 is reckoned as 16, and even a tiny one leaves room for
        // one item.
        const int fits = length / (std::max(thickness, smallestIconSpan) + hostPadding);
        return static_cast<std::size_t>(std::max(fits - 1, 1));
    }
    // With no usable panel, an edge of 1920 gives 1920 / 16 = 120. A negative or short edge ends
    // at 18.
    return std::max(leastRoom, static_cast<std::size_t>(std::max(longestEdge, 0) / smallestIconSpan));
}

void MenuBarController::setRoom(std::size_t items) {
    if (items == room) return;
    room = items;
    scheduleReconcile();
}

void MenuBarController::reconcile() {
    const std::vector<Shortcut> wanted = menuBarShortcuts();
    const std::vector<Shortcut>& all = store_.library().shortcuts;
    const auto shown = static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [](const Shortcut& shortcut) { return shortcut.isInMenuBar; }));
    // wanted is a capped part of the shown shortcuts, so the subtraction cannot wrap below zero. A
    // return to zero is stored without a notice.
    if (shown - wanted.size() != leftOut_) {
        leftOut_ = shown - wanted.size();
        if (leftOut_ > 0) {
            Log::statusItem().notice("the panel has room for " + std::to_string(wanted.size()) + " of " +
                                     std::to_string(shown) + " shortcuts; the rest get no tray icon");
        }
    }
    std::vector<ID<Shortcut>> ids;
    ids.reserve(wanted.size());
    for (const Shortcut& shortcut : wanted) ids.push_back(shortcut.id);

    // A changed list comes as a new set, on a bus of its own so hosts see
    // new items, while the set showing stays until the new one shows. A
    // set that never showed goes at once.
    const bool changed = ids != order_;
    // The comparison includes order, so a mere reorder also builds a new set.
    if (changed) {
        // While hidden_ is set, items_ has never been seen and leaving_ still holds what the tray
        // shows, so only items_ may be dropped here. Moving it into leaving_ would take the
        // visible set away too early.
        if (hidden_ || ids.empty()) {
            items_.clear();
            hidden_ = false;
        } else {
            leaving_ = std::move(items_);
            // A moved-from map is only promised to be valid, not empty, so it is cleared before
            // new items go in.
            items_.clear();
        }
        // An empty bar has no new set whose showing would release the old one, so it goes now.
        if (ids.empty()) leaving_.clear();
        for (ID<Shortcut> id : ids) {
            if (!items_.contains(id)) items_[id] = make(id);
        }
        order_ = ids;
    }

    // Asked once per run, so every item is judged by the same answer.
    const std::unordered_set<ID<Shortcut>> playingIDs = playing ? playing() : std::unordered_set<ID<Shortcut>>{};
    for (const Shortcut& shortcut : wanted) {
        if (ShortcutStatusItem* item = this->item(shortcut.id)) item->update(shortcut, playingIDs.contains(shortcut.id));
    }
    // Drawn before registering, so hosts never show an empty item; hidden
    // until the whole set is in.
    if (changed && !ids.empty()) {
        const std::shared_ptr<StatusItemBus> bus = StatusItemBus::open();
        hidden_ = true;
        // Walks the ids backwards, so the bar's first shortcut is installed last. Each item is
        // made passive before it joins the bus, or a host could show it ahead of the others.
        for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
            items_[*id]->setShown(false);
            items_[*id]->install(bus);
        }
    }
}

void MenuBarController::showWhenWhole() {
    if (!hidden_) return;
    for (const auto& [id, item] : items_) {
        // One unanswered item keeps the whole set hidden; the next answer brings another try.
        if (!watcher_.isAnswered(item->item().connection(), item->item().objectPath())) return;
    }
    hidden_ = false;
    // Goes by order_ because the map has no order of its own. Both were filled from the same ids,
    // so the lookup finds an item for each.
    for (ID<Shortcut> id : order_) items_[id]->setShown(true);
    // Hosts drop the old set together as its bus closes.
    leaving_.clear();
}

MenuBarController::Anchor MenuBarController::clicked(ID<Shortcut> id) const {
    Anchor anchor;
    if (ShortcutStatusItem* own = item(id)) anchor = own->anchor();
    // A new item has no click yet, so the old set's point serves until it gets one.
    if (auto old = leaving_.find(id); !anchor && old != leaving_.end()) anchor = old->second->anchor();
    return anchor;
}

void MenuBarController::refreshMenus() {
    for (auto& [id, item] : items_) item->refreshMenu();
}

ShortcutStatusItem* MenuBarController::item(ID<Shortcut> id) const {
    auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second.get();
}

std::unique_ptr<ShortcutStatusItem> MenuBarController::make(ID<Shortcut> id) {
    auto item = std::make_unique<ShortcutStatusItem>(watcher_, id, icons_, remoteIcons_, executor_);
    // The item lives no longer than this controller, which owns it.
    item->menuRows = [this](ID<Shortcut> shortcutID) {
        // menuRows is read at each call, so a function set after the item was made still takes
        // effect. The other callbacks below work the same way.
        return menuRows ? menuRows(shortcutID) : std::vector<ShortcutMenu::Row>{};
    };
    item->onOpen = [this](const Shortcut& shortcut, Anchor anchor) { openShortcut(shortcut, anchor); };
    item->groupMenu = [this](const Shortcut& group) { return groupMenu(group); };
    item->showMenu = [this](std::vector<MenuRow> rows, Anchor anchor) {
        if (showMenu) showMenu(std::move(rows), anchor);
    };
    item->onScroll = [this](int delta, StatusNotifierItem::Orientation orientation) {
        if (onScroll) onScroll(delta, orientation);
    };
    return item;
}

std::vector<MenuRow> MenuBarController::groupMenu(const Shortcut& group) const {
    // The group as the library holds it now, edited members included.
    const Library& library = store_.library();
    // Falls back to the group as passed in when the library no longer has it.
    const Shortcut current = library.find(group.id).value_or(group);
    const ID<Shortcut> groupID = group.id;
    auto picture = [this](const Shortcut& member) -> MenuImage {
        // Written with this-> because the plain name would mean the lambda being defined.
        if (this->picture) return this->picture(member);
        return icons_.menuPNG(icons_.glyph(member, menuPointSize), menuPointSize);
    };
    auto openMember = [this, groupID](const Shortcut& member) {
        // Anchored where the group's item was clicked, read at the choice.
        openShortcut(member, clicked(groupID));
    };
    auto edit = [this](ID<Shortcut> id) {
        if (onEdit) onEdit(id);
    };
    GroupMenuBuilder::ContextRows contextRows;
    // The builder takes a set contextRows as a sign that Alt leads somewhere and says so in the
    // tool tip, so it must stay empty when there are no menuRows to ask.
    if (menuRows) {
        contextRows = [this](ID<Shortcut> id) { return menuRows ? menuRows(id) : std::vector<ShortcutMenu::Row>{}; };
    }
    return GroupMenuBuilder::menu(current, library, picture, openMember, edit, opensIn, contextRows);
}

void MenuBarController::openShortcut(const Shortcut& shortcut, Anchor anchor) const {
    // Through a copy: opening may replace the callbacks' owner's state.
    if (auto opener = open) opener(shortcut, anchor);
}

MenuBarController::Anchor MenuBarController::anchor(ID<Shortcut> id) const {
    // A shortcut with an item of its own never falls back to a group, even when its click point is
    // unknown.
    if (item(id) || leaving_.contains(id)) return clicked(id);
    const std::vector<Shortcut> ancestors = store_.library().ancestors(id);
    if (ancestors.empty()) return std::nullopt;
    return clicked(ancestors.back().id);
}

void MenuBarController::openFromKeyboard(ID<Shortcut> id) {
    if (ShortcutStatusItem* own = item(id)) own->openPrimary();
}

void MenuBarController::reveal(std::optional<int> tier) {
    const std::vector<Shortcut> numbered = numberedShortcuts();
    for (std::size_t position = 0; position < numbered.size(); ++position) {
        std::optional<int> number;
        // Positions count numbered shortcuts only. In tier 1, positions 0 to 8 become 1 to 9; in
        // tier 2, position 9 becomes 1 and position 17 becomes 9.
        if (tier == 1 && position <= 8) number = static_cast<int>(position) + 1;
        if (tier == 2 && position >= 9 && position <= 17) number = static_cast<int>(position) - 8;
        // Called for shortcuts outside the tier as well, with no number, which clears a badge left
        // by the other tier.
        if (ShortcutStatusItem* own = item(numbered[position].id)) own->reveal(number);
    }
}

} // namespace vellquin
