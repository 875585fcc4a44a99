/*
 * Turns a proposed move into JSON and back, leaving "from" and "name" out of the output when they
 * are not set.
 */
#include "Proposal/ShortcutMove.hpp"

#include "Library/TextBounds.hpp"

namespace vellquin {

ShortcutMove ShortcutMove::fromJSON(const JSONReader& reader) {
    // Checked before any member is decoded, so a name that fails ends the read first.
    TextBounds::checkMember(reader, "name", TextBounds::name);
    auto id = reader.get<ID<Shortcut>>("id");
    auto from = reader.getIfPresent<ID<Bar>>("from");
    ShortcutMove move(id, from, reader.get<BarDestination>("to"));
    move.name = reader.getLenient<std::string>("name");
    return move;
}

Json ShortcutMove::toJSON() const {
    Json out{{"id", id.toJSON()}, {"to", to.toJSON()}};
    if (from) out["from"] = from->toJSON();
    if (name) out["name"] = *name;
    return out;
}

} // namespace vellquin
