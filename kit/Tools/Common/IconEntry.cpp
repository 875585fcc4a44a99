/*
 * Maps an icon entry to and from a two-key JSON object, reading name first, so its error comes
 * first.
 */
#include "Tools/Common/IconEntry.hpp"

namespace vellquin {

IconEntry IconEntry::fromJSON(const JSONReader& reader) {
    std::string name = reader.get<std::string>("name");
    return IconEntry(std::move(name), reader.get<std::string>("category"));
}

Json IconEntry::toJSON() const {
    return {{"name", name}, {"category", category}};
}

} // namespace vellquin
