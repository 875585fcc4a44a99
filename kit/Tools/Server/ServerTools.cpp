#include "Tools/Server/ServerTools.hpp"

#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Common/LinuxWording.hpp"
#include "Tools/Common/ToolError.hpp"

#include <plist/plist.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace vellquin::ServerTools {

namespace {

Json stringProperty(const char* description) {
    return {{"type", "string"}, {"description", description}};
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> names;
    std::u32string piece;
    auto finish = [&] {
        std::string name = Unicode::trimWhitespace(Unicode::fromCodePoints(piece));
        if (!name.empty()) names.push_back(std::move(name));
        piece.clear();
    };
    for (char32_t c : Unicode::codePoints(UTF8::makeValid(text))) {
        switch (c) {
        case U'\n':
        case U'\r':
        case U'\v':
        case U'\f':
        case U'\u0085':
        case U'\u2028':
        case U'\u2029': finish(); break;
        default: piece.push_back(c);
        }
    }
    finish();
    return names;
}

std::optional<std::string> decodeQuery(const ToolProtocol::Arguments& arguments) {
    if (!arguments || arguments->empty()) return std::nullopt;
    QueryArguments decoded;
    try {
        Json root = JSONReader::parse(*arguments);
        decoded.query = JSONReader(root).getIfPresent<std::string>("query");
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (!decoded.query) return std::nullopt;
    std::string query = Unicode::trimWhitespace(*decoded.query);
    if (query.empty()) return std::nullopt;
    return query;
}

using PlistPointer = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

// libplist's readers recurse once per level of nesting; a text nested
// deeper than this is not a Shortcut anyone wrote by hand.
constexpr int maxPlistDepth = 512;

bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::string_view rest = text.substr(at + 1);
        const bool closing = !rest.empty() && rest.front() == '/';
        if (closing) rest.remove_prefix(1);
        const bool container = rest.starts_with("array") || rest.starts_with("dict");
        if (!container) continue;
        const std::size_t end = rest.find('>');
        const bool selfClosing = end != std::string_view::npos && end > 0 && rest[end - 1] == '/';
        if (closing) {
            --depth;
        } else if (!selfClosing && ++depth > maxPlistDepth) {
            return true;
        }
    }
    return false;
}

bool isShortcut(const std::string& text) {
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    // Only the XML form: a binary property list cannot be checked for depth
    // before libplist recurses through it.
    if (plist_is_binary(text.data(), static_cast<std::uint32_t>(text.size())) != 0) return false;
    if (nestsTooDeep(text)) return false;
    plist_t raw = nullptr;
    plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &raw);
    PlistPointer root(raw, &plist_free);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return false;
    plist_t actions = plist_dict_get_item(root.get(), "WFWorkflowActions");
    return actions != nullptr && plist_get_node_type(actions) == PLIST_ARRAY && plist_array_get_size(actions) > 0;
}

std::string shellShortcut(const std::string& script) {
    PlistPointer root(plist_new_dict(), &plist_free);
    plist_t dict = root.get();
    plist_dict_set_item(dict, "WFWorkflowClientVersion", plist_new_string("2605.0.6"));
    plist_dict_set_item(dict, "WFWorkflowMinimumClientVersion", plist_new_uint(900));
    plist_dict_set_item(dict, "WFWorkflowMinimumClientVersionString", plist_new_string("900"));
    plist_dict_set_item(dict, "WFWorkflowHasOutputFallback", plist_new_bool(0));
    plist_dict_set_item(dict, "WFWorkflowHasShortcutInputVariables", plist_new_bool(0));
    plist_t icon = plist_new_dict();
    plist_dict_set_item(icon, "WFWorkflowIconGlyphNumber", plist_new_uint(61440));
    plist_dict_set_item(icon, "WFWorkflowIconStartColor", plist_new_uint(4274264319u));
    plist_dict_set_item(dict, "WFWorkflowIcon", icon);
    for (const char* key : {"WFWorkflowImportQuestions", "WFWorkflowInputContentItemClasses", "WFWorkflowTypes",
                            "WFQuickActionSurfaces"}) {
        plist_dict_set_item(dict, key, plist_new_array());
    }
    plist_t parameters = plist_new_dict();
    plist_dict_set_item(parameters, "Shell", plist_new_string("/bin/zsh"));
    plist_dict_set_item(parameters, "InputMode", plist_new_string("to stdin"));
    plist_dict_set_item(parameters, "Script", plist_new_string(script.c_str()));
    plist_dict_set_item(parameters, "Text", plist_new_string(""));
    plist_t action = plist_new_dict();
    plist_dict_set_item(action, "WFWorkflowActionIdentifier", plist_new_string("is.workflow.actions.runshellscript"));
    plist_dict_set_item(action, "WFWorkflowActionParameters", parameters);
    plist_t actions = plist_new_array();
    plist_array_append_item(actions, action);
    plist_dict_set_item(dict, "WFWorkflowActions", actions);

    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(dict, &xml, &length);
    if (xml == nullptr) throw std::runtime_error("The Shortcut could not be written as a property list.");
    std::string out(xml, length);
    plist_to_xml_free(xml);
    return out;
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

std::string runAddress(std::string_view name) {
    static const std::string_view kept = "@-._~!$'()*,;:/";
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "shortcuts://run-shortcut?name=";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alphanumeric = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (alphanumeric || kept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

Json AppleShortcut::toJSON() const {
    return {{"name", name}, {"address", address}};
}

Json AppleShortcutsAnswer::toJSON() const {
    Json list = Json::array();
    for (const AppleShortcut& shortcut : shortcuts) list.push_back(shortcut.toJSON());
    return {{"shortcuts", std::move(list)}, {"total", total}, {"note", note}};
}

std::string appleShortcuts(std::string_view listed, const ToolProtocol::Arguments& arguments) {
    const std::optional<std::string> query = decodeQuery(arguments);
    const std::vector<std::string> names = splitLines(listed);
    AppleShortcutsAnswer answer;
    for (const std::string& name : names) {
        if (query && !Unicode::localizedContainsIgnoringCase(name, *query)) continue;
        answer.shortcuts.push_back({name, runAddress(name)});
    }
    answer.total = static_cast<std::int64_t>(answer.shortcuts.size());
    answer.note = std::string(names.empty() ? emptyNote : listedNote);
    return JSONWriter::pretty(answer.toJSON());
}

std::string CreatedAnswer::encoded() const {
    return JSONWriter::pretty({{"name", name}, {"address", address}, {"opened", opened}, {"message", message}});
}

CreateArguments createArguments(const ToolProtocol::Arguments& arguments) {
    if (!arguments || arguments->empty()) throw ToolError::badArguments("\u201Cname\u201D is missing.");
    CreateArguments out;
    try {
        Json root = JSONReader::parse(*arguments);
        JSONReader reader(root);
        out.name = reader.get<std::string>("name");
        out.shell = reader.getIfPresent<std::string>("shell");
        out.plist = reader.getIfPresent<std::string>("plist");
    } catch (const DecodingError& error) {
        throw ToolError::badArguments(error.what());
    }
    if (Unicode::trimWhitespace(out.name).empty()) throw ToolError::badArguments("A Shortcut needs a name.");
    return out;
}

std::string shortcutFile(const CreateArguments& arguments) {
    if (arguments.plist && !arguments.plist->empty()) {
        if (!isShortcut(*arguments.plist)) {
            throw ToolError::badArguments(
                "plist is not a Shortcut: it needs a WFWorkflowActions array with at least one action.");
        }
        return *arguments.plist;
    }
    const std::string script = arguments.shell ? Unicode::trimWhitespaceAndNewlines(*arguments.shell) : std::string();
    if (script.empty()) {
        throw ToolError::badArguments("Give shell (the commands to run) or plist (a whole Shortcut).");
    }
    return shellShortcut(script);
}

} // namespace vellquin::ServerTools
