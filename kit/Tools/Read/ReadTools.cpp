// The read tools' table, their dispatch, and the lookups of bars and
// shortcuts that every tool family shares.
#include "Tools/Read/ReadTools.hpp"

#include "Library/LibraryWalk.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/UUID.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Common/ToolArguments.hpp"
#include "Tools/Common/ToolError.hpp"

#include <functional>
#include <utility>

namespace vellquin::ReadTools {

const std::vector<ToolDescription>& descriptions() {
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

const std::vector<std::string>& names() {
    static const std::vector<std::string> list = ToolDescription::names(descriptions());
    return list;
}

namespace {

template <class Answer>
std::string encode(const Answer& answer) {
    if constexpr (requires { answer.encoded(); }) {
        return answer.encoded();
    } else {
        return JSONWriter::pretty(answer.toJSON());
    }
}

using Tool = std::function<std::string(const ToolProtocol::Arguments&, const ToolContext&)>;

// The tools that take no arguments never read them.
template <class Answer>
Tool plain(Answer (*worker)(const ToolContext&)) {
    return [worker](const ToolProtocol::Arguments&, const ToolContext& context) { return encode(worker(context)); };
}

template <class Arguments, class Answer>
Tool reading(Answer (*worker)(const Arguments&, const ToolContext&)) {
    return [worker](const ToolProtocol::Arguments& arguments, const ToolContext& context) {
        return encode(worker(ToolArguments::decode<Arguments>(arguments), context));
    };
}

// In table order.
const std::vector<std::pair<std::string_view, Tool>>& tools() {
    static const std::vector<std::pair<std::string_view, Tool>> table = {
        {"list_bars", plain(listBars)},
        {"list_shortcuts", reading(listShortcuts)},
        {"get_shortcut", reading(getShortcut)},
        {"list_groups", reading(listGroups)},
        {"search_shortcuts", reading(searchShortcuts)},
        {"list_sessions", plain(listSessions)},
        {"get_settings", plain(settings)},
        {"search_icons", reading(searchIcons)},
        {"list_deep_links", reading(listDeepLinks)},
        {"find_apps", reading(findApps)},
    };
    return table;
}

const Bar* firstBar(const LibrarySnapshot& snapshot, const std::function<bool(const Bar&)>& matches) {
    for (const Bar& bar : snapshot.bars)
        if (matches(bar)) return &bar;
    return nullptr;
}

} // namespace

std::string call(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context) {
    for (const auto& [toolName, tool] : tools())
        if (toolName == name) return tool(arguments, context);
    throw ToolError::unknownTool(name);
}

ResolvedBar resolve(const std::optional<std::string>& reference, const ToolContext& context) {
    const LibrarySnapshot& snapshot = context.snapshot;
    const std::string trimmed = reference ? Unicode::trimWhitespace(*reference) : std::string();
    if (trimmed.empty()) {
        const Bar* showing = snapshot.activeBarID ? snapshot.bar(*snapshot.activeBarID) : nullptr;
        const Library* library = showing ? snapshot.library(showing->id) : nullptr;
        if (!showing) throw ToolError::unknownBar(std::string(showingBarReference));
        if (!library) throw ToolError::unreadableBar(showing->name);
        return {*showing, *library};
    }
    const Bar* found = nullptr;
    if (auto uuid = UUID::parse(trimmed)) {
        found = firstBar(snapshot, [&](const Bar& bar) { return bar.id.uuid == *uuid; });
    } else {
        found = firstBar(snapshot, [&](const Bar& bar) { return Unicode::equalIgnoringCase(bar.name, trimmed); });
    }
    if (!found) throw ToolError::unknownBar(trimmed);
    const Library* library = snapshot.library(found->id);
    if (!library) throw ToolError::unreadableBar(found->name);
    return {*found, *library};
}

Located locate(const std::string& id, const std::optional<std::string>& bar, const ToolContext& context) {
    auto uuid = UUID::parse(id);
    if (!uuid) throw ToolError::badArguments(id + " is not an id");
    const ID<Shortcut> wanted(*uuid);
    if (bar) {
        ResolvedBar resolved = resolve(bar, context);
        if (const Shortcut* found = firstInPreOrder(resolved.library.shortcuts, wanted)) {
            return {resolved.bar, resolved.library, *found};
        }
    } else {
        for (const Bar& candidate : context.snapshot.bars) {
            const Library* library = context.snapshot.library(candidate.id);
            if (!library) continue;
            if (const Shortcut* found = firstInPreOrder(library->shortcuts, wanted)) return {candidate, *library, *found};
        }
    }
    throw ToolError::unknownShortcut(id);
}

} // namespace vellquin::ReadTools
