#pragma once
#include "Library/Shortcut.hpp"
#include "Proposal/BarDestination.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace vellquin {

// A shortcut or group to carry from one bar to another; without "from" the
// review looks for it on every bar.
struct ShortcutMove {
    ID<Shortcut> id;
    std::optional<ID<Bar>> from;
    BarDestination to = BarDestination::active();
    // Its name when proposed, for a row whose shortcut has gone meanwhile.
    std::optional<std::string> name;

    ShortcutMove() = default;
    ShortcutMove(ID<Shortcut> id, std::optional<ID<Bar>> from, BarDestination to)
        : id(id), from(from), to(std::move(to)) {}

    static ShortcutMove fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(id, from, to, name); }
    friend bool operator==(const ShortcutMove&, const ShortcutMove&) = default;
};

} // namespace vellquin
