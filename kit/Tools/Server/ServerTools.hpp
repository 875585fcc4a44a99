#pragma once
// The two tools vellquin-mcp runs itself, list_apple_shortcuts and
// create_apple_shortcut: their table, the Shortcut run address, the list
// tool's answer and the reading and building steps of the create tool. Both
// programs list these rows; only vellquin-mcp runs them (ServerToolRunner).

#include "Support/Unicode.hpp"
#include "Tools/Common/ToolDescription.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::ServerTools {

inline constexpr std::string_view listName = "list_apple_shortcuts";
inline constexpr std::string_view createName = "create_apple_shortcut";

inline constexpr std::string_view emptyNote =
    "Apple Shortcuts are not available on this computer, so there is none to link to and none can be made. "
    "Propose a shortcut to an app, a file, a folder or a web address with add_shortcuts instead.";
inline constexpr std::string_view listedNote =
    "A link with one of these addresses and openMode system runs the Shortcut from the panel.";

// list_apple_shortcuts, then create_apple_shortcut.
const std::vector<ToolDescription>& descriptions();
// Their names, in table order.
std::vector<std::string> names();

// "shortcuts://run-shortcut?name=" and the name percent-encoded: ASCII
// letters, digits and @ - . _ ~ ! $ ' ( ) * , ; : / stay, every other byte
// becomes %XX.
std::string runAddress(std::string_view name);

struct QueryArguments {
    std::optional<std::string> query;
};

struct AppleShortcut {
    std::string name;
    std::string address;
    nlohmann::json toJSON() const;
};

struct AppleShortcutsAnswer {
    std::vector<AppleShortcut> shortcuts;
    std::int64_t total = 0;
    std::string note;
    nlohmann::json toJSON() const;
};

// Whether a Shortcut's name answers the query.
using NameMatch = bool (*)(std::string_view name, std::string_view query);

// What vellquin-mcp matches names with: it does not load ICU for a list that
// only a Shortcuts command fills, and Linux has none. ASCII letters match in
// either case; every other byte only itself.
bool containsIgnoringASCIICase(std::string_view name, std::string_view query);

// The list tool's answer from what the Shortcuts command printed (one name a
// line) and the call's arguments. Arguments that do not read are ignored.
std::string appleShortcuts(std::string_view listed, const ToolProtocol::Arguments& arguments,
                           NameMatch matches = Unicode::localizedContainsIgnoringCase);

struct CreateArguments {
    std::string name;
    std::optional<std::string> shell;
    std::optional<std::string> plist;
};

struct CreatedAnswer {
    std::string name;
    std::string address;
    bool opened = false;
    std::string message;
    // Pretty JSON, keys sorted.
    std::string encoded() const;
};

// Reads create_apple_shortcut's arguments; throws ToolError::badArguments.
CreateArguments createArguments(const ToolProtocol::Arguments& arguments);

// The bytes of the Shortcut file: the plist argument unchanged when it is a
// Shortcut, else a Shortcut of one shell-script action, as an XML property
// list. Throws ToolError::badArguments.
std::string shortcutFile(const CreateArguments& arguments);

} // namespace vellquin::ServerTools
