#pragma once
// The content of "grants.json": the granted folders as bookmarks.
//
//   { "roots" : [ { "data" : "<Base64>", "displayPath" : "\/home\/me" } ] }
//
// "roots" is always written and required when read; one bookmark that does
// not read fails the whole file.

#include "Library/Bookmark.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <tuple>
#include <vector>

namespace vellquin {

struct RootGrantIndex {
    static constexpr const char* fileName = "grants.json";

    std::vector<Bookmark> roots;
    // The file's other keys, from a newer version (an object, or null),
    // written back as they were.
    Json unknownKeys;

    RootGrantIndex() = default;
    explicit RootGrantIndex(std::vector<Bookmark> roots) : roots(std::move(roots)) {}

    static RootGrantIndex fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(roots); }
    friend bool operator==(const RootGrantIndex&, const RootGrantIndex&) = default;
};

} // namespace vellquin
