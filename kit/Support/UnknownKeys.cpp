/*
 * Splits off the members of a JSON object whose keys the caller does not list, then merges them
 * into another object, where a key already present keeps its value.
 */
#include "Support/UnknownKeys.hpp"

#include <algorithm>

namespace vellquin::UnknownKeys {

Json of(const JSONReader& reader, std::span<const std::string_view> known) {
    const Json& value = reader.json();
    if (!value.is_object()) return nullptr;
    // Stays null until the first kept key turns it into an object, so a result with nothing kept
    // makes addTo return early.
    Json kept;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (std::find(known.begin(), known.end(), std::string_view(it.key())) != known.end()) continue;
        kept[it.key()] = it.value();
    }
    return kept;
}

void addTo(Json& object, const Json& kept) {
    if (!object.is_object() || !kept.is_object()) return;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (!object.contains(it.key())) object[it.key()] = it.value();
    }
}

} // namespace vellquin::UnknownKeys
