// The read tools' table.
#include "Tools/Read/ReadTools.hpp"

namespace vellquin::ReadTools {

// The table is built on the first call and returned by reference from then on; C++ guarantees that
// the initialisation runs once even when threads arrive together. Being static and const, it lets
// a caller keep the reference until the program ends. An entry joins three things: the name a call
// uses, the text that tells an assistant when to use the tool, and the JSON schema of its
// arguments.
const std::vector<ToolDescription>& descriptions() {
    // The texts repeat facts the code decides, and no compiler checks that they agree. The schemas
    // mirror the fromJSON functions: what is read with get, such as get_shortcut's id and
    // search_shortcuts' query, is listed as required, and what is read with getIfPresent is not.
    // The defaults of 40 for search_icons and 50 for find_apps are the fallbacks in searchIcons
    // and findApps, so changing one means changing both. The sample path in list_groups uses the
    // separator that TreeIndex::summary writes. The raw string delimiter lets the schemas hold
    // quotes unescaped.
    static const std::vector<ToolDescription> table = {
        ToolDescription::worded(
            "list_bars",
            "Lists the menu bars Vellquin has. A bar is a whole set of shortcuts switched to as a set (work, "
            "home, a project); one of them is showing. Start here: every other tool takes a bar by its id or "
            "its name and defaults to the one showing.",
            R"json({"type":"object","properties":{},"additionalProperties":false})json"),
        ToolDescription::worded(
            "list_shortcuts",
            "Everything on one bar, in menu-bar order, with a group's members nested inside it. Each shortcut "
            "is in the document shape: id, name, target (kind app/file/folder/url/group/divider with its "
            "details), icon, isInMenuBar. Ids are UUIDs: quote them exactly when you refer to a shortcut. A "
            "url target's sessionID names an account from list_sessions; a file or folder shows its path.",
            R"json({"type":"object","properties":{"bar":{"type":"string","description":"The bar's id or name. Omit for the bar that is showing."}},"additionalProperties":false})json"),
        ToolDescription::worded(
            "get_shortcut",
            "One shortcut by id, with the group it sits in (if any) and the bar it is on. Use this before "
            "proposing a change to it, so the change starts from what is there.",
            R"json({"type":"object","properties":{"id":{"type":"string","description":"The shortcut's id, from list_shortcuts or search_shortcuts."},"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."}},"required":["id"],"additionalProperties":false})json"),
        ToolDescription::worded(
            "list_groups",
            "The groups on a bar, each with its id, its name, its path (Work \u203A Clients) and how many things "
            "it holds. A group is a shortcut that holds shortcuts behind one icon; a shortcut can be placed "
            "inside one by its id.",
            R"json({"type":"object","properties":{"bar":{"type":"string","description":"The bar's id or name. Omit for the bar that is showing."}},"additionalProperties":false})json"),
        ToolDescription::worded(
            "search_shortcuts",
            "Finds shortcuts by name or address across every bar, case-insensitively. Answers which bar and "
            "which group each one is on.",
            R"json({"type":"object","properties":{"query":{"type":"string","description":"Part of a name, or part of a link's address."}},"required":["query"],"additionalProperties":false})json"),
        ToolDescription::worded(
            "list_sessions",
            "The browsing accounts (sessions). Two shortcuts to one site can be signed in to two accounts by "
            "naming two sessions. A url target's sessionID refers to one of these; no sessionID means the "
            "shared default. Answers each session's id, name, colour and how many shortcuts use it.",
            R"json({"type":"object","properties":{},"additionalProperties":false})json"),
        ToolDescription::worded(
            "get_settings",
            "What Vellquin does for a link that says nothing of its own: where it opens (a panel off the menu "
            "bar, a window, or a browser), whether ads are blocked, the page zoom, the default panel and "
            "window sizes, where a link that asks for a new window goes. Also the app's version and how many "
            "bars there are.",
            R"json({"type":"object","properties":{},"additionalProperties":false})json"),
        ToolDescription::worded(
            "search_icons",
            "The SF Symbols this Mac can draw, which are the names set_icon and an icon of kind symbol take. "
            "Search by part of a name or a category (arrows, weather, devices, communication, and so on); "
            "omit the query for the categories and how many each holds. Only names from here are sure to "
            "draw; a guessed name draws nothing.",
            R"json({"type":"object","properties":{"query":{"type":"string","description":"Part of a symbol name or a category name."},"limit":{"type":"integer","description":"At most this many names, 40 by default."}},"additionalProperties":false})json"),
        ToolDescription::worded(
            "list_deep_links",
            "Links into apps that Vellquin knows the shape of: a WhatsApp chat, a Slack channel, a Figma "
            "file, a Zoom meeting, every System Settings pane by name, and more. Each has an address with "
            "{blanks} to fill in, the app it opens and whether that app is installed here. Use these "
            "addresses rather than guessing an app's URL scheme; a System Settings pane is only ever right "
            "from this list.",
            R"json({"type":"object","properties":{"app":{"type":"string","description":"Part of an app's name or bundle id. Omit for every app."}},"additionalProperties":false})json"),
        ToolDescription::worded(
            "find_apps",
            "The applications installed on this Mac, by name, with the bundle id an app shortcut carries. "
            "Search by part of a name; omit the query for all of them. Use this before proposing an app "
            "shortcut, so the bundle id is one that exists here.",
            R"json({"type":"object","properties":{"query":{"type":"string","description":"Part of an app's name or bundle id. Omit for every app."},"limit":{"type":"integer","description":"At most this many, 50 by default."}},"additionalProperties":false})json"),
    };
    return table;
}

// Taken from the table, so a tool added there is named here without a second edit. The first call
// also builds the table if nothing has asked for it yet, and the list is then kept like the table
// itself.
const std::vector<std::string>& names() {
    static const std::vector<std::string> list = ToolDescription::names(descriptions());
    return list;
}

// True for the two tools whose answers depend on the apps found on the computer: findApps goes
// through the installed apps, and listDeepLinks asks for each app it lists whether it is
// installed. These are also the two that add a note while the apps are being read. The names are
// compared exactly and are not tied to the table, so renaming either tool, or giving another one a
// use of installed apps, calls for an edit here; an unknown name simply gives false.
bool readsInstalledApps(std::string_view name) {
    return name == "find_apps" || name == "list_deep_links";
}

} // namespace vellquin::ReadTools
