/*
 * Finds shortcuts in nested lists by running visitPreOrder with a callback that returns false at
 * the first match. The pointers given back lead into the caller's list, so they hold only while
 * that list is neither changed nor destroyed. ancestorChain climbs by calling parentInPreOrder
 * anew for each step, so every level costs another walk from the top.
 */
#include "Library/LibraryWalk.hpp"

#include <algorithm>
#include <unordered_set>

namespace vellquin {

const Shortcut* firstInPreOrder(const std::vector<Shortcut>& list, ID<Shortcut> id) {
    const Shortcut* found = nullptr;
    visitPreOrder(list, [&](const Shortcut& shortcut) {
        if (shortcut.id == id) found = &shortcut;
        return found == nullptr;
    });
    return found;
}

const Shortcut* PreOrderFinder::find(const std::vector<Shortcut>& list, ID<Shortcut> id) {
    Index& index = lists_[&list];
    if (!index.walkedOnce) {
        index.walkedOnce = true;
        return firstInPreOrder(list, id);
    }
    if (index.byID.empty()) {
        visitPreOrder(list, [&index](const Shortcut& shortcut) {
            // emplace keeps an entry already there, so a repeated id still resolves to its first
            // occurrence, as in firstInPreOrder.
            index.byID.emplace(shortcut.id, &shortcut);
            return true;
        });
    }
    auto found = index.byID.find(id);
    return found == index.byID.end() ? nullptr : found->second;
}

const Shortcut* parentInPreOrder(const std::vector<Shortcut>& list, ID<Shortcut> id) {
    const Shortcut* found = nullptr;
    auto holds = [&](const Shortcut& member) { return member.id == id; };
    visitPreOrder(list, [&](const Shortcut& shortcut) {
        const GroupTarget* group = shortcut.target.groupTarget();
        if (group && std::any_of(group->members.begin(), group->members.end(), holds)) found = &shortcut;
        return found == nullptr;
    });
    return found;
}

std::vector<const Shortcut*> ancestorChain(const std::vector<Shortcut>& list, ID<Shortcut> id) {
    std::vector<const Shortcut*> chain;
    std::unordered_set<ID<Shortcut>> met{id};
    for (const Shortcut* parent = parentInPreOrder(list, id); parent && met.insert(parent->id).second;
         parent = parentInPreOrder(list, parent->id)) {
        chain.push_back(parent);
    }
    return chain;
}

std::size_t clampedIndex(std::optional<std::int64_t> index, std::size_t count) {
    // Compared as signed, so a negative index is not taken for a huge one. With a count of 3,
    // absent and 7 give 3, and -2 gives 0.
    if (!index || *index >= static_cast<std::int64_t>(count)) return count;
    if (*index <= 0) return 0;
    return static_cast<std::size_t>(*index);
}

} // namespace vellquin
