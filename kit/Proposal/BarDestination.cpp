/*
 * Builds the three kinds of destination and carries them through JSON, where "kind" decides which
 * other member is read or written: "id" for an existing bar, "name" for a new one. Reading goes
 * through the same factories as other callers, so an id or name is set only for the kind that uses
 * it.
 */
#include "Proposal/BarDestination.hpp"

#include "Library/TextBounds.hpp"

namespace vellquin {

BarDestination BarDestination::active() {
    return BarDestination(Kind::active, std::nullopt, {});
}

BarDestination BarDestination::existing(ID<Bar> id) {
    return BarDestination(Kind::existing, id, {});
}

BarDestination BarDestination::newBar(std::string name) {
    return BarDestination(Kind::newBar, std::nullopt, std::move(name));
}

BarDestination BarDestination::fromJSON(const JSONReader& reader) {
    switch (reader.get<Kind>("kind")) {
    case Kind::active: return active();
    case Kind::existing: return existing(reader.get<ID<Bar>>("id"));
    case Kind::newBar:
        TextBounds::checkMember(reader, "name", TextBounds::name);
        return newBar(reader.get<std::string>("name"));
    }
    // Each kind returns inside the switch; this gives the function a value on the path after it.
    return active();
}

Json BarDestination::toJSON() const {
    Json out{{"kind", vellquin::toJSON(kind_)}};
    if (kind_ == Kind::existing && barID_) out["id"] = barID_->toJSON();
    if (kind_ == Kind::newBar) out["name"] = name_;
    return out;
}

} // namespace vellquin
