/*
 * Builds a place at the top level or in a group and carries it through JSON, where "kind" decides
 * whether "group" is read.
 */
#include "Proposal/Placement.hpp"

namespace vellquin {

Placement Placement::top(std::optional<std::int64_t> position) {
    return Placement(Kind::top, std::nullopt, position);
}

Placement Placement::inGroup(ID<Shortcut> group, std::optional<std::int64_t> position) {
    return Placement(Kind::group, group, position);
}

Placement Placement::fromJSON(const JSONReader& reader) {
    // The position is optional for both kinds, so it is read before the switch; it is kept as
    // given, with no range check here.
    auto position = reader.getIfPresent<std::int64_t>("position");
    switch (reader.get<Kind>("kind")) {
    case Kind::top: return top(position);
    case Kind::group: return inGroup(reader.get<ID<Shortcut>>("group"), position);
    }
    return top(position);
}

Json Placement::toJSON() const {
    Json out{{"kind", vellquin::toJSON(kind_)}};
    // Absent values are left out and not written as null, so a top placement without a position is
    // just its "kind".
    if (groupID_) out["group"] = groupID_->toJSON();
    if (position_) out["position"] = *position_;
    return out;
}

} // namespace vellquin
