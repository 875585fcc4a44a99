/*
 * Compares a shortcut's present place with a proposed one and puts either into words. Parents and
 * groups are looked up by walking the library's tree on each call, and a null parent stands for
 * the top level.
 */
#include "Proposal/LibraryPlace.hpp"

#include "Library/LibraryWalk.hpp"

#include <limits>

namespace vellquin::LibraryPlace {

namespace {

std::string inGroup(const Shortcut& group) {
    return "In \u201C" + group.name + "\u201D";
}

// Positions are kept as proposed; counting from 1 must not overflow.
std::string countedFromOne(std::int64_t position) {
    // Negative values can take the 1 directly, so -1 gives "0". The others are added as unsigned,
    // where even the largest int64_t has room for one more.
    if (position < 0) return std::to_string(position + 1);
    return std::to_string(static_cast<std::uint64_t>(position) + 1);
}

} // namespace

bool isAlready(const Library& library, ID<Shortcut> id, const Placement& placement) {
    const Shortcut* current = parentInPreOrder(library.shortcuts, id);
    const auto& wanted = placement.groupID();
    // One side is at the top level and the other in a group. Past this test, a wanted group means
    // that current is not null, which the lines below rely on.
    if (static_cast<bool>(current) != wanted.has_value()) return false;
    if (current && current->id != *wanted) return false;
    if (!placement.position()) return true;

    const std::vector<Shortcut>* siblings = &library.shortcuts;
    if (wanted) {
        const GroupTarget* group = current->target.groupTarget();
        if (!group) return false;
        siblings = &group->members;
    }
    // The index is counted from 0 among direct siblings only, so position 4 here is the place that
    // describe calls "at 5".
    for (std::size_t i = 0; i < siblings->size(); ++i) {
        if ((*siblings)[i].id == id) return static_cast<std::int64_t>(i) == *placement.position();
    }
    return false;
}

std::string describePlace(const Library& library, ID<Shortcut> id) {
    const Shortcut* parent = parentInPreOrder(library.shortcuts, id);
    return parent ? inGroup(*parent) : "On the bar";
}

std::string describe(const Library& library, const Placement& placement) {
    const Shortcut* group = placement.groupID() ? firstInPreOrder(library.shortcuts, *placement.groupID()) : nullptr;
    std::string text = group ? inGroup(*group) : "On the bar";
    if (placement.position()) text += ", at " + countedFromOne(*placement.position());
    return text;
}

} // namespace vellquin::LibraryPlace
