/*
 * Turns a bar into a JSON object and back; reading needs all three of its keys to be present.
 */
#include "Library/Bar.hpp"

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
