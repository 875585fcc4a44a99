// The write tools' table.
#include "Tools/Write/WriteTools.hpp"

#include <string_view>
#include <utility>

namespace vellquin::WriteTools {

namespace {
// Every write tool's description ends by saying that nothing changes yet.
ToolDescription writeTool(std::string name, std::string_view description, std::string_view inputSchema) {
    // The fixed sentence is joined on here so that a new row gets it without having to repeat it.
    // It begins with a space and starts a new sentence, so a row's own description should end with
    // a full stop and no space: "Gives a bar a new name." runs on as "Gives a bar a new name.
    // Nothing changes until ...". The string_view is turned into a std::string first, because a
    // string_view and a literal cannot be joined with +. The schema is handed on as written;
    // nothing in this function checks that it parses.
    return ToolDescription::worded(std::move(name),
                                   std::string(description) +
                                       " Nothing changes until the person reviews it in Vellquin and applies; the "
                                       "answer says what would happen.",
                                   inputSchema);
}
} // namespace

// Each row pairs prose with a schema, and the two have to be changed together. Every schema sets
// additionalProperties to false at its top level, so an argument named only in the prose would be
// turned down by a client that checks against the schema. The wording for a missing bar follows
// the builders: addShortcuts and addGroup call resolve(), and their rows speak of the bar that is
// showing, while rename, setOpenMode, setIcon, move and showInMenuBar call locate(), and their
// rows speak of looking on every bar.
const std::vector<ToolDescription>& descriptions() {
    // Built once, on the first call, and kept for the rest of the program; the language makes
    // other threads wait while that first call fills it. The schemas are raw literals that end
    // only at )json", so their quotes need no escaping, while quotes inside the descriptions do.
    // In set_link_options the types that admit null are the options setLinkOptions passes to
    // apply(), which can clear them; staysOnTop, keepsPlaying and reloadsOnOpen are plain booleans
    // because the builder can only set or keep those. pageZoom has no bounds in its schema, so a 5
    // fits it and the builder lowers it to 3.
    static const std::vector<ToolDescription> table = {
        writeTool(
            "add_shortcuts",
            "Adds one or more shortcuts to a bar. Each is in the document shape: name; target (kind url with url and optionally openMode system|popover|window, sessionID, isPrivate, staysOnTop, keepsPlaying, reloadsOnOpen, pageZoom; kind app with bundleID from find_apps; kind folder or file with path, which Vellquin can only reach if it already has access; kind group with members; kind divider); optional icon ({kind: symbol|emoji|image, value}), iconTint, isInMenuBar, placement ({kind: top, position} or {kind: group, group: <id>, position}). Omit ids. To use a new browsing account, list it under sessions with a fresh UUID and a name, and name that UUID as the link's sessionID.",
            R"json({"type":"object","properties":{"bar":{"type":"string","description":"The bar's id or name. Omit for the bar that is showing."},"title":{"type":"string","description":"What to call the change, in a few words."},"shortcuts":{"type":"array","description":"Shortcuts in the document shape, as list_shortcuts answers them.","items":{"type":"object"}},"sessions":{"type":"array","description":"Browsing accounts the links name and Vellquin does not have yet.","items":{"type":"object","properties":{"id":{"type":"string"},"name":{"type":"string"}},"required":["id","name"]}}},"required":["shortcuts"],"additionalProperties":false})json"),
        writeTool(
            "add_group",
            "Adds a group: one icon in the menu bar with a list of shortcuts behind it. Members are in the document shape (see add_shortcuts); a member may itself be a group. Prefer a group when adding more than three related things, since a menu bar has room for about five icons.",
            R"json({"type":"object","properties":{"bar":{"type":"string","description":"The bar's id or name. Omit for the bar that is showing."},"name":{"type":"string"},"icon":{"type":"object","properties":{"kind":{"type":"string","enum":["symbol","emoji","image"]},"value":{"type":"string"}},"required":["kind","value"],"description":"An SF Symbol name, up to three characters of text, or the address of a picture."},"members":{"type":"array","items":{"type":"object"}},"isInMenuBar":{"type":"boolean","description":"False keeps the group off the menu bar, reachable from Vellquin's own icon."}},"required":["name"],"additionalProperties":false})json"),
        writeTool(
            "rename_shortcut",
            "Gives a shortcut, or a group, a new name.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."},"name":{"type":"string"}},"required":["id","name"],"additionalProperties":false})json"),
        writeTool(
            "set_open_mode",
            "Where a link opens: popover (Vellquin's own panel, off the menu bar icon), window (a window of its own), system (a browser), or null to follow the app's default. Only a web link (http or https) can open in the panel or a window; any other scheme is handed to its app.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."},"openMode":{"type":["string","null"],"enum":["system","popover","window",null]}},"required":["id"],"additionalProperties":false})json"),
        writeTool(
            "set_icon",
            "The icon a shortcut wears in the menu bar: an SF Symbol name (kind symbol), up to three characters such as an emoji or initials (kind emoji), a picture at a web address (kind image), or null for the icon Vellquin draws from the target itself (an app's own, a site's favicon). colour is #RRGGBB for a symbol or letters, \"monochrome\" to take the colours out of an icon that came with some, or null.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."},"icon":{"type":["object","null"],"properties":{"kind":{"type":"string","enum":["symbol","emoji","image"]},"value":{"type":"string"}},"required":["kind","value"]},"colour":{"type":["string","null"],"description":"#RRGGBB, \"monochrome\", or null."}},"required":["id"],"additionalProperties":false})json"),
        writeTool(
            "move_shortcut",
            "Moves a shortcut to the top level of its bar or into a group on it, at a position counted from 0 (omit for the end). A group moves with everything in it, and cannot go inside itself. Bars are separate: this does not move between bars.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."},"group":{"type":["string","null"],"description":"The id of the group to move into, from list_groups. Omit or null for the top level."},"position":{"type":"integer"}},"required":["id"],"additionalProperties":false})json"),
        writeTool(
            "show_in_menu_bar",
            "Whether a top-level shortcut wears an icon in the menu bar. Off keeps it, reachable from Vellquin's own icon and menu, without spending one of the few slots a menu bar has.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."},"shown":{"type":"boolean"}},"required":["id","shown"],"additionalProperties":false})json"),
        writeTool(
            "set_account",
            "Which browsing account a link uses: a session by id or name from list_sessions, null for the shared default, or private for a page that keeps nothing. A session that does not exist yet is made.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."},"session":{"type":["string","null"],"description":"A session's id or name; null for the default account."},"private":{"type":"boolean","description":"True keeps nothing: no cookies, no logins. Overrides session."}},"required":["id"],"additionalProperties":false})json"),
        writeTool(
            "set_link_options",
            "The rest of what a link can be set to, any of: staysOnTop (a window above every other), keepsPlaying (after its panel closes), reloadsOnOpen (fresh at its own address every time), blocksAds (true, false, or null to follow the app), pageZoom (0.5 to 3, or null), windowSize and popoverSize ({width, height} in points, or null), userAgent (defaultSafari, chrome, firefox, ipadSafari, iphoneSafari, or null), appearance (system, light, dark, forcedDark, or null), newWindowLinks (thisPage, newWindow, browser, or null). Only the fields given change.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string"},"staysOnTop":{"type":"boolean"},"keepsPlaying":{"type":"boolean"},"reloadsOnOpen":{"type":"boolean"},"blocksAds":{"type":["boolean","null"]},"pageZoom":{"type":["number","null"]},"windowSize":{"type":["object","null"],"properties":{"width":{"type":"number"},"height":{"type":"number"}}},"popoverSize":{"type":["object","null"],"properties":{"width":{"type":"number"},"height":{"type":"number"}}},"userAgent":{"type":["string","null"],"enum":["defaultSafari","chrome","firefox","ipadSafari","iphoneSafari","custom",null]},"appearance":{"type":["string","null"],"enum":["system","light","dark","forcedDark",null]},"newWindowLinks":{"type":["string","null"],"enum":["thisPage","newWindow","browser",null]}},"required":["id"],"additionalProperties":false})json"),
        writeTool(
            "move_to_bar",
            "Carries a shortcut, or a whole group, to another bar, with everything it was set to and the account it uses. The other bar is named by id or name; a name no bar has makes a new bar of that name.",
            R"json({"type":"object","properties":{"id":{"type":"string"},"bar":{"type":"string","description":"The bar it is on. Omit to look on every bar."},"to":{"type":"string","description":"The other bar's id or name."}},"required":["id","to"],"additionalProperties":false})json"),
        writeTool(
            "add_bar",
            "Makes a new, empty bar. A bar is a whole menu bar switched as a set; use one for work and one for home, or one per project. Shortcuts go on it with add_shortcuts and a bar argument once it exists, or in one go with propose and a destination of kind new.",
            R"json({"type":"object","properties":{"name":{"type":"string"}},"required":["name"],"additionalProperties":false})json"),
        writeTool(
            "rename_bar",
            "Gives a bar a new name.",
            R"json({"type":"object","properties":{"bar":{"type":"string","description":"The bar's id or name."},"name":{"type":"string"}},"required":["bar","name"],"additionalProperties":false})json"),
        writeTool(
            "add_session",
            "Makes a browsing account (session): a profile with logins of its own, so two links to one site can be two accounts. The person signs in the first time a link opens with it.",
            R"json({"type":"object","properties":{"name":{"type":"string"}},"required":["name"],"additionalProperties":false})json"),
        writeTool(
            "rename_session",
            "Gives a browsing account a new name. Its logins stay.",
            R"json({"type":"object","properties":{"session":{"type":"string","description":"The session's id or name."},"name":{"type":"string"}},"required":["session","name"],"additionalProperties":false})json"),
        writeTool(
            "remove_session",
            "Removes a browsing account and its logins. Every link that used it goes back to the shared default account; the review says how many.",
            R"json({"type":"object","properties":{"session":{"type":"string","description":"The session's id or name."}},"required":["session"],"additionalProperties":false})json"),
        writeTool(
            "remove_shortcuts",
            "Removes shortcuts or groups from a bar, by id. A group goes with everything in it, and the review says how much that is. Nothing is removed until the person applies the review.",
            R"json({"type":"object","properties":{"bar":{"type":"string","description":"The bar's id or name. Omit to look on every bar."},"ids":{"type":"array","description":"Shortcut ids, from list_shortcuts or search_shortcuts.","items":{"type":"string"}}},"required":["ids"],"additionalProperties":false})json"),
        writeTool(
            "remove_bar",
            "Removes a whole bar with everything on it. The last bar always stays. Nothing is removed until the person applies the review.",
            R"json({"type":"object","properties":{"bar":{"type":"string","description":"The bar's id or name."}},"required":["bar"],"additionalProperties":false})json"),
        // The schema admits every member the description invites, so clients
        // that check arguments against it can send them.
        writeTool(
            "propose",
            "Proposes a whole document: the shape list_shortcuts answers in, with sessions and one or more bars, each with a destination ({kind: active} for the bar showing, {kind: existing, id} or {kind: new, name}), its shortcuts and optionally removals (shortcut ids to take off it); removeBars lists whole bars to remove, renameBars ([{id, name}]) renames them, removeSessions lists accounts to remove, and moves ([{id, from?, to: destination}]) carry shortcuts between bars. An entry with a known id replaces that shortcut's name, icon and target; one without an id is added; nothing unmentioned changes, and a group's unmentioned members stay. Use this for anything the narrower tools do not say: an account, private browsing, a window that stays on top, a zoom, several changes at once.",
            R"json({"type":"object","properties":{"title":{"type":"string"},"sessions":{"type":"array","items":{"type":"object"}},"bars":{"type":"array","items":{"type":"object","properties":{"destination":{"type":"object"},"shortcuts":{"type":"array","items":{"type":"object"}},"removals":{"type":"array","items":{"type":"string"}}}}},"removeBars":{"type":"array","items":{"type":"string"}},"renameBars":{"type":"array","items":{"type":"object","properties":{"id":{"type":"string"},"name":{"type":"string"}}}},"removeSessions":{"type":"array","items":{"type":"string"}},"moves":{"type":"array","items":{"type":"object"}},"formatVersion":{"type":"integer"}},"additionalProperties":false})json"),
    };
    // Handed out by const reference, so callers share one table and no call copies the long texts.
    // The vector is const and never grows, so references to its rows hold until the program's
    // statics are destroyed. A caller that binds the result to a plain value instead of a
    // reference copies every row.
    return table;
}

// The names are taken from the table and not written out a second time, so a row added, renamed or
// removed there shows up here by itself, and the order is the table's, from add_shortcuts to
// propose. The strings are copies owned by this list. The first call also builds the table if
// nothing has asked for it yet; descriptions() does not call back into names(), so the two
// initialisations cannot wait on each other.
const std::vector<std::string>& names() {
    // The lambda is called on the spot, which lets a loop fill the list while the list itself is
    // const. It runs on the first call only; later calls go straight to the return. Were it to
    // throw, the list would count as not built and the next call would try again.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        // The rows are const, so each name is copied and the table keeps its own. Nothing here
        // filters or compares: two rows with the same name would both appear, so keeping names
        // distinct is up to whoever edits the table.
        for (const ToolDescription& row : descriptions()) out.push_back(row.name);
        return out;
    }();
    // The same list on every call, by reference, so its elements can be held on to without a copy
    // for as long as the program's statics live.
    return list;
}

} // namespace vellquin::WriteTools
