/*
 * Converts the list of granted folders from and to JSON, carrying the keys it does not know from
 * the read to the next write.
 */
#include "Storage/RootGrantIndex.hpp"

#include "Support/UnknownKeys.hpp"

namespace vellquin {

RootGrantIndex RootGrantIndex::fromJSON(const JSONReader& reader) {
    RootGrantIndex index(reader.get<std::vector<Bookmark>>("roots"));
    index.unknownKeys = UnknownKeys::of(reader, {"roots"});
    return index;
}

Json RootGrantIndex::toJSON() const {
    Json out{{"roots", vellquin::toJSON(roots)}};
    UnknownKeys::addTo(out, unknownKeys);
    return out;
}

} // namespace vellquin
