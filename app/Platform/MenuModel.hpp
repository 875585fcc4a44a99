#pragma once
// Menus drawn by GTK from a Gio::Menu. One rule for every such menu: rows
// between separators form a section (empty ones left out, so no separator
// stands alone or doubled), a titled section is a heading over its rows, a
// row with a state shows a check mark while on, a disabled row cannot be
// chosen, and titles are plain text.

#include "Platform/MenuImage.hpp"
#include "Support/UUID.hpp"

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>

#include <array>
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

// One row of a menu tree, the one row type of every menu the app describes:
// GTK draws a tree of them whole (buildMenu), the tray's DBusMenu hands them
// to a tray host and PopupMenu draws them itself. The fields after `action`
// count only for the tray and the popup menu: buildMenu leaves them out.
struct MenuRow {
    enum class Kind {
        // A command.
        item,
        // A titled entry that opens its children.
        submenu,
        // A titled header followed by its children in the same menu;
        // without children it is a heading on its own.
        section,
        separator,
    };
    // Drawn fresh for every row made: tells a row made again from one kept.
    UUID id = UUID::random();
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

    // A PNG shown before the title; empty for none.
    MenuImage image;
    // A submenu whose children are made when it is about to open, each
    // time (children stays empty); rows given again with the same
    // `fillKey` may keep what was made before until then.
    std::function<std::vector<MenuRow>()> fill;
    std::string fillKey;
    // A divider's own colour (red, green, blue, 0 to 1) and opacity, for a
    // separator's line or a section's heading. Only the app's own popup
    // menu draws them: a tray host draws its separators and headings
    // itself. No colour: the menu's text colour at that opacity.
    std::optional<std::array<double, 3>> dividerColour;
    double dividerOpacity = 1;
    bool drawsDivider() const { return dividerColour.has_value() || dividerOpacity < 1; }
    // The key that chooses the row while its menu is open, in the form
    // shown to the person ("1", "Ctrl+,"); empty for none.
    std::string keyEquivalent;
    // The row's tool tip, made when a menu that shows tool tips draws the
    // row (the app's own popup menu; tray hosts show none); unset or empty:
    // none.
    std::function<std::string()> toolTip;
    // The context rows of the shortcut an item opens, made when they are
    // about to show: the app's own popup menu shows them as the item's
    // submenu while Alt is held (tray hosts never see the key). Unset: none.
    std::function<std::vector<MenuRow>()> context;

    // Rows of each kind, every other field at its default.
    static MenuRow item(std::string title, std::function<void()> action = {}, std::optional<bool> isOn = std::nullopt,
                        MenuImage image = {});
    static MenuRow submenu(std::string title, std::vector<MenuRow> children);
    static MenuRow section(std::string title, std::vector<MenuRow> children);
    static MenuRow separator();
    // An item that cannot be chosen, without action.
    static MenuRow disabled(std::string title);

    // Whether choosing the row in a tray host's menu or the popup menu runs
    // something: an enabled item with an action.
    bool acts() const { return kind == Kind::item && isEnabled && action != nullptr; }
};

// The rows as a menu without section headers shows them (a tray host's,
// the app's own popup menu), at every depth: a section is a heading that
// cannot be chosen (its title and divider only) followed in place by its
// rows; only a submenu keeps rows or `fill`.
std::vector<MenuRow> flatSections(std::vector<MenuRow> rows);

// The rows with every submenu made when it opens made now, for a menu that
// is drawn whole at once.
std::vector<MenuRow> filledRows(std::vector<MenuRow> rows);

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
