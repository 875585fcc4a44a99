/*
 * Chooses, spreads and stores account colours. A stored colour is reduced into the palette when
 * shown, and an account without one falls back to a hash of its id. Choosing a new colour counts
 * through that same reduction, so it balances the entries shown, not the raw numbers.
 */
#include "Library/Session.hpp"

#include <array>

namespace vellquin {

namespace {

// Fixed by the id alone; every step stays below 2^25.
std::uint32_t idHash(const UUID& uuid) {
    // Changing the arithmetic here could recolour accounts that have no stored colour.
    std::uint32_t h = 0;
    for (std::uint8_t b : uuid.bytes) h = (h * 31 + b) % 1000003;
    return h;
}

} // namespace

std::int64_t Session::colourIndex(std::int64_t count) const {
    if (count < 1) return 0;
    if (colour) {
        // Adding count only to a negative remainder never overflows.
        std::int64_t r = *colour % count;
        // With count 8, a stored -3 shows entry 5 and a stored 10 shows entry 2.
        return r < 0 ? r + count : r;
    }
    return static_cast<std::int64_t>(idHash(id.uuid)) % count;
}

std::int64_t Session::nextColour(const std::vector<Session>& accounts) {
    std::array<std::size_t, colourCount> used{};
    for (const Session& account : accounts) ++used[static_cast<std::size_t>(account.colourIndex(colourCount))];
    std::size_t best = 0;
    for (std::size_t i = 1; i < used.size(); ++i) {
        // Strictly less keeps the lowest entry on a tie.
        if (used[i] < used[best]) best = i;
    }
    return static_cast<std::int64_t>(best);
}

bool Session::spreadColours(std::vector<Session>& accounts) {
    bool anyMissing = false;
    for (const Session& account : accounts) anyMissing = anyMissing || !account.colour;
    // Returns before anything is moved, so a fully coloured or empty list stays untouched.
    if (!anyMissing) return false;
    std::vector<Session> spread;
    spread.reserve(accounts.size());
    for (Session& account : accounts) {
        // Only the accounts before it count, with the colours they have by now.
        if (!account.colour) account.colour = nextColour(spread);
        // Moved only once its colour is set, so the next account counts it: three uncoloured
        // accounts get 0, 1 and 2.
        spread.push_back(std::move(account));
    }
    accounts = std::move(spread);
    return true;
}

Session Session::fromJSON(const JSONReader& reader) {
    Session s;
    s.id = reader.get<ID<Session>>("id");
    s.name = reader.get<std::string>("name");
    s.colour = reader.getIfPresent<std::int64_t>("colour");
    return s;
}

Json Session::toJSON() const {
    Json out{{"id", id.toJSON()}, {"name", name}};
    if (colour) out["colour"] = *colour;
    return out;
}

} // namespace vellquin
