#include "Library/Bar.hpp"

#include "Support/Hashing.hpp"

namespace vellquin {

Bar Bar::fromJSON(const JSONReader& reader) {
    Bar bar;
    bar.id = reader.get<ID<Bar>>("id");
    bar.name = reader.get<std::string>("name");
    bar.file = reader.get<std::string>("file");
    return bar;
}

Json Bar::toJSON() const {
    return Json{{"id", id.toJSON()}, {"name", name}, {"file", file}};
}

} // namespace vellquin

std::size_t std::hash<vellquin::Bar>::operator()(const vellquin::Bar& bar) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, bar.id);
    vellquin::hashField(seed, bar.name);
    vellquin::hashField(seed, bar.file);
    return seed;
}
