#pragma once
// The options a page actually uses: a web target's own options with every
// unset one filled from the app-wide defaults (URLTarget::resolved). The
// browser compares two of them to skip re-applying an unchanged page.

#include "Library/BrowserAgent.hpp"
#include "Library/ContentSize.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/OpenMode.hpp"
#include "Library/PageAppearance.hpp"
#include "Support/Hashing.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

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

    auto hashedFields() const { return std::tie(openMode, browserBundleID, userAgent, customUserAgent, pageAppearance, blocksAds, popoverSize, windowSize, staysOnTop, reloadsOnOpen, keepsPlaying, newWindowLinks, pageZoom); }
    friend bool operator==(const ResolvedBrowsing&, const ResolvedBrowsing&) = default;
};

} // namespace vellquin
