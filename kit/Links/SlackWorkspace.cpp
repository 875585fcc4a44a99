/*
 * Reads and writes one workspace as a flat JSON object, using the same three keys both ways so
 * stored lists round-trip.
 */
#include "Links/SlackWorkspace.hpp"

namespace vellquin {

SlackWorkspace SlackWorkspace::fromJSON(const JSONReader& reader) {
    return SlackWorkspace{reader.get<std::string>("id"), reader.get<std::string>("name"),
                          reader.get<std::string>("domain")};
}

Json SlackWorkspace::toJSON() const {
    return Json{{"id", id}, {"name", name}, {"domain", domain}};
}

} // namespace vellquin
