#pragma once
// A browsing account: a named, separate store of website data. Its colour
// is an index into the app's palette; an account without one shows the
// entry its id hashes to, so its mark stays the same across launches.

#include "Library/ID.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellquin {

struct Session {
    ID<Session> id;
    std::string name;
    // Any integer is kept; it is brought into the palette only when shown.
    std::optional<std::int64_t> colour;

    // The size of the palette the colour choice works with.
    static constexpr std::int64_t colourCount = 8;

    Session() = default;
    Session(ID<Session> id, std::string name, std::optional<std::int64_t> colour = std::nullopt)
        : id(id), name(std::move(name)), colour(colour) {}

    // The palette entry this account shows, 0 to count - 1 (0 when count < 1).
    std::int64_t colourIndex(std::int64_t count) const;
    // The colour for a new account placed after these: the lowest palette
    // entry among those used least.
    static std::int64_t nextColour(const std::vector<Session>& accounts);
    // Gives each account without a colour the next colour of the accounts
    // before it; true when any account was given one.
    static bool spreadColours(std::vector<Session>& accounts);

    static Session fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(id, name, colour); }
    friend bool operator==(const Session&, const Session&) = default;
};

} // namespace vellquin
