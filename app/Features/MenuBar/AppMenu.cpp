/*
 * Turns the library's bars and shortcuts into menu rows whose actions lead back to the store or
 * the callbacks. build makes a light row for each bar and leaves its contents to barMenu, which
 * buildActiveBar also uses, so both menus share the rows kept in built_. barMenu compares the kept
 * entry with the store's present state and calls submenu only when something differs. Rows reach
 * the menu through weak pointers; since built_ itself stores rows, strong ones would form a cycle
 * and keep the menu alive for good.
 */
#include "Features/MenuBar/AppMenu.hpp"

#include "Features/MenuBar/DividerMenuItem.hpp"
#include "Support/MenuTitle.hpp"

#include <algorithm>

namespace vellquin {

using Row = ShortcutMenu::Row;

// The constructor is private, which rules out std::make_shared. The shared pointer must exist
// before rows are built, because weak_from_this gives an empty pointer without an owner.
std::shared_ptr<AppMenu> AppMenu::make(LibraryStore& store, GroupMenuBuilder::Picture icons, Callbacks callbacks) {
    return std::shared_ptr<AppMenu>(new AppMenu(store, std::move(icons), std::move(callbacks)));
}

AppMenu::AppMenu(LibraryStore& store, GroupMenuBuilder::Picture icons, Callbacks callbacks)
    : store_(store), icons_(std::move(icons)), callbacks_(std::move(callbacks)) {}

std::vector<Row> AppMenu::build() {
    std::weak_ptr<AppMenu> weak = weak_from_this();
    std::vector<Row> menu;
    const std::vector<Bar> bars = store_.bars();
    // Drops the kept rows of bars that have left the index, which would otherwise hold their
    // libraries in memory.
    std::erase_if(built_, [&bars](const auto& entry) {
        return std::none_of(bars.begin(), bars.end(), [&](const Bar& bar) { return bar.id == entry.first; });
    });
    for (const Bar& bar : bars) {
        Row row = Row::submenu(bar.name, {});
        // Captures the id and not the bar, so the submenu shows the bar as it is when opened, or
        // nothing if it was removed meanwhile.
        row.fill = [weak, id = bar.id] {
            auto self = weak.lock();
            return self ? self->barMenu(id) : std::vector<Row>{};
        };
        row.fillKey = bar.id.uuid.text();
        row.isOn = store_.activeBarID() == bar.id;
        menu.push_back(std::move(row));
    }
    menu.push_back(Row::separator());
    Row settingsRow = Row::item("Settings…", [weak] {
        if (auto self = weak.lock()) self->settings();
    });
    settingsRow.keyEquivalent = "Ctrl+,";
    menu.push_back(std::move(settingsRow));
    menu.push_back(Row::separator());
    Row quitRow = Row::item("Quit Vellquin", [weak] {
        if (auto self = weak.lock()) self->quit();
    });
    quitRow.keyEquivalent = "Ctrl+Q";
    menu.push_back(std::move(quitRow));
    return menu;
}

std::vector<Row> AppMenu::buildActiveBar() {
    const std::optional<ID<Bar>> active = store_.activeBarID();
    // Goes through barMenu, so rows built here are reused when the same bar is opened from the
    // app's own menu, and the other way round.
    return active ? barMenu(*active) : std::vector<Row>{};
}

std::vector<Row> AppMenu::barMenu(ID<Bar> id) {
    const std::vector<Bar> bars = store_.bars();
    auto bar = std::find_if(bars.begin(), bars.end(), [id](const Bar& each) { return each.id == id; });
    if (bar == bars.end()) return {};
    const bool isActive = store_.activeBarID() == id;
    // The showing bar held after a damaged file is only an empty stand-in
    // in memory: it shows as a bar that could not be read.
    std::shared_ptr<const Library> library =
        isActive && store_.isHeldAfterCorruption() ? nullptr : store_.sharedLibrary(id);
    if (auto found = built_.find(id); found != built_.end()) {
        const Built& built = found->second;
        // The store hands the same value until the library changes; a file
        // read again may still hold an equal one.
        const bool sameLibrary =
            built.library == library || (built.library && library && *built.library == *library);
        // The showing state counts because it decides whether "Switch to This Bar" is there, and
        // the name because the edit row carries it. Two null libraries also match, so a bar that
        // stays unreadable keeps its rows.
        if (built.isActive == isActive && built.name == bar->name && sameLibrary) return built.rows;
    }
    // The library is borrowed for building and moved into the kept entry only afterwards; holding
    // it there lets the next call compare by pointer first.
    std::vector<Row> rows = submenu(*bar, library.get());
    built_.insert_or_assign(id, Built{std::move(library), isActive, bar->name, rows});
    return rows;
}

// The pictures are stored in the kept rows and are not part of the comparison in barMenu, so the
// rows have to be dropped for new ones to appear.
void AppMenu::picturesChanged() { built_.clear(); }

void AppMenu::settings() {
    if (callbacks_.onSettings) callbacks_.onSettings();
}

void AppMenu::quit() {
    if (callbacks_.onQuit) callbacks_.onQuit();
}

std::vector<Row> AppMenu::submenu(const Bar& bar, const Library* library) {
    std::vector<Row> menu;
    if (store_.activeBarID() != bar.id) {
        std::weak_ptr<AppMenu> weak = weak_from_this();
        menu.push_back(Row::item("Switch to This Bar", [weak, id = bar.id] {
            if (auto self = weak.lock()) self->store_.activate(id);
        }));
        menu.push_back(Row::separator());
    }
    // A null library still gets the edit row below, so a bar that could not be read can be reached
    // in the Manager.
    addContents(bar.id, library, menu);
    addEditRow(bar, menu);
    return menu;
}

void AppMenu::addContents(ID<Bar> bar, const Library* library, std::vector<Row>& menu) {
    if (!library) {
        menu.push_back(Row::disabled("Could not read this bar"));
        return;
    }
    if (library->shortcuts.empty()) menu.push_back(Row::disabled("No shortcuts yet"));

    std::weak_ptr<AppMenu> weak = weak_from_this();
    // These functions are copied into rows that may outlast this call and the menu, so they lock
    // the weak pointer each time they run.
    GroupMenuBuilder::Open open = [weak](const Shortcut& shortcut) {
        if (auto self = weak.lock()) self->open(shortcut);
    };
    GroupMenuBuilder::Edit edit = [weak](ID<Shortcut> id) {
        if (auto self = weak.lock(); self && self->callbacks_.onEdit) self->callbacks_.onEdit(id);
    };
    GroupMenuBuilder::Describe opensIn;
    // Without a callback the function stays empty, and so it is passed on; a wrapper made
    // regardless would call an empty std::function.
    if (callbacks_.opensIn) {
        opensIn = [weak](const Shortcut& shortcut) -> std::optional<std::string> {
            auto self = weak.lock();
            return self ? self->callbacks_.opensIn(shortcut) : std::nullopt;
        };
    }
    GroupMenuBuilder::ContextRows contextRows;
    if (callbacks_.contextRows) {
        contextRows = [weak, bar](ID<Shortcut> id) {
            auto self = weak.lock();
            return self ? self->callbacks_.contextRows(bar, id) : std::vector<Row>{};
        };
    }
    for (const Shortcut& shortcut : library->shortcuts) {
        // Dividers are handled first and skip the rest, so they get no name, action or picture.
        if (shortcut.isDivider()) {
            menu.push_back(DividerMenuItem::item(shortcut));
            continue;
        }
        // A group's submenu is built here at once, unlike a bar's. A plain shortcut's action keeps
        // its own copy of the shortcut, as the library may be replaced while the row is still
        // kept.
        Row row = shortcut.isGroup()
                      ? Row::submenu(shortenedForMenu(shortcut.name, nameLimit),
                                     GroupMenuBuilder::menu(shortcut, *library, icons_, open, edit, opensIn,
                                                            contextRows))
                      : Row::item(shortenedForMenu(shortcut.name, nameLimit), [open, shortcut] { open(shortcut); });
        // Groups were given these two functions through GroupMenuBuilder::menu above, for the
        // shortcuts inside them.
        if (!shortcut.isGroup()) GroupMenuBuilder::addOpening(row, shortcut, opensIn, contextRows);
        if (icons_) row.image = icons_(shortcut);
        menu.push_back(std::move(row));
    }
}

void AppMenu::addEditRow(const Bar& bar, std::vector<Row>& menu) {
    menu.push_back(Row::separator());
    std::weak_ptr<AppMenu> weak = weak_from_this();
    // The name is cut to nameLimit before the words around it are added, so a long name does not
    // push out "Bar…".
    menu.push_back(Row::item("Edit " + shortenedForMenu(bar.name, nameLimit) + " Bar…", [weak, id = bar.id] {
        if (auto self = weak.lock(); self && self->callbacks_.onEditBar) self->callbacks_.onEditBar(id);
    }));
}

void AppMenu::open(const Shortcut& shortcut) {
    if (callbacks_.open) callbacks_.open(shortcut);
}

} // namespace vellquin
