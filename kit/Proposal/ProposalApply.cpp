// Carrying out a reviewed bar on its library.
#include "Library/LibraryWalk.hpp"
#include "Proposal/LibraryPlace.hpp"
#include "Proposal/ProposalReview.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace vellquin {

namespace {

// A placement without a position means the end of its list.
Library::OutlineDestination outlineDestination(const Placement& placement) {
    return Library::OutlineDestination(placement.groupID(),
                                       placement.position().value_or(std::numeric_limits<std::int64_t>::max()));
}

// Library::move does nothing for these; they are told apart here so that a
// move left undone is reported.
bool canMove(const Library& library, ID<Shortcut> id, const Library::OutlineDestination& to) {
    if (!to.parent) return true;
    const Shortcut* group = firstInPreOrder(library.shortcuts, *to.parent);
    return group && group->isGroup() && !library.isSelfOrInside(*to.parent, id);
}

std::unordered_set<ID<Shortcut>> idsInside(const Shortcut& shortcut) {
    std::unordered_set<ID<Shortcut>> out;
    if (const GroupTarget* group = shortcut.target.groupTarget()) {
        visitPreOrder(group->members, [&](const Shortcut& member) {
            out.insert(member.id);
            return true;
        });
    }
    return out;
}

// Whether writing the group over the one in the tree would put one of its
// members on the bar a second time (the tree changed since the review).
bool bringsAnIDFromElsewhere(const Library& library, const Shortcut& current, const Shortcut& written) {
    std::unordered_set<ID<Shortcut>> incoming = idsInside(written);
    if (incoming.empty()) return false;
    std::unordered_set<ID<Shortcut>> own = idsInside(current);
    return !visitPreOrder(library.shortcuts, [&](const Shortcut& s) {
        return !(incoming.contains(s.id) && !own.contains(s.id));
    });
}

} // namespace

std::vector<ID<Shortcut>> BarReview::apply(Library& library) const {
    std::vector<ID<Shortcut>> notWritten;
    for (const ItemReview& item : items) {
        // Members travel inside their group's shortcut.
        if (item.depth != 0 || !item.verdict.writes()) continue;
        if (item.verdict.kind() == Verdict::Kind::removed) {
            Library::remove(item.id, library.shortcuts);
            continue;
        }
        if (!item.shortcut) continue;
        const Shortcut& written = *item.shortcut;

        // The library as it is now decides the path, not the verdict.
        if (const Shortcut* current = firstInPreOrder(library.shortcuts, item.id)) {
            if (bringsAnIDFromElsewhere(library, *current, written)) {
                notWritten.push_back(item.id);
                continue;
            }
            library.update(written);
            // Where the review saw it in place, it stays in place.
            if (item.placement && !LibraryPlace::isAlready(library, item.id, *item.placement)) {
                auto to = outlineDestination(*item.placement);
                if (canMove(library, item.id, to)) {
                    library.move(item.id, to);
                } else {
                    notWritten.push_back(item.id);
                }
            }
            continue;
        }

        if (!item.placement || item.placement->kind() == Placement::Kind::top) {
            if (!library.add(written)) {
                notWritten.push_back(item.id);
            } else if (item.placement && item.placement->position()) {
                // Appended last; brought to its place among the others, as a
                // move to the clamped index would, without copying the tree.
                auto& top = library.shortcuts;
                std::size_t at = clampedIndex(item.placement->position(), top.size() - 1);
                std::rotate(top.begin() + static_cast<std::ptrdiff_t>(at), top.end() - 1, top.end());
            }
            continue;
        }
        // Into a group; a position below 0 puts it first, past the end last.
        try {
            library.addMember(written, *item.placement->groupID(), item.placement->position());
        } catch (const LibraryError&) {
            notWritten.push_back(item.id);
        }
    }
    return notWritten;
}

} // namespace vellquin
