#include "Proposal/BarRename.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

BarRename BarRename::fromJSON(const JSONReader& reader) {
    return BarRename(reader.get<ID<Bar>>("id"), reader.get<std::string>("name"));
}

Json BarRename::toJSON() const {
    return Json{{"id", id.toJSON()}, {"name", name}};
}

} // namespace vellquin

std::size_t std::hash<vellquin::BarRename>::operator()(const vellquin::BarRename& rename) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, rename.id);
    vellquin::hashField(seed, rename.name);
    return seed;
}
