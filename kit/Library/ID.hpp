#pragma once
// A typed identifier: ID<Bar>, ID<Shortcut>, ID<Session>. The tag only keeps
// identifiers of different things apart at compile time; equality and
// hashing are the UUID's.

#include "Support/JSONReader.hpp"
#include "Support/UUID.hpp"

#include <string>

namespace vellquin {

template <class Tag>
struct ID {
    UUID uuid;

    ID() : uuid(UUID::random()) {}
    explicit ID(const UUID& value) : uuid(value) {}

    // A new identifier from a freshly drawn random UUID.
    static ID make() { return ID(UUID::random()); }

    std::string description() const { return uuid.text(); }

    static ID fromJSON(const JSONReader& reader) {
        auto parsed = UUID::parse(reader.stringValue());
        if (!parsed) reader.fail("Attempted to decode UUID from invalid UUID string.");
        return ID(*parsed);
    }
    Json toJSON() const { return uuid.text(); }

    friend bool operator==(const ID&, const ID&) = default;
    friend auto operator<=>(const ID&, const ID&) = default;
};

} // namespace vellquin

template <class Tag>
struct std::hash<vellquin::ID<Tag>> {
    std::size_t operator()(const vellquin::ID<Tag>& id) const noexcept { return std::hash<vellquin::UUID>{}(id.uuid); }
};
