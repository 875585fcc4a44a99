// The Manager's outline of a bar's tree: its rows, what a drag of rows
// moves where, and the moves themselves.
#include "Library/Library.hpp"

#include "Library/LibraryWalk.hpp"

#include <algorithm>

namespace vellquin {

namespace {

void appendRows(const std::vector<Shortcut>& list, std::optional<ID<Shortcut>> parent, std::int64_t depth,
                const std::unordered_set<ID<Shortcut>>& expanded, std::vector<Library::OutlineRow>& rows) {
    for (const Shortcut& shortcut : list) {
        rows.emplace_back(shortcut.id, parent, depth);
        const GroupTarget* group = shortcut.target.groupTarget();
        if (group && expanded.contains(shortcut.id)) appendRows(group->members, shortcut.id, depth + 1, expanded, rows);
    }
}

std::optional<std::int64_t> indexOf(const std::vector<ID<Shortcut>>& ids, ID<Shortcut> id) {
    auto found = std::find(ids.begin(), ids.end(), id);
    if (found == ids.end()) return std::nullopt;
    return found - ids.begin();
}

} // namespace

std::vector<Library::OutlineRow> Library::outline(const std::unordered_set<ID<Shortcut>>& expanded) const {
    std::vector<OutlineRow> rows;
    appendRows(shortcuts, std::nullopt, 0, expanded, rows);
    return rows;
}

std::optional<Library::OutlineMove> Library::outlineMove(const std::set<std::int64_t>& from, std::int64_t to,
                                                         const std::unordered_set<ID<Shortcut>>& expanded) const {
    const std::vector<OutlineRow> rows = outline(expanded);
    const auto count = static_cast<std::int64_t>(rows.size());
    if (from.empty() || *from.begin() < 0 || *from.begin() >= count) return std::nullopt;
    // Only the first dragged row moves.
    const ID<Shortcut> moving = rows[static_cast<std::size_t>(*from.begin())].id;
    if (!firstInPreOrder(shortcuts, moving)) return std::nullopt;

    // The nearest row above the drop that is not itself dragged.
    const OutlineRow* above = nullptr;
    for (std::int64_t offset = to > 0 ? std::min(to, count) - 1 : -1; offset >= 0; --offset) {
        if (!from.contains(offset)) {
            above = &rows[static_cast<std::size_t>(offset)];
            break;
        }
    }

    // Under an expanded group's own row the drop lands inside it; anywhere
    // else in the same list as the row above, after it.
    std::optional<ID<Shortcut>> parent;
    if (above) {
        const Shortcut* shown = firstInPreOrder(shortcuts, above->id);
        bool opensInto = shown && shown->isGroup() && expanded.contains(above->id);
        parent = opensInto ? std::optional<ID<Shortcut>>(above->id) : above->parent;
    }
    if (parent && isSelfOrInside(*parent, moving)) return std::nullopt;

    std::vector<ID<Shortcut>> siblings;
    const std::vector<Shortcut>* list = &shortcuts;
    if (parent) {
        const Shortcut* group = firstInPreOrder(shortcuts, *parent);
        list = group && group->isGroup() ? &group->target.groupTarget()->members : nullptr;
    }
    if (list) {
        for (const Shortcut& shortcut : *list) siblings.push_back(shortcut.id);
    }

    // Counted in the list as it stands once the moving shortcut is out of it.
    const std::optional<std::int64_t> current = indexOf(siblings, moving);
    std::int64_t index = 0;
    if (!above || (parent && above->id == *parent)) {
        index = 0;
    } else if (auto i = indexOf(siblings, above->id)) {
        index = *i + 1;
        if (current && *current <= *i) index -= 1;
    } else {
        index = static_cast<std::int64_t>(std::count_if(siblings.begin(), siblings.end(),
                                                        [&](ID<Shortcut> id) { return id != moving; }));
    }
    if (current == index) return std::nullopt;
    return OutlineMove{moving, OutlineDestination(parent, index)};
}

void Library::move(ID<Shortcut> id, const OutlineDestination& destination) {
    const Shortcut* found = firstInPreOrder(shortcuts, id);
    if (!found) return;
    Shortcut moving = *found;
    if (destination.parent) {
        const Shortcut* parent = firstInPreOrder(shortcuts, *destination.parent);
        if (!parent || !parent->isGroup() || isSelfOrInside(*destination.parent, id)) return;
    }

    // Worked on a copy: in an unrepaired tree the destination can vanish
    // with the removal, and the shortcut must not vanish with it.
    std::vector<Shortcut> list = shortcuts;
    remove(id, list);
    if (!destination.parent) {
        std::size_t at = clampedIndex(destination.index, list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(moving));
        shortcuts = std::move(list);
        return;
    }
    bool inserted = false;
    inList(*destination.parent, list, [&](std::vector<Shortcut>& holder, std::int64_t index) {
        GroupTarget* group = holder[static_cast<std::size_t>(index)].target.groupTarget();
        if (!group) return;
        std::size_t at = clampedIndex(destination.index, group->members.size());
        group->members.insert(group->members.begin() + static_cast<std::ptrdiff_t>(at), std::move(moving));
        inserted = true;
    });
    if (inserted) shortcuts = std::move(list);
}

std::vector<Shortcut> Library::groupsThatCanHold(ID<Shortcut> id) const {
    const Shortcut* parent = parentInPreOrder(shortcuts, id);
    std::vector<Shortcut> out;
    visitPreOrder(shortcuts, [&](const Shortcut& shortcut) {
        if (!shortcut.isGroup()) return true;
        if (parent && shortcut.id == parent->id) return true;
        if (shortcut.id == id) return true;
        auto chain = ancestorChain(shortcuts, shortcut.id);
        if (std::any_of(chain.begin(), chain.end(), [&](const Shortcut* group) { return group->id == id; })) return true;
        out.push_back(shortcut);
        return true;
    });
    return out;
}

void Library::moveToPositionOf(ID<Shortcut> id, ID<Shortcut> otherID) {
    if (id == otherID) return;
    auto isMoving = [&](const Shortcut& shortcut) { return shortcut.id == id; };
    auto found = std::find_if(shortcuts.begin(), shortcuts.end(), isMoving);
    if (found == shortcuts.end()) return;
    Shortcut moving = *found;
    remove(id, shortcuts);
    // Just before the other shortcut, or at the end when it is not at the
    // top level.
    auto other = std::find_if(shortcuts.begin(), shortcuts.end(), [&](const Shortcut& s) { return s.id == otherID; });
    shortcuts.insert(other, std::move(moving));
}

} // namespace vellquin
