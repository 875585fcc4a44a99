#include "Library/FileTarget.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

FileTarget FileTarget::fromJSON(const JSONReader& reader) {
    FileTarget file;
    file.bookmark = reader.get<Bookmark>("bookmark");
    file.openWith = reader.getIfPresent<std::string>("openWith");
    return file;
}

Json FileTarget::toJSON() const {
    Json out{{"bookmark", bookmark.toJSON()}};
    if (openWith) out["openWith"] = *openWith;
    return out;
}

} // namespace vellquin

std::size_t std::hash<vellquin::FileTarget>::operator()(const vellquin::FileTarget& file) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, file.bookmark);
    vellquin::hashField(seed, file.openWith);
    return seed;
}
