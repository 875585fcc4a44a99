/*
 * Builds changes by pairing a kind with the payload type its readers ask for. The constructor is
 * private, so these factories are what keeps the pairing right. Several kinds share a payload
 * type, so a reader needs kind() to know what a value means. Values are stored as given, with no
 * range check.
 */
#include "Library/ShortcutChange.hpp"

namespace vellquin {

ShortcutChange ShortcutChange::openMode(std::optional<OpenMode> mode) {
    // An absent mode is still a payload: value() then returns a pointer to an empty optional, not
    // nullptr.
    return ShortcutChange(Kind::openMode, mode);
}

ShortcutChange ShortcutChange::account(std::optional<ID<Session>> sessionID, bool isPrivate) {
    // Both parts are kept even for a private page, so private changes with different accounts
    // compare unequal.
    return ShortcutChange(Kind::account, Account{sessionID, isPrivate});
}

ShortcutChange ShortcutChange::browser(std::optional<std::string> bundleID) {
    return ShortcutChange(Kind::browser, std::move(bundleID));
}

ShortcutChange ShortcutChange::userAgent(std::optional<BrowserAgent> agent) {
    return ShortcutChange(Kind::userAgent, agent);
}

ShortcutChange ShortcutChange::pageAppearance(std::optional<PageAppearance> appearance) {
    return ShortcutChange(Kind::pageAppearance, appearance);
}

ShortcutChange ShortcutChange::blocksAds(std::optional<bool> blocks) {
    // Stored as an optional bool, so asking this change for a plain bool gives nullptr.
    return ShortcutChange(Kind::blocksAds, blocks);
}

ShortcutChange ShortcutChange::reloadsOnOpen(bool reloads) {
    // A bool could also convert to an optional alternative, but the exact match wins and the plain
    // bool is stored.
    return ShortcutChange(Kind::reloadsOnOpen, reloads);
}

ShortcutChange ShortcutChange::keepsPlaying(bool keeps) {
    return ShortcutChange(Kind::keepsPlaying, keeps);
}

ShortcutChange ShortcutChange::staysOnTop(bool stays) {
    return ShortcutChange(Kind::staysOnTop, stays);
}

ShortcutChange ShortcutChange::popoverSize(std::optional<ContentSize> size) {
    return ShortcutChange(Kind::popoverSize, size);
}

ShortcutChange ShortcutChange::windowSize(std::optional<ContentSize> size) {
    return ShortcutChange(Kind::windowSize, size);
}

ShortcutChange ShortcutChange::newWindowLinks(std::optional<NewWindowLinks> links) {
    return ShortcutChange(Kind::newWindowLinks, links);
}

ShortcutChange ShortcutChange::pageZoom(std::optional<double> zoom) {
    return ShortcutChange(Kind::pageZoom, zoom);
}

ShortcutChange ShortcutChange::openWith(std::optional<std::string> bundleID) {
    // Carries the same type as browser, so only the kind tells the two apart.
    return ShortcutChange(Kind::openWith, std::move(bundleID));
}

ShortcutChange ShortcutChange::showInMenuBar(bool shows) {
    return ShortcutChange(Kind::showInMenuBar, shows);
}

} // namespace vellquin
