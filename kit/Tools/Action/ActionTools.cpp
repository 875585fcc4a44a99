/*
 * Turns a named tool call into an Action without performing it. parse() picks the branch by name,
 * decodes the raw arguments into that tool's record, and lets ReadTools look up the bar or
 * shortcut in the context. The Action gets the found values, not the texts the caller sent.
 */
#include "Tools/Action/ActionTools.hpp"

#include "Support/JSONWriter.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolArguments.hpp"
#include "Tools/Common/ToolError.hpp"

namespace vellquin::ActionTools {

BarArguments BarArguments::fromJSON(const JSONReader& reader) {
    return {reader.get<std::string>("bar")};
}

OpenArguments OpenArguments::fromJSON(const JSONReader& reader) {
    // Read before bar, so a call with both keys wrong is refused for its id.
    std::string id = reader.get<std::string>("id");
    return {std::move(id), reader.getIfPresent<std::string>("bar")};
}

Json Answer::toJSON() const {
    return {{"done", done}, {"message", message}};
}

std::string Answer::encoded() const {
    return JSONWriter::pretty(toJSON());
}

Action parse(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context) {
    if (name == "switch_bar") {
        auto decoded = ToolArguments::decode<BarArguments>(arguments);
        return Action::switchBar(ReadTools::resolve(decoded.bar, context).bar);
    }
    if (name == "open_shortcut") {
        auto decoded = ToolArguments::decode<OpenArguments>(arguments);
        ReadTools::Located found = ReadTools::locate(decoded.id, decoded.bar, context);
        // Group and divider are ruled out here, after the lookup, because only the found shortcut
        // tells its kind; Action::open itself checks nothing.
        if (found.shortcut.isGroup()) {
            throw ToolError::badArguments("\u201C" + found.shortcut.name +
                                          "\u201D is a group; open one of its members, from list_shortcuts.");
        }
        if (found.shortcut.isDivider()) throw ToolError::badArguments("A divider opens nothing.");
        return Action::open(found.shortcut, found.bar);
    }
    // Reached when the name equals neither literal; the comparison is exact, so "Switch_Bar" ends
    // here too.
    throw ToolError::unknownTool(name);
}

} // namespace vellquin::ActionTools
