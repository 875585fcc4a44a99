#pragma once
// What the tree queries, the outline and the repair share: the pre-order
// walk (each shortcut, then everything inside it, then its next sibling)
// and lookups that point into the tree instead of copying out of it.

#include "Library/Shortcut.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellquin {

// Calls visit(shortcut) in pre-order until it returns false; gives false
// when the walk was stopped. It keeps its own stack, so a deep tree costs
// no recursion.
template <class Visit>
bool visitPreOrder(const std::vector<Shortcut>& list, Visit&& visit) {
    std::vector<std::pair<const std::vector<Shortcut>*, std::size_t>> stack{{&list, 0}};
    while (!stack.empty()) {
        auto& [current, index] = stack.back();
        if (index == current->size()) {
            stack.pop_back();
            continue;
        }
        const Shortcut& shortcut = (*current)[index++];
        if (!visit(shortcut)) return false;
        if (const GroupTarget* group = shortcut.target.groupTarget()) stack.emplace_back(&group->members, 0);
    }
    return true;
}

// The first shortcut in pre-order with the id, or nullptr.
const Shortcut* firstInPreOrder(const std::vector<Shortcut>& list, ID<Shortcut> id);

// firstInPreOrder for id after id over the same unchanged lists: a list's
// first lookup walks it, the next ones index it once, so n ids cost a walk
// rather than n (20,000 ids over a bar of 25,000 took seconds).
class PreOrderFinder {
public:
    const Shortcut* find(const std::vector<Shortcut>& list, ID<Shortcut> id);

private:
    struct Index {
        bool walkedOnce = false;
        std::unordered_map<ID<Shortcut>, const Shortcut*> byID;
    };
    std::unordered_map<const std::vector<Shortcut>*, Index> lists_;
};

// The first group in pre-order whose own members hold the id, or nullptr.
const Shortcut* parentInPreOrder(const std::vector<Shortcut>& list, ID<Shortcut> id);

// Parent after parent, nearest first. In an unrepaired tree a group can
// hold a shortcut with its own id, and the parent of that id is then the
// group again: the chain ends at the first id met a second time (the
// starting id included), so it is always finite.
std::vector<const Shortcut*> ancestorChain(const std::vector<Shortcut>& list, ID<Shortcut> id);

// A place in a list of count elements: absent or past the end is the end,
// below 0 the start.
std::size_t clampedIndex(std::optional<std::int64_t> index, std::size_t count);

} // namespace vellquin
