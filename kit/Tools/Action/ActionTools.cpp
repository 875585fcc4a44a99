#include "Tools/Action/ActionTools.hpp"

#include "Support/Hashing.hpp"
#include "Support/JSONWriter.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolArguments.hpp"
#include "Tools/Common/ToolError.hpp"

namespace vellquin::ActionTools {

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

const std::vector<std::string>& names() {
    static const std::vector<std::string> list = ToolDescription::names(descriptions());
    return list;
}

BarArguments BarArguments::fromJSON(const JSONReader& reader) {
    return {reader.get<std::string>("bar")};
}

OpenArguments OpenArguments::fromJSON(const JSONReader& reader) {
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
        if (found.shortcut.isGroup()) {
            throw ToolError::badArguments("\u201C" + found.shortcut.name +
                                          "\u201D is a group; open one of its members, from list_shortcuts.");
        }
        if (found.shortcut.isDivider()) throw ToolError::badArguments("A divider opens nothing.");
        return Action::open(found.shortcut, found.bar);
    }
    throw ToolError::unknownTool(name);
}

} // namespace vellquin::ActionTools

std::size_t std::hash<vellquin::ActionTools::Action>::operator()(const vellquin::ActionTools::Action& action) const noexcept {
    std::size_t seed = static_cast<std::size_t>(action.kind());
    vellquin::hashField(seed, action.bar());
    if (const vellquin::Shortcut* shortcut = action.shortcut()) vellquin::hashField(seed, *shortcut);
    return seed;
}
