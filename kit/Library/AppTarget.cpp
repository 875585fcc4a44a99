/*
 * Reads and writes an app target; the bundle identifier is required, and the bookmark key is left
 * out when there is none.
 */
#include "Library/AppTarget.hpp"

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
