#pragma once
// The panel preview's rules apart from its drawing: the slot widths the
// bar's thickness gives, where each part of the tray row stands, when the
// room warning shows, which dropped text moves a shortcut, and which colours
// the desktop's panel wears. No GTK here.
//
// The row is a panel's tray area, standing at the right end: "nothing of
// yours yet" when the bar shows no icons, the shortcuts' slots (a divider's
// narrower), then the app's own icon with a little space on its right.
// Nothing else a panel holds (launchers, window buttons, a clock) is drawn:
// which of those a person's panel shows cannot be known.

#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::MenuBarPreviewRules {

// The thickness of the mock row: a Linux panel has no system value to ask,
// so a common panel height stands in.
inline constexpr double thickness = 24;
// The shortcut icons and the own icon, as big as the real tray items.
inline constexpr double glyphSize = 18;
// From this many icons the strip warns that the bar may run out of room.
inline constexpr std::size_t warningCount = 9;
// Space right of the own icon and right of "nothing of yours yet".
inline constexpr double trayTrailing = 8;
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
    // Present only when no shortcut shows.
    std::optional<Span> emptyText;
    // One per shown shortcut that fits, left to right: the bar's first
    // ones, which the panel keeps.
    std::vector<Span> shortcuts;
    // Where the row says how many more there are (moreText), when some do
    // not fit, and how many.
    std::optional<Span> more;
    std::size_t hidden = 0;
    Span ownIcon;
};

// Space between the last slot drawn and the count of the rest.
inline constexpr double moreGap = 6;
// "12 more".
std::string moreText(std::size_t hidden);

// The row `width` points wide: `isDivider` tells each shown shortcut's
// slot; `emptyTextWidth` is the text's natural width, `moreWidth` that of
// moreText(n). Where the slots do not all fit, the first ones that fit
// stand before the count of the rest, right of which stands the own icon:
// the row shows the bar's start, never only its end.
Layout layout(double width, double thickness, const std::vector<bool>& isDivider, double emptyTextWidth,
              const std::function<double(std::size_t hidden)>& moreWidth);
// The shown shortcut whose slot holds the point; absent between slots.
std::optional<std::size_t> shortcutAt(const Layout& layout, double x);

// The shortcut a drop moves: the first dropped line that reads as a UUID
// (either letter case); absent when none does, and the drop is refused.
std::optional<ID<Shortcut>> movingShortcut(std::string_view dropped);
// The text a shortcut's icon drags: its UUID, upper case.
std::string dragText(ID<Shortcut> id);

// The shortcuts the strip shows: the top level's, in order, that are in
// the panel.
std::vector<Shortcut> shown(const std::vector<Shortcut>& topLevel);

// How the desktop's panel is coloured. GNOME Shell (and Pantheon) draw
// their top bar dark with light icons whatever the theme; Xfce, KDE, MATE,
// Cinnamon, LXQt and the rest draw theirs in the theme's own colours.
enum class PanelLook { themed, dark };
// From XDG_CURRENT_DESKTOP: a colon-separated list ("ubuntu:GNOME"), any
// case; unset or unknown is themed, and so is GNOME Flashback's panel.
PanelLook panelLook(std::string_view currentDesktop);

} // namespace vellquin::MenuBarPreviewRules
