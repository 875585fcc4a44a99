#pragma once
// The row a divider shortcut becomes in a menu of shortcuts: a heading when
// it has a name, a line when it has none. A tray host draws its own rows,
// so a divider's colour and opacity do not show there.

#include "Core/ShortcutMenu.hpp"
#include "Library/Shortcut.hpp"

namespace vellquin {

struct DividerMenuItem {
    // A section heading titled with the divider's trimmed name, or a
    // separator when the name is blank.
    static ShortcutMenu::Row item(const Shortcut& divider);
};

} // namespace vellquin
