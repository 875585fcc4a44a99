// The table of the two tools vellquin-mcp runs itself.
#include "Tools/Server/ServerTools.hpp"

#include "Support/JSONReader.hpp"

namespace vellquin::ServerTools {

namespace {

// nlohmann::json reads a braced list of pairs that each begin with a string as an object, so this
// gives an object with two keys, not an array.
Json stringProperty(const char* description) {
    return {{"type", "string"}, {"description", description}};
}

} // namespace

const std::vector<ToolDescription>& descriptions() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The property names are the keys that the list and create tools read from their
    // arguments; renaming one here means renaming it there too. In the second schema, {"name"}
    // holds a single string rather than a pair, so it becomes the array ["name"] that "required"
    // needs.
    static const std::vector<ToolDescription> table = {
        {std::string(listName),
         "Lists the Apple Shortcuts a Vellquin shortcut could run. Apple Shortcuts are not available on this "
         "computer, so the list is always empty and there is no Shortcut to link to. Vellquin runs no scripts or "
         "commands itself: to put something within a click, propose a shortcut to an app (see find_apps), a file, a "
         "folder or a web address with add_shortcuts, or several of them as a group.",
         Json{{"type", "object"},
              {"properties", {{"query", stringProperty("Part of a name. Omit for all of them.")}}},
              {"additionalProperties", false}}},
        {std::string(createName),
         "Would make an Apple Shortcut, but Apple Shortcuts are not available on this computer: every call answers "
         "that, and nothing is made or installed. Vellquin runs no scripts or commands itself: to put something "
         "within a click, propose a shortcut to an app (see find_apps), a file, a folder or a web address with "
         "add_shortcuts, or several of them as a group.",
         Json{{"type", "object"},
              {"properties",
               {{"name", stringProperty("What the Shortcut is called; also what the link runs it by.")},
                {"shell", stringProperty("Shell commands, one Shortcut action that runs them.")},
                {"plist", stringProperty("The XML of a whole .shortcut file, instead of shell.")}}},
              {"required", {"name"}},
              {"additionalProperties", false}}},
    };
    return table;
}

// Taken from the rows themselves, so a row added to the table shows up here in the same position.
std::vector<std::string> names() {
    return ToolDescription::names(descriptions());
}

} // namespace vellquin::ServerTools
