#pragma once
// The stored bookmark of a file, folder or app: opaque bytes and the path
// shown to the person. The model never looks inside the bytes; making and
// resolving them is the opener's and the granted folders' business.

#include "Support/Base64.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <string>
#include <tuple>

namespace vellquin {

struct Bookmark {
    Bytes data;
    std::string displayPath;

    Bookmark() = default;
    Bookmark(Bytes data, std::string displayPath) : data(std::move(data)), displayPath(std::move(displayPath)) {}

    static Bookmark fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(data, displayPath); }
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

} // namespace vellquin
