#pragma once
// Menus as text, for comparing whole trees of rows: one line a row,
// children indented by two spaces. An item shows " ✓" when on, " ·" when
// off and nothing without a state; "[img]" when it has a picture, "[key]"
// its key, "(disabled)" when it cannot be chosen; a submenu ends in " >", a
// section starts with "# ", a separator is "—". A submenu made when it
// opens shows what it makes now.

#include "Core/ShortcutMenu.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellquin::testing {

inline void describe(const std::vector<ShortcutMenu::Row>& rows, int depth, std::string& out) {
    using Kind = ShortcutMenu::Row::Kind;
    for (const ShortcutMenu::Row& row : rows) {
        out += std::string(2 * depth, ' ');
        switch (row.kind) {
        case Kind::separator: out += "—"; break;
        case Kind::section: out += "# " + row.title; break;
        case Kind::item:
        case Kind::submenu:
            out += row.title;
            if (row.isOn) out += *row.isOn ? " ✓" : " ·";
            if (row.kind == Kind::submenu) out += " >";
            break;
        }
        if (!row.image.empty()) out += " [img]";
        if (!row.keyEquivalent.empty()) out += " [" + row.keyEquivalent + "]";
        if (!row.isEnabled) out += " (disabled)";
        out += "\n";
        describe(row.fill ? row.fill() : row.children, depth + 1, out);
    }
}

inline std::string text(const std::vector<ShortcutMenu::Row>& rows) {
    std::string out;
    describe(rows, 0, out);
    return out;
}

// The row at a path of titles (a section's children count as its own).
inline std::optional<ShortcutMenu::Row> find(const std::vector<ShortcutMenu::Row>& rows,
                                             std::vector<std::string> path) {
    for (const ShortcutMenu::Row& row : rows) {
        if (row.title != path.front()) continue;
        if (path.size() == 1) return row;
        return find(row.fill ? row.fill() : row.children, std::vector<std::string>(path.begin() + 1, path.end()));
    }
    return std::nullopt;
}

// Chooses the row at the path; a failure when it has no action.
inline void choose(const std::vector<ShortcutMenu::Row>& rows, const std::vector<std::string>& path) {
    const std::optional<ShortcutMenu::Row> row = find(rows, path);
    if (!row || !row->action) {
        ADD_FAILURE() << "no row to choose at " << path.back();
        return;
    }
    row->action();
}

} // namespace vellquin::testing
