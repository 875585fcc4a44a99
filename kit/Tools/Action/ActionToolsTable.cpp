// The action tools' table.
#include "Tools/Action/ActionTools.hpp"

namespace vellquin::ActionTools {

// Built on the first call and shared by reference afterwards. The tool names here must match the
// literals parse() compares with, or a listed tool would be answered as unknown. Each schema's
// "required" list mirrors the fromJSON of its record: bar for switch_bar, but only id for
// open_shortcut, whose bar is an optional there.
const std::vector<ToolDescription>& descriptions() {
    static const std::vector<ToolDescription> table = {
        ToolDescription::worded(
            "switch_bar",
            "Shows another bar in the menu bar, as the person would with the arrow keys. Not a change to "
            "anything; the bars stay as they are. Nothing to review.",
            R"json({"type":"object","properties":{"bar":{"type":"string","description":"The bar's id or name."}},"required":["bar"],"additionalProperties":false})json"),
        ToolDescription::worded(
            "open_shortcut",
            "Opens a shortcut as a click on its icon would: a page in Vellquin's panel or window, an app, a "
            "file or a folder, a link into an app. A group cannot be opened this way; open one of its "
            "members. Nothing to review, since nothing changes.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."}},"required":["id"],"additionalProperties":false})json"),
    };
    return table;
}

// Derived from descriptions(), so a tool added to the table appears here without a second edit.
const std::vector<std::string>& names() {
    static const std::vector<std::string> list = ToolDescription::names(descriptions());
    return list;
}

} // namespace vellquin::ActionTools
