/*
 * Holds a group's member shortcuts and converts them to and from the "members" array, keeping
 * their order.
 */
#include "Library/GroupTarget.hpp"

#include "Library/Shortcut.hpp"

namespace vellquin {

// The special members are defined here because copying, moving or destroying the vector needs the
// complete Shortcut, which the header only declares.
GroupTarget::GroupTarget() = default;
GroupTarget::GroupTarget(std::vector<Shortcut> members) : members(std::move(members)) {}
GroupTarget::GroupTarget(const GroupTarget&) = default;
GroupTarget::GroupTarget(GroupTarget&&) noexcept = default;
GroupTarget& GroupTarget::operator=(const GroupTarget&) = default;
GroupTarget& GroupTarget::operator=(GroupTarget&&) noexcept = default;
GroupTarget::~GroupTarget() = default;

GroupTarget GroupTarget::fromJSON(const JSONReader& reader) {
    return GroupTarget(reader.get<std::vector<Shortcut>>("members"));
}

Json GroupTarget::toJSON() const {
    // The qualified name is needed: inside this method a plain toJSON would find the member and
    // hide the free function.
    return Json{{"members", vellquin::toJSON(members)}};
}

bool operator==(const GroupTarget& a, const GroupTarget& b) {
    return a.members == b.members;
}

} // namespace vellquin
