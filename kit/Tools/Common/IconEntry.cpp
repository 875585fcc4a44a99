#include "Tools/Common/IconEntry.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

IconEntry IconEntry::fromJSON(const JSONReader& reader) {
    std::string name = reader.get<std::string>("name");
    return IconEntry(std::move(name), reader.get<std::string>("category"));
}

Json IconEntry::toJSON() const {
    return {{"name", name}, {"category", category}};
}

} // namespace vellquin

std::size_t std::hash<vellquin::IconEntry>::operator()(const vellquin::IconEntry& entry) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, entry.name);
    vellquin::hashField(seed, entry.category);
    return seed;
}
