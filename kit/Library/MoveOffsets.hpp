#pragma once
// Reordering a list by a set of positions and a destination counted in the
// list as it was before the move: the chosen elements, in their old order,
// end up just before the element that stood at the destination. Used for
// bars, top-level shortcuts and group members.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <vector>

namespace vellquin {

// Positions past the end name nothing and are passed over; a destination
// past the end means the end.
template <class T>
void moveOffsets(std::vector<T>& list, const std::set<std::size_t>& offsets, std::size_t destination) {
    std::vector<T> moved;
    std::size_t before = 0;
    for (std::size_t offset : offsets) {
        if (offset >= list.size()) continue;
        moved.push_back(std::move(list[offset]));
        if (offset < destination) ++before;
    }
    if (moved.empty()) return;
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
        if (*it < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    std::size_t insertion = std::min(destination - before, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(insertion), std::make_move_iterator(moved.begin()),
                std::make_move_iterator(moved.end()));
}

} // namespace vellquin
