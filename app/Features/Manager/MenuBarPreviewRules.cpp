/*
 * Works out where the parts of the tray row stand and reads the texts that steer it: dropped UUIDs
 * and the desktop's name. The functions keep no state, so the same input gives the same answer.
 * layout() places spans from the right edge leftwards, and shortcutAt() searches those spans for a
 * point. Widths of text come from the caller, which keeps font measuring out of here.
 */
#include "Features/Manager/MenuBarPreviewRules.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vellquin::MenuBarPreviewRules {

double rounded(double value) { return std::round(value); }

// Whole hundredths, so 24 × 1.35 and 50 × 0.45 meet no binary fraction on
// the way to their halves.
double slotWidth(double thickness) { return rounded(thickness * 135.0 / 100.0); }

double dividerWidth(double slotWidth) { return rounded(slotWidth * 45.0 / 100.0); }

bool warns(std::size_t shownCount) { return shownCount >= warningCount; }

std::string moreText(std::size_t hidden) { return std::to_string(hidden) + " more"; }

Layout layout(double width, double thickness, const std::vector<bool>& isDivider, double emptyTextWidth,
              const std::function<double(std::size_t hidden)>& moreWidth) {
    const double slot = slotWidth(thickness);
    const double divider = dividerWidth(slot);
    Layout result;
    // From the right edge leftwards: the own icon, the shortcuts, the empty text.
    double right = width - trayTrailing;
    result.ownIcon = {right - slot, slot};
    right -= slot;
    std::vector<double> widths;
    widths.reserve(isDivider.size());
    for (bool each : isDivider) widths.push_back(each ? divider : slot);
    // As many of the first slots as fit beside the count of the rest.
    std::size_t fitting = widths.size();
    double total = 0;
    for (double w : widths) total += w;
    // Slots that fill the space exactly still fit, and no count is shown then.
    if (total > right) {
        // Example: width 376 leaves 336 beside the own icon, and 12 slots of 32 need 384. With a
        // count 40 wide, nine slots fit (288 + 6 + 40 = 334), a tenth does not, and hidden is 3.
        total = 0;
        fitting = 0;
        while (fitting < widths.size()) {
            // The count as it would read if this slot were taken too, hence the minus one.
            const double more = moreWidth ? moreWidth(widths.size() - fitting - 1) : 0;
            if (total + widths[fitting] + moreGap + more > right) break;
            total += widths[fitting++];
        }
        result.hidden = widths.size() - fitting;
        const double more = moreWidth ? moreWidth(result.hidden) : 0;
        // Stands even when no slot fits; in a very narrow row its x may be negative.
        result.more = Span{right - more, more};
        right -= more + moreGap;
    }
    double x = right - total;
    for (std::size_t i = 0; i < fitting; ++i) {
        result.shortcuts.push_back({x, widths[i]});
        x += widths[i];
    }
    right -= total;
    // Asks whether there are shortcuts, not whether one fits: a row too narrow for the first slot
    // shows the count, not the empty text.
    if (isDivider.empty()) result.emptyText = Span{right - emptyTrailing - emptyTextWidth, emptyTextWidth};
    return result;
}

// Spans exclude their right end, so a point on the border of two slots belongs to the right one.
std::optional<std::size_t> shortcutAt(const Layout& layout, double x) {
    for (std::size_t i = 0; i < layout.shortcuts.size(); ++i) {
        if (layout.shortcuts[i].contains(x)) return i;
    }
    return std::nullopt;
}

std::optional<ID<Shortcut>> movingShortcut(std::string_view dropped) {
    std::size_t start = 0;
    // With `<=` empty text still passes through once, and the last line, which has no newline,
    // sets start past the end and stops the loop.
    while (start <= dropped.size()) {
        std::size_t end = dropped.find('\n', start);
        if (end == std::string_view::npos) end = dropped.size();
        std::string_view line = dropped.substr(start, end - start);
        // Lines ending in CRLF leave a '\r' behind, which would spoil the parse.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (std::optional<UUID> uuid = UUID::parse(line)) return ID<Shortcut>(*uuid);
        start = end + 1;
    }
    return std::nullopt;
}

std::string dragText(ID<Shortcut> id) { return id.uuid.text(); }

std::vector<Shortcut> shown(const std::vector<Shortcut>& topLevel) {
    std::vector<Shortcut> result;
    for (const Shortcut& shortcut : topLevel) {
        if (shortcut.isInMenuBar) result.push_back(shortcut);
    }
    return result;
}

PanelLook panelLook(std::string_view currentDesktop) {
    bool dark = false;
    std::size_t start = 0;
    while (start <= currentDesktop.size()) {
        std::size_t end = currentDesktop.find(':', start);
        if (end == std::string_view::npos) end = currentDesktop.size();
        std::string name(currentDesktop.substr(start, end - start));
        // tolower() is undefined for negative values, so the bytes go in as unsigned char.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // GNOME Flashback names GNOME too but keeps a themed panel.
        if (name == "gnome-flashback") return PanelLook::themed;
        // Noted rather than returned, since a later entry may still be gnome-flashback, as in
        // "GNOME:GNOME-Flashback".
        if (name == "gnome" || name == "pantheon") dark = true;
        start = end + 1;
    }
    return dark ? PanelLook::dark : PanelLook::themed;
}

} // namespace vellquin::MenuBarPreviewRules
