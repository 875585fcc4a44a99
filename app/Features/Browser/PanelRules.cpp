/*
 * Decides, without keeping any state, which edits are written at once, what a zoom command records
 * and how panel sizes are held in range.
 */
#include "Features/Browser/PanelRules.hpp"

#include "Library/PageZoom.hpp"
#include "Library/SurfaceLimits.hpp"

namespace vellquin {

bool PanelRules::writesAtOnce(ShortcutChange::Kind kind) {
    switch (kind) {
    case ShortcutChange::Kind::account:
    case ShortcutChange::Kind::openWith:
    case ShortcutChange::Kind::showInMenuBar: return true;
    default: return false;
    }
}

std::optional<std::optional<double>> PanelRules::zoomChange(BrowserKeyCommands::Command command, double current,
                                                            double appZoom) {
    // Any command other than zoomIn and zoomOut lands on the normal zoom.
    double next = PageZoom::normal;
    if (command == BrowserKeyCommands::Command::zoomIn) next = PageZoom::largerThan(current);
    if (command == BrowserKeyCommands::Command::zoomOut) next = PageZoom::smallerThan(current);
    if (next == current) return std::nullopt;
    // The outer value is present and the inner one absent: with both zooms at 1.5 app-wide and
    // next, the shortcut's own zoom is cleared, not stored as 1.5.
    if (next == appZoom) return std::optional<std::optional<double>>(std::in_place, std::nullopt);
    return std::optional<std::optional<double>>(std::in_place, next);
}

ContentSize PanelRules::explicitSize(ContentSize size) {
    return size.clamped(SurfaceLimits::popoverMinimum, ContentSize::unbounded);
}

ContentSize PanelRules::limit(std::optional<ContentSize> visibleArea) {
    if (!visibleArea) return fallbackLimit;
    // A visible area of 1920 by 1080 allows a panel of 1920 by 1040.
    return ContentSize(visibleArea->width, visibleArea->height - screenMargin);
}

ContentSize PanelRules::shownSize(ContentSize wanted, ContentSize limit) {
    return wanted.clamped(SurfaceLimits::popoverMinimum, limit);
}

} // namespace vellquin
