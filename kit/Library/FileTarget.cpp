/*
 * Reads and writes a bookmark together with the optional app that opens it.
 */
#include "Library/FileTarget.hpp"

namespace vellquin {

FileTarget FileTarget::fromJSON(const JSONReader& reader) {
    FileTarget file;
    file.bookmark = reader.get<Bookmark>("bookmark");
    file.openWith = reader.getIfPresent<std::string>("openWith");
    return file;
}

Json FileTarget::toJSON() const {
    Json out{{"bookmark", bookmark.toJSON()}};
    // An absent app leaves the key out instead of writing null, so a file without "openWith" means
    // the system's choice.
    if (openWith) out["openWith"] = *openWith;
    return out;
}

} // namespace vellquin
