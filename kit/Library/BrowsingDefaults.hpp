#pragma once
// The app-wide browsing defaults that every unset option of a web target
// falls back to. The app keeps them in its preferences; this value has no
// JSON form.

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

struct BrowsingDefaults {
    OpenMode openMode;
    // Absent: the system's default browser.
    std::optional<std::string> browserBundleID;
    BrowserAgent userAgent;
    std::optional<std::string> customUserAgent;
    PageAppearance pageAppearance;
    bool blocksAds;
    ContentSize popoverSize;
    ContentSize windowSize;
    bool asksWhereToSaveDownloads;
    NewWindowLinks newWindowLinks;
    double pageZoom;

    // Every value as given, except the custom agent text, normalized, and
    // the zoom, clamped to 0.5 to 3.0. Assigning a field later stores it
    // unchecked.
    BrowsingDefaults(OpenMode openMode, std::optional<std::string> browserBundleID, BrowserAgent userAgent,
                     std::optional<std::string> customUserAgent, PageAppearance pageAppearance, bool blocksAds,
                     ContentSize popoverSize, ContentSize windowSize, bool asksWhereToSaveDownloads,
                     NewWindowLinks newWindowLinks, double pageZoom);

    // The built-in set, for when the app's preferences are not at hand: a
    // panel of 390 x 760, a window of 1200 x 800, ads blocked, zoom 1.
    static const BrowsingDefaults& standard();

    auto hashedFields() const { return std::tie(openMode, browserBundleID, userAgent, customUserAgent, pageAppearance, blocksAds, popoverSize, windowSize, asksWhereToSaveDownloads, newWindowLinks, pageZoom); }
    friend bool operator==(const BrowsingDefaults&, const BrowsingDefaults&) = default;
};

} // namespace vellquin
