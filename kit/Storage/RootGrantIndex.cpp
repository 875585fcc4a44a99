#include "Storage/RootGrantIndex.hpp"

namespace vellquin {

RootGrantIndex RootGrantIndex::fromJSON(const JSONReader& reader) {
    return RootGrantIndex(reader.get<std::vector<Bookmark>>("roots"));
}

Json RootGrantIndex::toJSON() const {
    return Json{{"roots", vellquin::toJSON(roots)}};
}

} // namespace vellquin

std::size_t std::hash<vellquin::RootGrantIndex>::operator()(const vellquin::RootGrantIndex& index) const noexcept {
    std::size_t h = index.roots.size();
    for (const vellquin::Bookmark& bookmark : index.roots) {
        h ^= std::hash<vellquin::Bookmark>{}(bookmark) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h;
}
