#pragma once
// The menu of a group shortcut, as rows (ShortcutMenu::Row, for the tray and
// the popup menu alike): one row per member with its picture,
// nested groups as submenus, dividers as divider rows, the digits 1 to 9 as
// the keys of the first nine members that open something, then a separator
// and the group's edit row.
//
// Each row that opens something carries where it opens (OpensIn) as its
// tool tip and its shortcut's context rows, which only the app's own popup
// menu shows: there holding Alt turns the row into a submenu of them. A
// tray host draws its menus itself and never sees the key. Main thread only.

#include "Features/Icons/IconRenderer.hpp"
#include "Core/ShortcutMenu.hpp"
#include "Library/ID.hpp"
#include "Library/Library.hpp"
#include "Library/Shortcut.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

struct GroupMenuBuilder {
    // A shortcut's picture at menu size (16 points) as a PNG; empty for none.
    using Picture = std::function<MenuImage(const Shortcut&)>;
    using Open = std::function<void(const Shortcut&)>;
    using Edit = std::function<void(ID<Shortcut>)>;
    // Where a shortcut opens (OpensIn::description); none: no tool tip.
    using Describe = std::function<std::optional<std::string>(const Shortcut&)>;
    // A shortcut's context rows (the ones its tray item's menu shows).
    using ContextRows = std::function<std::vector<ShortcutMenu::Row>(ID<Shortcut>)>;

    // The rows of the group's menu; the library is searched for the group's
    // members by id. Unset functions do nothing (no pictures, nothing opens,
    // no tool tips, no context rows). A row asks `opensIn` only when its
    // tool tip is made, and `contextRows` only when Alt is held over it.
    static std::vector<ShortcutMenu::Row> menu(const Shortcut& group, const Library& library, const Picture& icons,
                                               const Open& open, const Edit& edit, const Describe& opensIn = {},
                                               const ContextRows& contextRows = {});
    // The tool tip of a row that opens the shortcut: where it opens and,
    // when it has context rows, how to reach them ("…. Hold Alt to choose
    // where.", or "Hold Alt for its menu." when where is unknown).
    static std::function<std::string()> toolTip(const Describe& opensIn, const Shortcut& shortcut,
                                                bool hasContext = false);
    // Gives a row that opens the shortcut its tool tip and context rows.
    static void addOpening(ShortcutMenu::Row& row, const Shortcut& shortcut, const Describe& opensIn,
                           const ContextRows& contextRows);

    // Pictures from the renderer: the shortcut's glyph at 16 points, a text
    // glyph drawn as its letters or emoji. The renderer must outlive it.
    static Picture picture(IconRenderer& icons);

    // The key of the count-th member that opens something, counted from 1:
    // "1" to "9", empty past the ninth.
    static std::string keyEquivalent(std::int64_t count);
};

} // namespace vellquin
