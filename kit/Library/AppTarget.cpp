#include "Library/AppTarget.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

AppTarget AppTarget::fromJSON(const JSONReader& reader) {
    AppTarget app;
    app.bundleID = reader.get<std::string>("bundleID");
    app.bookmark = reader.getIfPresent<Bookmark>("bookmark");
    return app;
}

Json AppTarget::toJSON() const {
    Json out{{"bundleID", bundleID}};
    if (bookmark) out["bookmark"] = bookmark->toJSON();
    return out;
}

} // namespace vellquin

std::size_t std::hash<vellquin::AppTarget>::operator()(const vellquin::AppTarget& app) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, app.bundleID);
    vellquin::hashField(seed, app.bookmark);
    return seed;
}
