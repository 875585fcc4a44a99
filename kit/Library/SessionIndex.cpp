#include "Library/SessionIndex.hpp"

namespace vellquin {

SessionIndex SessionIndex::fromJSON(const JSONReader& reader) {
    return SessionIndex(reader.get<std::vector<Session>>("sessions"));
}

Json SessionIndex::toJSON() const {
    return Json{{"sessions", vellquin::toJSON(sessions)}};
}

SessionIndex::Legacy SessionIndex::Legacy::fromJSON(const JSONReader& reader) {
    return Legacy{reader.getIfPresent<std::vector<Session>>("sessions")};
}

} // namespace vellquin
