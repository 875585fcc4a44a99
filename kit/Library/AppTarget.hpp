#pragma once
// The payload of an app target: the app's identifier and, when known, a
// bookmark of the app itself. It reads from and writes into the target's
// own JSON object, beside "kind".

#include "Library/Bookmark.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace vellquin {

struct AppTarget {
    std::string bundleID;
    std::optional<Bookmark> bookmark;

    AppTarget() = default;
    explicit AppTarget(std::string bundleID, std::optional<Bookmark> bookmark = std::nullopt)
        : bundleID(std::move(bundleID)), bookmark(std::move(bookmark)) {}

    static AppTarget fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(bundleID, bookmark); }
    friend bool operator==(const AppTarget&, const AppTarget&) = default;
};

} // namespace vellquin
