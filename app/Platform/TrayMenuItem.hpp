#pragma once
// One row of a tray item's menu, as the feature code describes it. DBusMenu
// turns a list of these into what a tray host draws.

#include "Platform/MenuImage.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace vellquin {

struct TrayMenuItem {
    enum class Type { standard, separator };
    enum class ToggleType { none, checkmark, radio };

    Type type = Type::standard;
    // Plain text, shown as written: an underscore is a character, not an
    // access-key mark.
    std::string label;
    bool enabled = true;
    bool visible = true;
    ToggleType toggleType = ToggleType::none;
    bool toggled = false;
    // A PNG image shown beside the label; empty for none.
    MenuImage iconPNG;
    // The key that chooses the row while the app's own popup menu shows
    // ("1", "Ctrl+Q"); empty for none. DBusMenu leaves it out: hosts draw
    // their menus themselves and the app never sees a key pressed there.
    std::string keyEquivalent;
    // The row's tool tip, made when the app's own popup menu draws the row;
    // unset or empty: none. DBusMenu leaves it out: hosts show no tool tips.
    std::function<std::string()> toolTip;
    // The context menu of the shortcut the row opens, made when it is about
    // to show: while Alt is held the app's own popup menu shows it as the
    // row's submenu instead of the row's key and tool tip. Unset: none.
    // DBusMenu leaves it out: the app never sees a key held in a host's menu.
    std::function<std::vector<TrayMenuItem>()> context;
    // Rows of a submenu; a row with children opens them instead of acting.
    std::vector<TrayMenuItem> children;
    // A submenu whose rows are made when a host is about to show it (and
    // made again each time, so they are current): until the first time,
    // hosts see an empty submenu. A row with `fill` opens its rows instead
    // of acting. Given again with the same `fillKey`, the row keeps the rows
    // made for it.
    std::function<std::vector<TrayMenuItem>()> fill;
    std::string fillKey;
    // A divider's own colour (red, green, blue, 0 to 1) and opacity, for a
    // separator's line or a heading's text. Only the app's own popup menu
    // draws them: a tray host draws its separators and headings itself.
    // No colour: the menu's text colour at that opacity.
    std::optional<std::array<double, 3>> dividerColour;
    double dividerOpacity = 1;
    bool drawsDivider() const { return dividerColour.has_value() || dividerOpacity < 1; }
    // A click on an enabled, visible row.
    std::function<void()> onClicked;

    static TrayMenuItem separator() {
        TrayMenuItem item;
        item.type = Type::separator;
        return item;
    }
    static TrayMenuItem action(std::string label, std::function<void()> onClicked) {
        TrayMenuItem item;
        item.label = std::move(label);
        item.onClicked = std::move(onClicked);
        return item;
    }
};

} // namespace vellquin
