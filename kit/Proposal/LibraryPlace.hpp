#pragma once
// Where a shortcut sits on its bar, for the review's "Place" row and for
// applying: whether it already stands where a placement puts it, and the
// texts that name a place ("On the bar", In “Tools”, at 5).

#include "Library/Library.hpp"
#include "Proposal/Placement.hpp"

#include <string>

namespace vellquin::LibraryPlace {

// True when the shortcut's parent (none at the top level) is the
// placement's group and, when the placement has a position, its index
// among the siblings is that position.
bool isAlready(const Library& library, ID<Shortcut> id, const Placement& placement);

// "On the bar", or "In “" + the parent group's name + "”"; never a position.
std::string describePlace(const Library& library, ID<Shortcut> id);

// The same for a placement, followed by ", at " and the position counted
// from 1 when it has one.
std::string describe(const Library& library, const Placement& placement);

} // namespace vellquin::LibraryPlace
