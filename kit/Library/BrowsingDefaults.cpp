/*
 * Builds the set of values that URLTarget::resolved falls back to, and holds one shared built-in
 * set. The constructor tidies only the agent text and the zoom; sizes pass through as given and
 * are limited when a target is resolved.
 */
#include "Library/BrowsingDefaults.hpp"

#include "Library/PageZoom.hpp"
#include "Library/SurfaceLimits.hpp"

namespace vellquin {

// Inside the initializers the names mean the parameters, not the fields, so normalizeUserAgent and
// PageZoom::clamped work on the values passed in.
BrowsingDefaults::BrowsingDefaults(OpenMode openMode, std::optional<std::string> browserBundleID,
                                   BrowserAgent userAgent, std::optional<std::string> customUserAgent,
                                   PageAppearance pageAppearance, bool blocksAds, ContentSize popoverSize,
                                   ContentSize windowSize, bool asksWhereToSaveDownloads,
                                   NewWindowLinks newWindowLinks, double pageZoom)
    : openMode(openMode), browserBundleID(std::move(browserBundleID)), userAgent(userAgent),
      customUserAgent(normalizeUserAgent(customUserAgent)), pageAppearance(pageAppearance), blocksAds(blocksAds),
      popoverSize(popoverSize), windowSize(windowSize), asksWhereToSaveDownloads(asksWhereToSaveDownloads),
      newWindowLinks(newWindowLinks), pageZoom(PageZoom::clamped(pageZoom)) {}

const BrowsingDefaults& BrowsingDefaults::standard() {
    // Built on the first call and shared by all later ones, so the returned reference stays valid
    // while the program runs.
    static const BrowsingDefaults defaults(OpenMode::popover, std::nullopt, BrowserAgent::defaultSafari, std::nullopt,
                                           PageAppearance::system, true, SurfaceLimits::popoverDefault,
                                           SurfaceLimits::windowDefault, true, NewWindowLinks::browser, 1.0);
    return defaults;
}

} // namespace vellquin
