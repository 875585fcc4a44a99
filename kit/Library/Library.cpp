#include "Library/Library.hpp"

#include "Support/UnknownKeys.hpp"

#include <string>

namespace vellquin {

Library Library::fromJSON(const JSONReader& reader) {
    Library library;
    library.schemaVersion = reader.getIfPresent<std::int64_t>("schemaVersion").value_or(1);
    if (library.schemaVersion > currentSchemaVersion) {
        reader.failAt("schemaVersion", "written by a newer Vellquin (schema " + std::to_string(library.schemaVersion) +
                                           ", this build reads up to " + std::to_string(currentSchemaVersion) + ")");
    }
    library.shortcuts = reader.getIfPresent<std::vector<Shortcut>>("shortcuts").value_or(std::vector<Shortcut>{});
    // "sessions": the accounts an older version kept here, gathered into
    // their own file on the way in (AccountMentions) and not written back.
    library.unknownKeys = UnknownKeys::of(reader, {"schemaVersion", "shortcuts", "sessions"});
    return library;
}

Json Library::toJSON() const {
    Json out{{"schemaVersion", schemaVersion}, {"shortcuts", vellquin::toJSON(shortcuts)}};
    UnknownKeys::addTo(out, unknownKeys);
    return out;
}

} // namespace vellquin
