#pragma once
// One name of the symbol catalogue, with the category it is listed under.
// Names are the ones stored in icons ("star.fill"); the app's bundled
// registry draws them.

#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <string>
#include <tuple>

namespace vellquin {

struct IconEntry {
    std::string name;
    std::string category;

    IconEntry() = default;
    IconEntry(std::string name, std::string category) : name(std::move(name)), category(std::move(category)) {}

    // {"name", "category"}, both required texts.
    static IconEntry fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(name, category); }
    friend bool operator==(const IconEntry&, const IconEntry&) = default;
};

} // namespace vellquin
