// Carrying out a reviewed bar on its library.
#include "Library/LibraryWalk.hpp"
#include "Proposal/LibraryPlace.hpp"
#include "Proposal/ProposalReview.hpp"

#include <algorithm>
#include <limits>
#include <optional>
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

// Library::remove for each id at once: every shortcut with one of the ids,
// at any depth, goes with everything inside it.
void removeAll(const std::unordered_set<ID<Shortcut>>& ids, std::vector<Shortcut>& from) {
    std::erase_if(from, [&](const Shortcut& shortcut) { return ids.contains(shortcut.id); });
    for (Shortcut& shortcut : from) {
        if (GroupTarget* group = shortcut.target.groupTarget()) removeAll(ids, group->members);
    }
}

} // namespace

std::vector<ID<Shortcut>> BarReview::apply(Library& library) const {
    std::vector<ID<Shortcut>> notWritten;
    // Removals wait and go in one pass over the tree: one walk each made a
    // bar of 20,000 removals cost seconds. They commute with one another;
    // anything else that looks at the tree first lets them go.
    std::unordered_set<ID<Shortcut>> removing;
    auto removePending = [&] {
        if (removing.empty()) return;
        removeAll(removing, library.shortcuts);
        removing.clear();
    };
    // Every id the tree holds, gathered once and kept up to date across
    // additions at the top, so that an addition costs no walk of its own.
    // Forgotten by whatever else changes which ids the tree holds.
    std::optional<std::unordered_set<ID<Shortcut>>> held;
    auto heldIDs = [&]() -> const std::unordered_set<ID<Shortcut>>& {
        removePending();
        if (!held) {
            held.emplace();
            visitPreOrder(library.shortcuts, [&](const Shortcut& s) {
                held->insert(s.id);
                return true;
            });
        }
        return *held;
    };
    for (const ItemReview& item : items) {
        // Members travel inside their group's shortcut.
        if (item.depth != 0 || !item.verdict.writes()) continue;
        if (item.verdict.kind() == Verdict::Kind::removed) {
            removing.insert(item.id);
            held.reset();
            continue;
        }
        if (!item.shortcut) continue;
        const Shortcut& written = *item.shortcut;

        // The library as it is now decides the path, not the verdict.
        if (heldIDs().contains(item.id)) {
            const Shortcut* current = firstInPreOrder(library.shortcuts, item.id);
            if (bringsAnIDFromElsewhere(library, *current, written)) {
                notWritten.push_back(item.id);
                continue;
            }
            library.update(written);
            // A group's members may have changed.
            held.reset();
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

        // Two shortcuts with one id would make every later lookup ambiguous
        // (as Library::add refuses them).
        std::unordered_set<ID<Shortcut>> incoming = idsInside(written);
        incoming.insert(written.id);
        const std::unordered_set<ID<Shortcut>>& ids = heldIDs();
        if (std::any_of(incoming.begin(), incoming.end(), [&](ID<Shortcut> id) { return ids.contains(id); })) {
            notWritten.push_back(item.id);
            continue;
        }
        if (!item.placement || item.placement->kind() == Placement::Kind::top) {
            auto& top = library.shortcuts;
            top.push_back(written);
            held->insert(incoming.begin(), incoming.end());
            if (item.placement && item.placement->position()) {
                // Appended last; brought to its place among the others, as a
                // move to the clamped index would, without copying the tree.
                std::size_t at = clampedIndex(item.placement->position(), top.size() - 1);
                std::rotate(top.begin() + static_cast<std::ptrdiff_t>(at), top.end() - 1, top.end());
            }
            continue;
        }
        // Into a group; a position below 0 puts it first, past the end last.
        try {
            library.addMember(written, *item.placement->groupID(), item.placement->position());
            held->insert(incoming.begin(), incoming.end());
        } catch (const LibraryError&) {
            notWritten.push_back(item.id);
        }
    }
    removePending();
    return notWritten;
}

} // namespace vellquin
