#pragma once
// The menu-bar preview's rules apart from its drawing: the slot widths the
// bar's thickness gives, where each part of the mock row stands, when the
// room warning shows, which dropped text moves a shortcut, and the clock's
// text. No GTK here.
//
// The row, left to right: the other platform's application name (kept to
// its room, cut first), flexible space, "nothing of yours yet" when the bar
// shows no icons, the shortcuts' slots (a divider's narrower), the app's own
// icon, the two system icons and the clock with space on its right.

#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::MenuBarPreviewRules {

// The thickness of the mock row: a Linux panel has no system value to ask,
// so the common menu-bar height stands in.
inline constexpr double thickness = 24;
// The shortcut icons and the own icon, as big as the real tray items.
inline constexpr double glyphSize = 18;
inline constexpr double systemGlyphSize = 16;
// From this many icons the strip warns that the bar may run out of room.
inline constexpr std::size_t warningCount = 9;
// Space right of the clock and right of "nothing of yours yet".
inline constexpr double clockTrailing = 12;
inline constexpr double emptyTrailing = 8;

// To whole points, halves away from zero.
double rounded(double value);
// round(T × 1.35): T 22 gives 30, 24 gives 32, 37 gives 50.
double slotWidth(double thickness);
// round(slot × 0.45): 30 and 32 give 14, 50 gives 23.
double dividerWidth(double slotWidth);
bool warns(std::size_t shownCount);

// One place in the row, in points from its left edge.
struct Span {
    double x = 0;
    double width = 0;
    bool contains(double at) const { return at >= x && at < x + width; }
    friend bool operator==(const Span&, const Span&) = default;
};

struct Layout {
    Span appName;
    // Present only when no shortcut shows.
    std::optional<Span> emptyText;
    // One per shown shortcut, left to right.
    std::vector<Span> shortcuts;
    Span ownIcon;
    Span search;
    Span controls;
    Span clock;
};

// The row `width` points wide: `isDivider` tells each shown shortcut's
// slot; `emptyTextWidth`, `clockWidth` and `appNameWidth` are the texts'
// natural widths. The right side keeps its room; the application name gets
// what is left, down to nothing.
Layout layout(double width, double thickness, const std::vector<bool>& isDivider, double appNameWidth,
              double emptyTextWidth, double clockWidth);
// The shown shortcut whose slot holds the point; absent between slots.
std::optional<std::size_t> shortcutAt(const Layout& layout, double x);

// The shortcut a drop moves: the first dropped line that reads as a UUID
// (either letter case); absent when none does, and the drop is refused.
std::optional<ID<Shortcut>> movingShortcut(std::string_view dropped);
// The text a shortcut's icon drags: its UUID, upper case.
std::string dragText(ID<Shortcut> id);

// The shortcuts the strip shows: the top level's, in order, that are in
// the menu bar.
std::vector<Shortcut> shown(const std::vector<Shortcut>& topLevel);

// Hour and minute as the locale writes them (ICU's "jmm" skeleton: a day
// period where the locale counts 12 hours), in the zone named (empty: the
// system's).
std::string clockText(std::time_t at, const std::string& locale, const std::string& zone = {});

} // namespace vellquin::MenuBarPreviewRules
