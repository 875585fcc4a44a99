#include "Tools/Common/InstalledApp.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

InstalledApp InstalledApp::fromJSON(const JSONReader& reader) {
    std::string name = reader.get<std::string>("name");
    return InstalledApp(std::move(name), reader.get<std::string>("bundleID"));
}

Json InstalledApp::toJSON() const {
    return {{"name", name}, {"bundleID", bundleID}};
}

} // namespace vellquin

std::size_t std::hash<vellquin::InstalledApp>::operator()(const vellquin::InstalledApp& app) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, app.name);
    vellquin::hashField(seed, app.bundleID);
    return seed;
}
