#include "Library/ResolvedBrowsing.hpp"

#include "Support/Hashing.hpp"

std::size_t std::hash<vellquin::ResolvedBrowsing>::operator()(const vellquin::ResolvedBrowsing& r) const noexcept {
    using vellquin::hashField;
    std::size_t seed = 0;
    hashField(seed, r.openMode);
    hashField(seed, r.browserBundleID);
    hashField(seed, r.userAgent);
    hashField(seed, r.customUserAgent);
    hashField(seed, r.pageAppearance);
    hashField(seed, r.blocksAds);
    hashField(seed, r.popoverSize);
    hashField(seed, r.windowSize);
    hashField(seed, r.staysOnTop);
    hashField(seed, r.reloadsOnOpen);
    hashField(seed, r.keepsPlaying);
    hashField(seed, r.newWindowLinks);
    hashField(seed, r.pageZoom);
    return seed;
}
