#include "Proposal/ProposedBar.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

ProposedBar ProposedBar::fromJSON(const JSONReader& reader) {
    ProposedBar bar;
    bar.destination = reader.getIfPresent<BarDestination>("destination").value_or(BarDestination::active());
    bar.shortcuts = reader.getIfPresent<std::vector<ProposedShortcut>>("shortcuts").value_or(std::vector<ProposedShortcut>{});
    bar.removals = reader.getIfPresent<std::vector<ID<Shortcut>>>("removals").value_or(std::vector<ID<Shortcut>>{});
    return bar;
}

Json ProposedBar::toJSON() const {
    Json out{{"destination", destination.toJSON()}, {"shortcuts", vellquin::toJSON(shortcuts)}};
    if (!removals.empty()) out["removals"] = vellquin::toJSON(removals);
    return out;
}

} // namespace vellquin

std::size_t std::hash<vellquin::ProposedBar>::operator()(const vellquin::ProposedBar& bar) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, bar.destination);
    for (const auto& shortcut : bar.shortcuts) vellquin::hashField(seed, shortcut);
    for (const auto& id : bar.removals) vellquin::hashField(seed, id);
    return seed;
}
