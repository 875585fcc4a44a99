#pragma once
// The panel browser's rules that need no display: when an edit is written,
// what a zoom key records, and the sizes the panel takes.

#include "Features/Browser/BrowserKeyCommands.hpp"
#include "Library/ContentSize.hpp"
#include "Library/ShortcutChange.hpp"

#include <optional>

namespace vellquin {

struct PanelRules {
    // The limit when the panel is on no screen.
    static constexpr ContentSize fallbackLimit{4000, 3960};
    // Kept free below the panel on the screen.
    static constexpr double screenMargin = 40;

    // An account, open-with or menu-bar edit is written at once, also while
    // the panel shows; every other edit waits while the panel shows.
    static bool writesAtOnce(ShortcutChange::Kind kind);

    // What a zoom command records for a page at `current`: nothing (outer
    // absent) when the zoom would not change; else the new zoom, absent when
    // it equals the app-wide one (the shortcut follows it again).
    static std::optional<std::optional<double>> zoomChange(BrowserKeyCommands::Command command, double current,
                                                           double appZoom);

    // A size asked for explicitly, raised to the panel's minimum.
    static ContentSize explicitSize(ContentSize size);
    // The largest panel on a screen whose visible area is the size (none:
    // not on a screen): the area less the margin below.
    static ContentSize limit(std::optional<ContentSize> visibleArea);
    // The size the panel takes: the wanted size within the limit, then at
    // least the minimum (which wins on a small screen).
    static ContentSize shownSize(ContentSize wanted, ContentSize limit);
};

} // namespace vellquin
