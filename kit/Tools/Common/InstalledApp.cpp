/*
 * Maps an installed app to and from a two-key JSON object, reading name first, so its error comes
 * first.
 */
#include "Tools/Common/InstalledApp.hpp"

namespace vellquin {

InstalledApp InstalledApp::fromJSON(const JSONReader& reader) {
    std::string name = reader.get<std::string>("name");
    return InstalledApp(std::move(name), reader.get<std::string>("bundleID"));
}

Json InstalledApp::toJSON() const {
    return {{"name", name}, {"bundleID", bundleID}};
}

} // namespace vellquin
