#pragma once
// The options a page actually uses: a web target's own options with every
// unset one filled from the app-wide defaults (URLTarget::resolved). The
// browser compares two of them to skip re-applying an unchanged page.

#include "Library/BrowserAgent.hpp"
#include "Library/ContentSize.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/OpenMode.hpp"
#include "Library/PageAppearance.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vellquin {

struct ResolvedBrowsing {
    OpenMode openMode;
    // Absent: the system's default browser.
    std::optional<std::string> browserBundleID;
    BrowserAgent userAgent;
    // Present only for the custom agent, and then normalized.
    std::optional<std::string> customUserAgent;
    PageAppearance pageAppearance;
    bool blocksAds;
    ContentSize popoverSize;
    ContentSize windowSize;
    bool staysOnTop;
    bool reloadsOnOpen;
    bool keepsPlaying;
    NewWindowLinks newWindowLinks;
    double pageZoom;

    friend bool operator==(const ResolvedBrowsing&, const ResolvedBrowsing&) = default;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::ResolvedBrowsing> {
    std::size_t operator()(const vellquin::ResolvedBrowsing& resolved) const noexcept;
};
