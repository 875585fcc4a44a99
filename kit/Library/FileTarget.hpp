#pragma once
// The payload of a file target and of a folder target alike: the item's
// bookmark and, when the person chose one, the app that opens it. It reads
// from and writes into the target's own JSON object, beside "kind".

#include "Library/Bookmark.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace vellquin {

struct FileTarget {
    Bookmark bookmark;
    // The opening app's identifier; absent: the system's own choice.
    std::optional<std::string> openWith;

    FileTarget() = default;
    explicit FileTarget(Bookmark bookmark, std::optional<std::string> openWith = std::nullopt)
        : bookmark(std::move(bookmark)), openWith(std::move(openWith)) {}

    static FileTarget fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(bookmark, openWith); }
    friend bool operator==(const FileTarget&, const FileTarget&) = default;
};

} // namespace vellquin
