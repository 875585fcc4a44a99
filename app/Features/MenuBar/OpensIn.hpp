#pragma once
// The sentence that tells where a shortcut opens when chosen from a menu:
// "Opens in a panel", "Opens in a window", or the name of the app that
// will open it ("Opens in Firefox"). The app's own popup menus show it as
// the tool tip of each row that opens something; tray hosts show no tool
// tips. It only describes: it opens nothing, and names what the opener
// would use (an app chosen for the shortcut when installed, else the
// desktop's default). Main thread only.

#include "Core/ShortcutMenu.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/Shortcut.hpp"

#include <optional>
#include <string>

namespace vellquin {

struct OpensIn {
    // None for an app, a group or a divider: there is nothing to say. The
    // apps are asked for names only; none: no app is named.
    static std::optional<std::string> description(const Shortcut& shortcut, const BrowsingDefaults& defaults,
                                                  const ShortcutMenu::Apps* apps);
};

} // namespace vellquin
