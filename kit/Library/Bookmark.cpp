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

std::size_t std::hash<vellquin::Bookmark>::operator()(const vellquin::Bookmark& b) const noexcept {
    std::string_view bytes(reinterpret_cast<const char*>(b.data.data()), b.data.size());
    std::size_t h = std::hash<std::string_view>{}(bytes);
    return h ^ (std::hash<std::string>{}(b.displayPath) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
}
