#pragma once
// What would change when a proposal rewrites a shortcut the bar holds: one
// labelled row per field shown to the person that differs, in a fixed
// order. No rows means the shortcut is as proposed already.
//
// Not compared: ids, a page's custom agent text, panel and window sizes and
// last address, a group's members themselves (only their number), and the
// bookmark data of apps, files and folders.

#include "Library/IconOverride.hpp"
#include "Library/Session.hpp"
#include "Library/Shortcut.hpp"
#include "Proposal/FieldChange.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin::ShortcutDifference {

// The rows from the library shortcut to the one applying would write;
// sessions names the accounts (with the proposal's new and renamed ones).
std::vector<FieldChange> changes(const Shortcut& from, const Shortcut& to, const std::vector<Session>& sessions);

// "Symbol " and the name, the text itself, or "Picture at " and the
// address; nothing for no icon.
std::optional<std::string> describe(const std::optional<IconOverride>& icon);

// A fraction as a whole percentage, halves away from zero ("13%").
std::string percent(double fraction);

// The name of the app a stored app id opens here (for another system's id,
// the app that stands in for it), nothing when none does. The app answers
// it from the desktop's entries.
using AppName = std::function<std::optional<std::string>(const std::string& id)>;
// An app's stored id as a person reads it: appName's answer, else that it
// is not installed, with the id; the id alone without appName.
std::string appText(const std::string& id, const AppName& appName);
// A changed field, "Field: before → after"; an app's ids as appText says
// them.
std::string changeLine(const FieldChange& change, const AppName& appName);

} // namespace vellquin::ShortcutDifference
