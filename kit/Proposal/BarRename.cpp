/*
 * Reads and writes a rename as a JSON object with "id" and "name", checking the name against its
 * bound before the value is built.
 */
#include "Proposal/BarRename.hpp"

#include "Library/TextBounds.hpp"

namespace vellquin {

BarRename BarRename::fromJSON(const JSONReader& reader) {
    TextBounds::checkMember(reader, "name", TextBounds::name);
    return BarRename(reader.get<ID<Bar>>("id"), reader.get<std::string>("name"));
}

Json BarRename::toJSON() const {
    return Json{{"id", id.toJSON()}, {"name", name}};
}

} // namespace vellquin
