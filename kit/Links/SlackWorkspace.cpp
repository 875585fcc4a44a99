#include "Links/SlackWorkspace.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

SlackWorkspace SlackWorkspace::fromJSON(const JSONReader& reader) {
    return SlackWorkspace{reader.get<std::string>("id"), reader.get<std::string>("name"),
                          reader.get<std::string>("domain")};
}

Json SlackWorkspace::toJSON() const {
    return Json{{"id", id}, {"name", name}, {"domain", domain}};
}

} // namespace vellquin

std::size_t std::hash<vellquin::SlackWorkspace>::operator()(const vellquin::SlackWorkspace& workspace) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, workspace.id);
    vellquin::hashField(seed, workspace.name);
    vellquin::hashField(seed, workspace.domain);
    return seed;
}
