// The table of the two tools vellquin-mcp runs itself.
#include "Tools/Server/ServerTools.hpp"

#include "Support/JSONReader.hpp"
#include "Tools/Common/LinuxWording.hpp"

namespace vellquin::ServerTools {

namespace {

Json stringProperty(const char* description) {
    return {{"type", "string"}, {"description", description}};
}

} // namespace

const std::vector<ToolDescription>& descriptions() {
    static const std::vector<ToolDescription> table = {
        {std::string(listName),
         LinuxWording::apply(
             "The Apple Shortcuts on this Mac, by name, each with the address a Vellquin shortcut runs it with "
             "(shortcuts://run-shortcut?name=...). Vellquin runs no scripts itself; a Shortcut is how something is run "
             "from the menu bar, and Shortcuts can run shell commands, AppleScript and every app's actions. Propose one "
             "with add_shortcuts as a url target with openMode system, or several as a group."),
         Json{{"type", "object"},
              {"properties", {{"query", stringProperty("Part of a name. Omit for all of them.")}}},
              {"additionalProperties", false}}},
        {std::string(createName),
         LinuxWording::apply(
             "Makes an Apple Shortcut and opens it in the Shortcuts app, which asks the person to add it; nothing is "
             "installed without that click. Give shell for a Shortcut that runs those commands in zsh (the common "
             "case: pull the repos, start the database, switch the audio output), or plist for a whole Shortcut you "
             "wrote yourself (the XML of a .shortcut file, WFWorkflowActions and all). Once the person has added it, "
             "propose a Vellquin link that runs it: add_shortcuts with a url target of "
             "shortcuts://run-shortcut?name=<the name> and openMode system. Vellquin runs no scripts itself; this is "
             "how something is run from the menu bar."),
         Json{{"type", "object"},
              {"properties",
               {{"name", stringProperty("What the Shortcut is called; also what the link runs it by.")},
                {"shell", stringProperty("zsh commands, one Shortcut action that runs them.")},
                {"plist", stringProperty("The XML of a whole .shortcut file, instead of shell.")}}},
              {"required", {"name"}},
              {"additionalProperties", false}}},
    };
    return table;
}

std::vector<std::string> names() {
    return ToolDescription::names(descriptions());
}

} // namespace vellquin::ServerTools
