/*
 * Reads and writes the accounts list while carrying along the keys it does not read. Reading sets
 * those aside for the file and for each account by id; writing merges them back into the matching
 * entries.
 */
#include "Library/SessionIndex.hpp"

#include "Support/UnknownKeys.hpp"

namespace vellquin {

SessionIndex SessionIndex::fromJSON(const JSONReader& reader) {
    SessionIndex index(reader.get<std::vector<Session>>("sessions"));
    index.unknownKeys = UnknownKeys::of(reader, {"sessions"});
    reader.member("sessions").forEachElement([&](const JSONReader& element) {
        Json kept = UnknownKeys::of(element, {"id", "name", "colour"});
        // When an id repeats, the first entry with such keys wins, and writing adds them to each
        // entry with that id.
        if (!kept.is_null()) index.unknownSessionKeys.try_emplace(element.get<ID<Session>>("id"), std::move(kept));
    });
    return index;
}

Json SessionIndex::toJSON() const {
    Json list = Json::array();
    for (const Session& session : sessions) {
        Json entry = session.toJSON();
        // Keys kept for an account no longer in the list are not written.
        if (auto kept = unknownSessionKeys.find(session.id); kept != unknownSessionKeys.end()) {
            UnknownKeys::addTo(entry, kept->second);
        }
        list.push_back(std::move(entry));
    }
    Json out{{"sessions", std::move(list)}};
    UnknownKeys::addTo(out, unknownKeys);
    return out;
}

SessionIndex::Legacy SessionIndex::Legacy::fromJSON(const JSONReader& reader) {
    return Legacy{reader.getIfPresent<std::vector<Session>>("sessions")};
}

} // namespace vellquin
