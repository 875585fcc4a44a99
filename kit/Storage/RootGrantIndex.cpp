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

std::size_t std::hash<vellquin::RootGrantIndex>::operator()(const vellquin::RootGrantIndex& index) const noexcept {
    std::size_t h = index.roots.size();
    for (const vellquin::Bookmark& bookmark : index.roots) {
        h ^= std::hash<vellquin::Bookmark>{}(bookmark) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h;
}
