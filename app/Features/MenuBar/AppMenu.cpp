#include "Features/MenuBar/AppMenu.hpp"

#include "Features/MenuBar/DividerMenuItem.hpp"
#include "Support/MenuTitle.hpp"

namespace vellquin {

using Row = ShortcutMenu::Row;

std::shared_ptr<AppMenu> AppMenu::make(LibraryStore& store, GroupMenuBuilder::Picture icons, Callbacks callbacks) {
    return std::shared_ptr<AppMenu>(new AppMenu(store, std::move(icons), std::move(callbacks)));
}

AppMenu::AppMenu(LibraryStore& store, GroupMenuBuilder::Picture icons, Callbacks callbacks)
    : store_(store), icons_(std::move(icons)), callbacks_(std::move(callbacks)) {}

std::vector<Row> AppMenu::build() {
    std::weak_ptr<AppMenu> weak = weak_from_this();
    std::vector<Row> menu;
    const std::vector<Bar> bars = store_.bars();
    for (const Bar& bar : bars) {
        Row row = Row::submenu(bar.name, submenu(bar));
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
    std::vector<Row> menu;
    const std::optional<ID<Bar>> active = store_.activeBarID();
    if (!active) return menu;
    for (const Bar& bar : store_.bars()) {
        if (bar.id != *active) continue;
        addContents(bar, menu);
        addEditRow(bar, menu);
        break;
    }
    return menu;
}

void AppMenu::settings() {
    if (callbacks_.onSettings) callbacks_.onSettings();
}

void AppMenu::quit() {
    if (callbacks_.onQuit) callbacks_.onQuit();
}

std::vector<Row> AppMenu::submenu(const Bar& bar) {
    std::vector<Row> menu;
    if (store_.activeBarID() != bar.id) {
        std::weak_ptr<AppMenu> weak = weak_from_this();
        menu.push_back(Row::item("Switch to This Bar", [weak, id = bar.id] {
            if (auto self = weak.lock()) self->store_.activate(id);
        }));
        menu.push_back(Row::separator());
    }
    addContents(bar, menu);
    addEditRow(bar, menu);
    return menu;
}

void AppMenu::addContents(const Bar& bar, std::vector<Row>& menu) {
    const std::optional<Library> library = store_.library(bar.id);
    if (!library) {
        menu.push_back(Row::disabled("Could not read this bar"));
        return;
    }
    if (library->shortcuts.empty()) menu.push_back(Row::disabled("No shortcuts yet"));

    std::weak_ptr<AppMenu> weak = weak_from_this();
    GroupMenuBuilder::Open open = [weak](const Shortcut& shortcut) {
        if (auto self = weak.lock()) self->open(shortcut);
    };
    GroupMenuBuilder::Edit edit = [weak](ID<Shortcut> id) {
        if (auto self = weak.lock(); self && self->callbacks_.onEdit) self->callbacks_.onEdit(id);
    };
    for (const Shortcut& shortcut : library->shortcuts) {
        if (shortcut.isDivider()) {
            menu.push_back(DividerMenuItem::item(shortcut));
            continue;
        }
        Row row = shortcut.isGroup()
                      ? Row::submenu(shortenedForMenu(shortcut.name, nameLimit),
                                     GroupMenuBuilder::menu(shortcut, *library, icons_, open, edit))
                      : Row::item(shortenedForMenu(shortcut.name, nameLimit), [open, shortcut] { open(shortcut); });
        if (icons_) row.image = icons_(shortcut);
        menu.push_back(std::move(row));
    }
}

void AppMenu::addEditRow(const Bar& bar, std::vector<Row>& menu) {
    menu.push_back(Row::separator());
    std::weak_ptr<AppMenu> weak = weak_from_this();
    menu.push_back(Row::item("Edit " + shortenedForMenu(bar.name, nameLimit) + " Bar…", [weak, id = bar.id] {
        if (auto self = weak.lock(); self && self->callbacks_.onEditBar) self->callbacks_.onEditBar(id);
    }));
}

void AppMenu::open(const Shortcut& shortcut) {
    if (callbacks_.open) callbacks_.open(shortcut);
}

} // namespace vellquin
