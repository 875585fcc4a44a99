#include "Library/BrowsingDefaults.hpp"

#include "Library/PageZoom.hpp"
#include "Library/SurfaceLimits.hpp"
#include "Support/Hashing.hpp"

namespace vellquin {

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
    static const BrowsingDefaults defaults(OpenMode::popover, std::nullopt, BrowserAgent::defaultSafari, std::nullopt,
                                           PageAppearance::system, true, SurfaceLimits::popoverDefault,
                                           SurfaceLimits::windowDefault, true, NewWindowLinks::browser, 1.0);
    return defaults;
}

} // namespace vellquin

std::size_t std::hash<vellquin::BrowsingDefaults>::operator()(const vellquin::BrowsingDefaults& d) const noexcept {
    using vellquin::hashField;
    std::size_t seed = 0;
    hashField(seed, d.openMode);
    hashField(seed, d.browserBundleID);
    hashField(seed, d.userAgent);
    hashField(seed, d.customUserAgent);
    hashField(seed, d.pageAppearance);
    hashField(seed, d.blocksAds);
    hashField(seed, d.popoverSize);
    hashField(seed, d.windowSize);
    hashField(seed, d.asksWhereToSaveDownloads);
    hashField(seed, d.newWindowLinks);
    hashField(seed, d.pageZoom);
    return seed;
}
