/*
 * Turns a refusal's kind and text into the sentence an assistant reads. The factories pass both to
 * the private constructor, which calls describe() once and stores the result, so what() can hand
 * out a pointer into the object without building anything. That pointer is good only as long as
 * the error object lives.
 */
#include "Tools/Common/ToolError.hpp"

namespace vellquin {

namespace {

std::string describe(ToolError::Kind kind, const std::string& text) {
    switch (kind) {
    case ToolError::Kind::unknownTool: return "There is no tool called \u201C" + text + "\u201D.";
    case ToolError::Kind::badArguments: return "The arguments could not be read: " + text;
    case ToolError::Kind::unknownBar: return "There is no bar \u201C" + text + "\u201D. list_bars says which there are.";
    case ToolError::Kind::unreadableBar:
        return "The bar \u201C" + text +
               "\u201D could not be read: its file is damaged or could not be opened, so nothing on it can be listed "
               "or changed. Vellquin keeps the file as it is and its Manager shows the person what to do.";
    case ToolError::Kind::barIndexHeld:
        return "Vellquin\u2019s list of bars could not be read, so no bar can be added, renamed, reordered or "
               "removed until the person has dealt with the file; Vellquin keeps it and the bars as they are, and "
               "its Manager shows the person what to do. Shortcuts on the bars that read can still be changed.";
    case ToolError::Kind::unknownShortcut: return "There is no shortcut with the id " + text + " on that bar.";
    case ToolError::Kind::unknownSession:
        return "There is no account \u201C" + text + "\u201D. list_sessions says which there are.";
    case ToolError::Kind::writesOff:
        return "The person has turned off changes from assistants in Vellquin's Settings. Reading still works; "
               "ask them to turn it on under Settings \u203A Advanced if they want this change.";
    // The text is the finished sentence already, since tooMany() knows both numbers and describe()
    // gets one string.
    case ToolError::Kind::tooMany: return text;
    case ToolError::Kind::quitUndecided:
        return "Vellquin quit before the person decided on this change, so nothing was changed and the proposal "
               "was dropped. Propose it again once Vellquin is running if it is still wanted.";
    }
    return text;
}

} // namespace

// With count 120 and bound 50 the sentence says that 120 were proposed and asks for parts of 50 or
// fewer. text() and what() then return the same sentence.
ToolError ToolError::tooMany(std::size_t count, std::size_t bound) {
    const std::string most = std::to_string(bound);
    return ToolError(Kind::tooMany, "This call proposes " + std::to_string(count) + " shortcuts; at most " + most +
                                        " are taken in one call, so that the person's review shows at once. Nothing "
                                        "has changed: propose them in parts of " + most + " or fewer.");
}

// describe() reads the members, not the moved-from parameter, which works because kind_ and text_
// are declared before description_ and so are set first.
ToolError::ToolError(Kind kind, std::string text)
    : kind_(kind), text_(std::move(text)), description_(describe(kind_, text_)) {}

} // namespace vellquin
