#pragma once
// The row a divider shortcut becomes in a menu of shortcuts: a heading when
// it has a name, a line when it has none, with the divider's colour (its
// colour tint, when the hex text reads) and opacity (1 without one). A tray
// host draws its own rows, so they show only in the app's own popup menus.

#include "Core/ShortcutMenu.hpp"
#include "Library/Shortcut.hpp"

namespace vellquin {

struct DividerMenuItem {
    // A section heading titled with the divider's trimmed name, or a
    // separator when the name is blank.
    static ShortcutMenu::Row item(const Shortcut& divider);
};

} // namespace vellquin
