#pragma once
// The refusals a tool gives an assistant. what() is the sentence the
// assistant reads as the tool's text.

#include <cstddef>
#include <exception>
#include <string>

namespace vellquin {

class ToolError : public std::exception {
public:
    enum class Kind {
        unknownTool,
        badArguments,
        unknownBar,
        unreadableBar,
        barIndexHeld,
        unknownShortcut,
        unknownSession,
        writesOff,
        tooMany,
        quitUndecided
    };

    static ToolError unknownTool(std::string text) { return ToolError(Kind::unknownTool, std::move(text)); }
    static ToolError badArguments(std::string text) { return ToolError(Kind::badArguments, std::move(text)); }
    static ToolError unknownBar(std::string text) { return ToolError(Kind::unknownBar, std::move(text)); }
    // A bar that exists but whose file could not be read: the text is its
    // name. Nothing on it can be listed or changed until the person has
    // dealt with the file.
    static ToolError unreadableBar(std::string text) { return ToolError(Kind::unreadableBar, std::move(text)); }
    // The list of bars could not be read: bars cannot be added, renamed or
    // removed until the person has dealt with it.
    static ToolError barIndexHeld() { return ToolError(Kind::barIndexHeld, {}); }
    static ToolError unknownShortcut(std::string text) { return ToolError(Kind::unknownShortcut, std::move(text)); }
    static ToolError unknownSession(std::string text) { return ToolError(Kind::unknownSession, std::move(text)); }
    static ToolError writesOff() { return ToolError(Kind::writesOff, {}); }
    // A call proposing more shortcuts than one review shows at once: the
    // text is the count, the sentence names the bound too.
    static ToolError tooMany(std::size_t count, std::size_t bound);
    // The app quit while the person had not yet decided on the change: it
    // was dropped, and nothing was changed.
    static ToolError quitUndecided() { return ToolError(Kind::quitUndecided, {}); }

    Kind kind() const { return kind_; }
    // The text the refusal carries (empty for writesOff and quitUndecided).
    const std::string& text() const { return text_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    ToolError(Kind kind, std::string text);
    Kind kind_;
    std::string text_;
    std::string description_;
};

} // namespace vellquin
