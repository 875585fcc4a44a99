#pragma once
// The two tools that act at once, as the person's own click would, instead
// of proposing a change: switch_bar shows another bar, open_shortcut opens
// a shortcut. Neither changes the library. parse() checks a call against a
// ToolContext and gives the Action; performing it and wording its Answer
// are the app's (its tool service), which also answers ToolError::writesOff
// for these tools while the person has turned assistant changes off.

#include "Library/Bar.hpp"
#include "Library/Shortcut.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Tools/Common/ToolContext.hpp"
#include "Tools/Common/ToolDescription.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellquin::ActionTools {

// switch_bar, then open_shortcut. Made once, on first use.
const std::vector<ToolDescription>& descriptions();
// Their names, in table order.
const std::vector<std::string>& names();

struct BarArguments {
    std::string bar;
    static BarArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const BarArguments&, const BarArguments&) = default;
};

struct OpenArguments {
    std::string id;
    std::optional<std::string> bar;
    static OpenArguments fromJSON(const JSONReader& reader);
    friend bool operator==(const OpenArguments&, const OpenArguments&) = default;
};

// What the app is to do: show a bar, or open a shortcut found on a bar.
class Action {
public:
    enum class Kind { switchBar, open };

    static Action switchBar(Bar bar) { return Action(Kind::switchBar, std::move(bar), std::nullopt); }
    static Action open(Shortcut shortcut, Bar onBar) { return Action(Kind::open, std::move(onBar), std::move(shortcut)); }

    Kind kind() const { return kind_; }
    // The bar to show, or the bar the shortcut was found on.
    const Bar& bar() const { return bar_; }
    // The shortcut to open; nullptr for switchBar.
    const Shortcut* shortcut() const { return shortcut_ ? &*shortcut_ : nullptr; }

    auto hashedFields() const { return std::tie(kind_, bar_, shortcut_); }
    friend bool operator==(const Action&, const Action&) = default;

private:
    Action(Kind kind, Bar bar, std::optional<Shortcut> shortcut)
        : kind_(kind), bar_(std::move(bar)), shortcut_(std::move(shortcut)) {}
    Kind kind_;
    Bar bar_;
    std::optional<Shortcut> shortcut_;
};

// What the performer reports: whether the action happened, and a message
// for the assistant.
struct Answer {
    bool done = false;
    std::string message;

    Json toJSON() const;
    // Pretty JSON, keys sorted: the tool's result text.
    std::string encoded() const;
    friend bool operator==(const Answer&, const Answer&) = default;
};

// The action a call asks for. The name must be one of the table's, exactly.
// Throws ToolError: unknownTool (the name as it came); badArguments (the
// arguments do not read; an id that is no UUID: id + " is not an id"; a
// group: "“name” is a group; open one of its members, from
// list_shortcuts."; a divider: "A divider opens nothing."); ReadTools'
// unknownBar; unknownShortcut (the id as sent).
Action parse(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context);

} // namespace vellquin::ActionTools
