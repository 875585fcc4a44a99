#pragma once
// A proposal's entries for one bar: shortcuts to add or change, in order
// (a group carries its members inside its target), and shortcuts to take
// off.

#include "Proposal/BarDestination.hpp"
#include "Proposal/ProposedShortcut.hpp"
#include "Support/Hashing.hpp"

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vellquin {

struct ProposedBar {
    BarDestination destination = BarDestination::active();
    std::vector<ProposedShortcut> shortcuts;
    std::vector<ID<Shortcut>> removals;
    // The names the removed shortcuts had when proposed: their rows keep
    // them when the shortcuts have gone meanwhile.
    std::map<ID<Shortcut>, std::string> removalNames;

    ProposedBar() = default;
    ProposedBar(BarDestination destination, std::vector<ProposedShortcut> shortcuts,
                std::vector<ID<Shortcut>> removals = {})
        : destination(std::move(destination)), shortcuts(std::move(shortcuts)), removals(std::move(removals)) {}

    // Without "destination" the entries are for the bar showing;
    // "removalNames" is an object from id to name, read leniently.
    static ProposedBar fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(destination, shortcuts, removals, removalNames); }
    friend bool operator==(const ProposedBar&, const ProposedBar&) = default;
};

} // namespace vellquin
