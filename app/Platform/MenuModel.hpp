#pragma once
// Menus drawn by GTK from a Gio::Menu. One rule for every such menu: rows
// between separators form a section (empty ones left out, so no separator
// stands alone or doubled), a titled section is a heading over its rows, a
// row with a state shows a check mark while on, a disabled row cannot be
// chosen, and titles are plain text.

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct MenuEntry {
    std::string title;
    std::string value;
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

using MenuSections = std::vector<std::vector<MenuEntry>>;

// Menus of choices in sections, for pickers that need separators (GTK 4.8's
// drop-down has none): each entry activates one string-valued action with
// its value as the target. Empty sections are left out. `action` is the
// detailed action name without its target ("picker.choose").
Glib::RefPtr<Gio::Menu> sectionedMenu(const MenuSections& sections, const std::string& action);

// One row of a menu tree.
struct MenuRow {
    enum class Kind { item, submenu, section, separator };
    Kind kind = Kind::item;
    // Plain text; empty for separators. A section's is its heading (none
    // when empty).
    std::string title;
    // Absent: no state. Present: a check mark while true.
    std::optional<bool> isOn;
    // Items only: a disabled row shows dimmed and cannot be chosen.
    bool isEnabled = true;
    // Submenus and sections only.
    std::vector<MenuRow> children;
    // Run when the item is chosen; an item without one can be chosen and
    // does nothing.
    std::function<void()> action;

    // Rows of each kind, every other field at its default.
    static MenuRow item(std::string title, std::function<void()> action = {});
    static MenuRow submenu(std::string title, std::vector<MenuRow> children);
    static MenuRow section(std::string title, std::vector<MenuRow> children);
    static MenuRow separator();
};

struct BuiltMenu {
    Glib::RefPtr<Gio::Menu> menu;
    // One action per item row, to insert under the name given to buildMenu.
    Glib::RefPtr<Gio::SimpleActionGroup> actions;
};

// The menu of the rows, whose items name actions of `group`: the owner
// inserts `actions` under that name on the menu's widget or an ancestor.
BuiltMenu buildMenu(const std::vector<MenuRow>& rows, const std::string& group);

// The rows between separators, by position, empty runs left out.
std::vector<std::vector<std::size_t>> runsBetweenSeparators(const std::vector<bool>& isSeparator);

// A title as a menu label: plain text, with underscores doubled so that
// GTK does not read them as access keys.
std::string menuLabel(std::string_view title);

} // namespace vellquin
