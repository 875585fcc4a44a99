/*
 * Makes menu rows, reshapes row trees and turns them into Gio menus with the actions their items
 * name. flatSections and filledRows take a tree by value and hand back a changed one. buildMenu
 * walks a tree through MenuModelBuilder: level() groups the rows of one depth, add() appends a row
 * and returns to level() for its children, and addAction() registers an action for each item.
 * buildMenu does not call `fill`, so a tree with such submenus goes through filledRows first.
 * sectionedMenu stands apart: its entries share one action that the caller provides.
 */
#include "Platform/MenuModel.hpp"

#include "Support/PlainText.hpp"

#include <giomm/menuitem.h>
#include <giomm/simpleaction.h>

namespace vellquin {

namespace {

MenuRow parentRow(MenuRow::Kind kind, std::string title, std::vector<MenuRow> children) {
    MenuRow row;
    row.kind = kind;
    row.title = std::move(title);
    row.children = std::move(children);
    return row;
}

} // namespace

MenuRow MenuRow::item(std::string title, std::function<void()> action, std::optional<bool> isOn, MenuImage image) {
    MenuRow row;
    row.title = std::move(title);
    row.action = std::move(action);
    row.isOn = isOn;
    row.image = std::move(image);
    return row;
}

MenuRow MenuRow::submenu(std::string title, std::vector<MenuRow> children) {
    return parentRow(Kind::submenu, std::move(title), std::move(children));
}

MenuRow MenuRow::section(std::string title, std::vector<MenuRow> children) {
    return parentRow(Kind::section, std::move(title), std::move(children));
}

MenuRow MenuRow::separator() {
    MenuRow row;
    row.kind = Kind::separator;
    return row;
}

MenuRow MenuRow::disabled(std::string title) {
    MenuRow row;
    row.title = std::move(title);
    row.isEnabled = false;
    return row;
}

namespace {

void appendFlat(std::vector<MenuRow>& rows, std::vector<MenuRow>& into) {
    for (MenuRow& row : rows) {
        // Taken out before the row is moved on, because a section's children have to follow it as
        // siblings: a section A holding x and y, then z, comes out as A, x, y, z. Children of an
        // item or a separator are dropped here.
        std::vector<MenuRow> children = std::move(row.children);
        row.children.clear();
        switch (row.kind) {
        case MenuRow::Kind::section:
            // Kept by a heading: what a host shows of it.
            row.isOn.reset();
            row.isEnabled = false;
            row.action = nullptr;
            row.image = {};
            row.fill = nullptr;
            row.fillKey.clear();
            row.keyEquivalent.clear();
            row.toolTip = nullptr;
            row.context = nullptr;
            into.push_back(std::move(row));
            appendFlat(children, into);
            break;
        case MenuRow::Kind::submenu:
            // A submenu with `fill` keeps it and loses any children given beside it; the rows it
            // makes later are not flattened here.
            if (!row.fill) row.children = flatSections(std::move(children));
            into.push_back(std::move(row));
            break;
        case MenuRow::Kind::item:
        case MenuRow::Kind::separator:
            row.fill = nullptr;
            row.fillKey.clear();
            into.push_back(std::move(row));
            break;
        }
    }
}

} // namespace

std::vector<MenuRow> flatSections(std::vector<MenuRow> rows) {
    std::vector<MenuRow> flat;
    flat.reserve(rows.size());
    appendFlat(rows, flat);
    return flat;
}

std::vector<MenuRow> filledRows(std::vector<MenuRow> rows) {
    for (MenuRow& row : rows) {
        if (row.fill) {
            row.children = row.fill();
            row.fill = nullptr;
        }
        // Goes into rows that `fill` has just made as well, so a `fill` among them is run too; the
        // nesting has to end somewhere for this to return.
        row.children = filledRows(std::move(row.children));
    }
    return rows;
}

namespace {

struct MenuModelBuilder {
    const std::string& group;
    Glib::RefPtr<Gio::SimpleActionGroup> actions = Gio::SimpleActionGroup::create();
    // Counts across all depths, because the actions share one flat group where a repeated name
    // would replace the earlier action. An item, a submenu of two items and another item get row0,
    // row1, row2 and row3.
    int next = 0;

    std::string addAction(const MenuRow& row) {
        std::string name = "row";
        name += std::to_string(next++);
        Glib::RefPtr<Gio::SimpleAction> action;
        // Holds a copy of the row's function, so the actions keep working after the rows are gone.
        auto run = [call = row.action](const Glib::VariantBase&) {
            if (call) call();
        };
        if (row.isOn) {
            // A boolean state is what makes GTK draw the check mark; the
            // rows are built again for every showing, so it never toggles.
            action = Gio::SimpleAction::create_bool(name, *row.isOn);
        } else {
            action = Gio::SimpleAction::create(name);
        }
        action->signal_activate().connect(run);
        action->set_enabled(row.isEnabled);
        actions->add_action(action);
        return group + "." + name;
    }

    Glib::RefPtr<Gio::Menu> level(const std::vector<MenuRow>& rows) {
        std::vector<bool> separators;
        separators.reserve(rows.size());
        for (const MenuRow& row : rows) separators.push_back(row.kind == MenuRow::Kind::separator);
        auto menu = Gio::Menu::create();
        const std::vector<std::vector<std::size_t>> runs = runsBetweenSeparators(separators);
        // A single run goes straight into the menu without a section around it. No runs at all,
        // from no rows or only separators, give an empty menu.
        if (runs.size() == 1) {
            for (std::size_t index : runs.front()) add(*menu, rows[index]);
            return menu;
        }
        for (const std::vector<std::size_t>& run : runs) {
            auto section = Gio::Menu::create();
            for (std::size_t index : run) add(*section, rows[index]);
            menu->append_section(section);
        }
        return menu;
    }

    void add(Gio::Menu& menu, const MenuRow& row) {
        switch (row.kind) {
        case MenuRow::Kind::item:
            menu.append(menuLabel(row.title), addAction(row));
            break;
        case MenuRow::Kind::submenu:
            menu.append_submenu(menuLabel(row.title), level(row.children));
            break;
        case MenuRow::Kind::section:
            // Headings are drawn as written, without access keys.
            if (row.title.empty()) {
                menu.append_section(level(row.children));
            } else {
                menu.append_section(PlainText::forDisplay(row.title), level(row.children));
            }
            break;
        // Not reached from level(), which passes on only the rows between separators.
        case MenuRow::Kind::separator: break;
        }
    }
};

} // namespace

Glib::RefPtr<Gio::Menu> sectionedMenu(const MenuSections& sections, const std::string& action) {
    auto menu = Gio::Menu::create();
    for (const std::vector<MenuEntry>& entries : sections) {
        if (entries.empty()) continue;
        auto section = Gio::Menu::create();
        for (const MenuEntry& entry : entries) {
            auto item = Gio::MenuItem::create(menuLabel(entry.title), "");
            // The value travels as a string target, so the action named has to take a string
            // parameter.
            item->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(entry.value));
            section->append_item(item);
        }
        menu->append_section(section);
    }
    return menu;
}

BuiltMenu buildMenu(const std::vector<MenuRow>& rows, const std::string& group) {
    MenuModelBuilder builder{group};
    BuiltMenu built;
    built.menu = builder.level(rows);
    built.actions = builder.actions;
    return built;
}

// A new run starts only after one that has rows, which swallows leading and doubled separators.
// For separator, row, row, separator, separator, row, separator the result is {1, 2} and {5}; the
// empty run opened by the last separator is removed at the end.
std::vector<std::vector<std::size_t>> runsBetweenSeparators(const std::vector<bool>& isSeparator) {
    std::vector<std::vector<std::size_t>> runs(1);
    for (std::size_t index = 0; index < isSeparator.size(); ++index) {
        if (!isSeparator[index]) {
            runs.back().push_back(index);
        } else if (!runs.back().empty()) {
            runs.emplace_back();
        }
    }
    if (runs.back().empty()) runs.pop_back();
    return runs;
}

// "my_file" becomes "my__file". Going byte by byte is fine for UTF-8, where the byte of '_' does
// not occur inside a longer character.
std::string menuLabel(std::string_view title) {
    std::string shown = PlainText::forDisplay(title);
    std::string label;
    label.reserve(shown.size());
    for (char c : shown) {
        label += c;
        if (c == '_') label += '_';
    }
    return label;
}

} // namespace vellquin
