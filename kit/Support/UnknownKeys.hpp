#pragma once
// Keys of a stored object that this build does not read, kept so that a
// rewrite of a file a newer version wrote carries them on rather than
// dropping them.

#include "Support/JSONReader.hpp"

#include <initializer_list>
#include <span>
#include <string_view>

namespace vellquin::UnknownKeys {

// The members of the object other than the named ones, as an object; null
// when there are none (or the value is no object).
Json of(const JSONReader& reader, std::span<const std::string_view> known);
inline Json of(const JSONReader& reader, std::initializer_list<std::string_view> known) {
    return of(reader, std::span<const std::string_view>(known.begin(), known.size()));
}

// Adds each kept member that the object does not have already: what this
// build writes always wins.
void addTo(Json& object, const Json& kept);

} // namespace vellquin::UnknownKeys
