#include "Proposal/ShortcutMove.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

ShortcutMove ShortcutMove::fromJSON(const JSONReader& reader) {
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

std::size_t std::hash<vellquin::ShortcutMove>::operator()(const vellquin::ShortcutMove& move) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, move.id);
    vellquin::hashField(seed, move.from);
    vellquin::hashField(seed, move.to);
    vellquin::hashField(seed, move.name);
    return seed;
}
