/*
 * Walks a group's members in library order and turns them into menu rows, calling itself for
 * nested groups so that their rows come back as submenus. The rows hold copies of the callbacks
 * and shortcuts they need, so they keep working after the builder has returned. One path vector is
 * shared by the whole walk, and each level must leave it as it found it.
 */
#include "Features/MenuBar/GroupMenuBuilder.hpp"

#include "Features/MenuBar/DividerMenuItem.hpp"
#include "Support/MenuTitle.hpp"

#include <algorithm>

namespace vellquin {

using Row = ShortcutMenu::Row;

namespace {
constexpr double menuPointSize = 16;
} // namespace

GroupMenuBuilder::Picture GroupMenuBuilder::picture(IconRenderer& icons) {
    return [&icons](const Shortcut& shortcut) { return icons.menuPNG(icons.glyph(shortcut, menuPointSize), menuPointSize); };
}

std::function<std::string()> GroupMenuBuilder::toolTip(const Describe& opensIn, const Shortcut& shortcut,
                                                       bool hasContext) {
    // Without context rows there is nothing to add to the place itself, so an unset opensIn gives
    // an empty function rather than a tool tip with no text.
    if (!hasContext) {
        if (!opensIn) return {};
        return [opensIn, shortcut] { return opensIn(shortcut).value_or(""); };
    }
    // Here a function is returned even when opensIn is unset, because the Alt hint has to show
    // anyway. A place of "In a panel" reads "In a panel. Hold Alt to choose where."
    return [opensIn, shortcut] {
        const std::optional<std::string> where = opensIn ? opensIn(shortcut) : std::nullopt;
        if (!where || where->empty()) return std::string("Hold Alt for its menu.");
        return *where + ". Hold Alt to choose where.";
    };
}

void GroupMenuBuilder::addOpening(Row& row, const Shortcut& shortcut, const Describe& opensIn,
                                  const ContextRows& contextRows) {
    row.toolTip = toolTip(opensIn, shortcut, contextRows != nullptr);
    if (contextRows) row.context = [contextRows, id = shortcut.id] { return contextRows(id); };
}

std::string GroupMenuBuilder::keyEquivalent(std::int64_t count) {
    // A key is a single digit, so a count of 10 gives no key, and neither does 0.
    if (count < 1 || count > 9) return {};
    return std::to_string(count);
}

namespace {

// `path` holds the groups being built around this one: a group met again
// there (only in a tree that was never repaired) gets no submenu, so its
// menu cannot recurse forever.
std::vector<Row> groupRows(const Shortcut& group, const Library& library, const GroupMenuBuilder::Picture& icons,
                           const GroupMenuBuilder::Open& open, const GroupMenuBuilder::Edit& edit,
                           const GroupMenuBuilder::Describe& opensIn, const GroupMenuBuilder::ContextRows& contextRows,
                           std::vector<ID<Shortcut>>& path) {
    // Pushed before the members are read and popped at the end, so path holds just the chain of
    // open groups. A group that appears twice side by side still gets its full submenu both times.
    path.push_back(group.id);
    std::vector<Row> rows;
    const std::vector<Shortcut> members = library.members(group.id);
    if (members.empty()) rows.push_back(Row::disabled("No shortcuts yet"));

    // Counts only members that open something: for a divider, A, a group and B, A gets "1" and B
    // gets "2". Each submenu starts its own count.
    std::int64_t openable = 0;
    for (const Shortcut& member : members) {
        if (member.isDivider()) {
            rows.push_back(DividerMenuItem::item(member));
            continue;
        }
        Row row;
        if (member.isGroup()) {
            // Nesting goes as deep as the library's own tree.
            const bool isAround = std::find(path.begin(), path.end(), member.id) != path.end();
            row = Row::submenu(shortenedForMenu(member.name, 44),
                               isAround ? std::vector<Row>{} : groupRows(member, library, icons, open, edit, opensIn, contextRows, path));
        } else {
            row = Row::item(shortenedForMenu(member.name, 44), [open, member] {
                if (open) open(member);
            });
            row.keyEquivalent = GroupMenuBuilder::keyEquivalent(++openable);
            GroupMenuBuilder::addOpening(row, member, opensIn, contextRows);
        }
        // Groups get pictures too; dividers have already left the loop.
        if (icons) row.image = icons(member);
        rows.push_back(std::move(row));
    }

    rows.push_back(Row::separator());
    rows.push_back(Row::item("Edit " + shortenedForMenu(group.name, 30) + "…", [edit, id = group.id] {
        if (edit) edit(id);
    }));
    path.pop_back();
    return rows;
}

} // namespace

std::vector<Row> GroupMenuBuilder::menu(const Shortcut& group, const Library& library, const Picture& icons,
                                        const Open& open, const Edit& edit, const Describe& opensIn,
                                        const ContextRows& contextRows) {
    std::vector<ID<Shortcut>> path;
    return groupRows(group, library, icons, open, edit, opensIn, contextRows, path);
}

} // namespace vellquin
