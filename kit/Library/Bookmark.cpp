/*
 * Stores a bookmark as JSON, with its opaque bytes as Base64 text beside the display path.
 */
#include "Library/Bookmark.hpp"

#include <string_view>

namespace vellquin {

Bookmark Bookmark::fromJSON(const JSONReader& reader) {
    Bookmark b;
    b.data = reader.get<Bytes>("data");
    b.displayPath = reader.get<std::string>("displayPath");
    return b;
}

Json Bookmark::toJSON() const {
    return Json{{"data", Base64::encode(data)}, {"displayPath", displayPath}};
}

} // namespace vellquin
