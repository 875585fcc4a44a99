/*
 * Builds the two kinds of fault through named factories and words each for the log.
 */
#include "Library/Violation.hpp"

namespace vellquin {

Violation Violation::duplicateShortcut(ID<Shortcut> shortcutID) {
    return Violation(Kind::duplicateShortcut, std::nullopt, shortcutID);
}

Violation Violation::danglingSession(ID<Session> sessionID, ID<Shortcut> onShortcut) {
    return Violation(Kind::danglingSession, sessionID, onShortcut);
}

std::string Violation::description() const {
    if (kind_ == Kind::duplicateShortcut) return "duplicate shortcut " + shortcutID_.description();
    // Dereferencing is sound because the constructor is private and danglingSession, the only
    // source of this kind, sets the id.
    return "session " + sessionID_->description() + " on shortcut " + shortcutID_.description() + " does not exist";
}

} // namespace vellquin
