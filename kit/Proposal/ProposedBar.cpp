/*
 * Carries one bar's entries between JSON and memory. A missing destination or list gets its
 * default on reading, and toJSON() leaves out empty removals and names, so both directions agree
 * on what absence means.
 */
#include "Proposal/ProposedBar.hpp"

#include "Library/TextBounds.hpp"

#include "Support/UUID.hpp"

namespace vellquin {

ProposedBar ProposedBar::fromJSON(const JSONReader& reader) {
    ProposedBar bar;
    bar.destination = reader.getIfPresent<BarDestination>("destination").value_or(BarDestination::active());
    bar.shortcuts = reader.getIfPresent<std::vector<ProposedShortcut>>("shortcuts").value_or(std::vector<ProposedShortcut>{});
    bar.removals = reader.getIfPresent<std::vector<ID<Shortcut>>>("removals").value_or(std::vector<ID<Shortcut>>{});
    if (reader.contains("removalNames") && reader.member("removalNames").isObject()) {
        const JSONReader names = reader.member("removalNames");
        for (const std::string& key : names.keys()) {
            const std::optional<UUID> id = UUID::parse(key);
            const Json& name = names.json().at(key);
            // Runs before the test below, so the length bound also covers names whose key is no id
            // and which are then skipped.
            TextBounds::checkMember(names, key, TextBounds::name);
            // A key that does not parse or a value that is no string costs only that one name. If
            // two keys parse to the same id, emplace keeps the first.
            if (id && name.is_string()) bar.removalNames.emplace(ID<Shortcut>(*id), name.get<std::string>());
        }
    }
    return bar;
}

Json ProposedBar::toJSON() const {
    Json out{{"destination", destination.toJSON()}, {"shortcuts", vellquin::toJSON(shortcuts)}};
    if (!removals.empty()) out["removals"] = vellquin::toJSON(removals);
    if (!removalNames.empty()) {
        Json names = Json::object();
        for (const auto& [id, name] : removalNames) names[id.description()] = name;
        out["removalNames"] = std::move(names);
    }
    return out;
}

} // namespace vellquin
