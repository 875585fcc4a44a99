#pragma once
// One name of the symbol catalogue, with the category it is listed under.
// Names are the ones stored in icons ("star.fill"); the app's bundled
// registry draws them.

#include "Support/JSONReader.hpp"

#include <string>

namespace vellquin {

struct IconEntry {
    std::string name;
    std::string category;

    IconEntry() = default;
    IconEntry(std::string name, std::string category) : name(std::move(name)), category(std::move(category)) {}

    // {"name", "category"}, both required texts.
    static IconEntry fromJSON(const JSONReader& reader);
    Json toJSON() const;

    friend bool operator==(const IconEntry&, const IconEntry&) = default;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::IconEntry> {
    std::size_t operator()(const vellquin::IconEntry& entry) const noexcept;
};
