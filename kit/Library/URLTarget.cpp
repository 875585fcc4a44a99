#include "Library/URLTarget.hpp"

#include "Library/PageZoom.hpp"

#include <cmath>

namespace vellquin {

namespace {

// A choice read by its raw text: a text that names no choice (one a later
// build added, say) gives no choice, so the option follows the default. A
// value that is not a string still fails.
template <class Choice>
std::optional<Choice> lenient(const JSONReader& reader, std::string_view key) {
    auto text = reader.getIfPresent<std::string>(key);
    if (!text) return std::nullopt;
    return fromRawValue<Choice>(*text);
}

std::optional<double> clampedZoom(std::optional<double> zoom) {
    if (!zoom) return std::nullopt;
    return PageZoom::clamped(*zoom);
}

// JSON has no form for a number that is not finite; a size with one is
// left out rather than losing the whole file.
bool isWritable(const ContentSize& size) {
    return std::isfinite(size.width) && std::isfinite(size.height);
}

} // namespace

URLTarget URLTarget::make(URLTarget fields) {
    fields.customUserAgent = normalizeUserAgent(fields.customUserAgent);
    fields.pageZoom = clampedZoom(fields.pageZoom);
    return fields;
}

bool URLTarget::supportsPopover(const URL& url) {
    auto scheme = url.schemeLowercased();
    return scheme == "http" || scheme == "https";
}

std::optional<ID<Session>> URLTarget::effectiveSessionID() const {
    if (isPrivate) return std::nullopt;
    return sessionID;
}

URLTarget URLTarget::fromJSON(const JSONReader& reader) {
    URLTarget t;
    t.url = reader.get<URL>("url");
    t.templateAddress = reader.getIfPresent<std::string>("template");
    t.openMode = lenient<OpenMode>(reader, "openMode");
    t.sessionID = reader.getIfPresent<ID<Session>>("sessionID");
    t.browserBundleID = reader.getIfPresent<std::string>("browserBundleID");
    t.userAgent = lenient<BrowserAgent>(reader, "userAgent");
    t.customUserAgent = normalizeUserAgent(reader.getIfPresent<std::string>("customUserAgent"));
    t.pageAppearance = lenient<PageAppearance>(reader, "pageAppearance");
    t.blocksAds = reader.getIfPresent<bool>("blocksAds");
    t.popoverSize = reader.getIfPresent<ContentSize>("popoverSize");
    t.windowSize = reader.getIfPresent<ContentSize>("windowSize");
    if (auto text = reader.getIfPresent<std::string>("lastVisitedURL")) t.lastVisitedURL = URL::parse(*text);
    t.isPrivate = reader.getIfPresent<bool>("isPrivate").value_or(false);
    t.staysOnTop = reader.getIfPresent<bool>("staysOnTop").value_or(false);
    t.reloadsOnOpen = reader.getIfPresent<bool>("reloadsOnOpen").value_or(false);
    t.keepsPlaying = reader.getIfPresent<bool>("keepsPlaying").value_or(false);
    t.newWindowLinks = lenient<NewWindowLinks>(reader, "newWindowLinks");
    t.pageZoom = clampedZoom(reader.getIfPresent<double>("pageZoom"));
    return t;
}

Json URLTarget::toJSON() const {
    Json out{{"url", url.text()}};
    if (templateAddress) out["template"] = *templateAddress;
    if (openMode) out["openMode"] = vellquin::toJSON(*openMode);
    if (sessionID) out["sessionID"] = sessionID->toJSON();
    if (browserBundleID) out["browserBundleID"] = *browserBundleID;
    if (userAgent) out["userAgent"] = vellquin::toJSON(*userAgent);
    if (customUserAgent) out["customUserAgent"] = *customUserAgent;
    if (pageAppearance) out["pageAppearance"] = vellquin::toJSON(*pageAppearance);
    if (newWindowLinks) out["newWindowLinks"] = vellquin::toJSON(*newWindowLinks);
    // The zoom is written as held; only a value JSON cannot hold is clamped.
    if (pageZoom) out["pageZoom"] = std::isfinite(*pageZoom) ? *pageZoom : PageZoom::clamped(*pageZoom);
    if (blocksAds) out["blocksAds"] = *blocksAds;
    if (popoverSize && isWritable(*popoverSize)) out["popoverSize"] = popoverSize->toJSON();
    if (windowSize && isWritable(*windowSize)) out["windowSize"] = windowSize->toJSON();
    // A private page keeps no last address.
    if (lastVisitedURL && !isPrivate) out["lastVisitedURL"] = lastVisitedURL->text();
    if (isPrivate) out["isPrivate"] = true;
    if (staysOnTop) out["staysOnTop"] = true;
    if (reloadsOnOpen) out["reloadsOnOpen"] = true;
    if (keepsPlaying) out["keepsPlaying"] = true;
    return out;
}

} // namespace vellquin
