// One read-write property per option of the link or file under edit. Link
// options read their neutral value on other kinds and ignore writes; a
// write on a link stores the whole target again and always notifies.
#include "Features/Editor/ShortcutDraft.hpp"

#include "Library/SurfaceLimits.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>
#include <cmath>

namespace vellquin {

namespace {

// A control character would end up raw in every request's header.
bool holdsControlCharacter(std::string_view text) {
    std::u32string points = Unicode::codePoints(text);
    return std::any_of(points.begin(), points.end(),
                       [](char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

bool hasFiniteSides(const ContentSize& size) {
    return std::isfinite(size.width) && std::isfinite(size.height);
}

} // namespace

void ShortcutDraft::setIsInMenuBar(bool inMenuBar) {
    editShortcut([&](Shortcut& shortcut) { shortcut.isInMenuBar = inMenuBar; });
}

std::optional<OpenMode> ShortcutDraft::openMode() const {
    return urlTarget() ? urlTarget()->openMode : std::nullopt;
}

void ShortcutDraft::setOpenMode(std::optional<OpenMode> mode) {
    updateURL([&](URLTarget& link) { link.openMode = mode; });
}

std::optional<std::string> ShortcutDraft::browserBundleID() const {
    return urlTarget() ? urlTarget()->browserBundleID : std::nullopt;
}

void ShortcutDraft::setBrowserBundleID(std::optional<std::string> bundleID) {
    updateURL([&](URLTarget& link) { link.browserBundleID = std::move(bundleID); });
}

std::optional<PageAppearance> ShortcutDraft::pageAppearance() const {
    return urlTarget() ? urlTarget()->pageAppearance : std::nullopt;
}

void ShortcutDraft::setPageAppearance(std::optional<PageAppearance> appearance) {
    updateURL([&](URLTarget& link) { link.pageAppearance = appearance; });
}

std::optional<NewWindowLinks> ShortcutDraft::newWindowLinks() const {
    return urlTarget() ? urlTarget()->newWindowLinks : std::nullopt;
}

void ShortcutDraft::setNewWindowLinks(std::optional<NewWindowLinks> links) {
    updateURL([&](URLTarget& link) { link.newWindowLinks = links; });
}

std::optional<double> ShortcutDraft::pageZoom() const {
    return urlTarget() ? urlTarget()->pageZoom : std::nullopt;
}

void ShortcutDraft::setPageZoom(std::optional<double> zoom) {
    if (zoom && !std::isfinite(*zoom)) return;
    updateURL([&](URLTarget& link) { link.pageZoom = zoom; });
}

std::optional<BrowserAgent> ShortcutDraft::userAgent() const {
    return urlTarget() ? urlTarget()->userAgent : std::nullopt;
}

void ShortcutDraft::setUserAgent(std::optional<BrowserAgent> agent) {
    updateURL([&](URLTarget& link) { link.userAgent = agent; });
}

std::string ShortcutDraft::customUserAgentText() const {
    const URLTarget* link = urlTarget();
    return link && link->customUserAgent ? *link->customUserAgent : std::string();
}

void ShortcutDraft::setCustomUserAgentText(std::string_view text) {
    std::optional<std::string> normalized = normalizeUserAgent(std::string(text));
    if (normalized && holdsControlCharacter(*normalized)) return;
    updateURL([&](URLTarget& link) { link.customUserAgent = std::move(normalized); });
}

std::optional<bool> ShortcutDraft::blocksAds() const {
    return urlTarget() ? urlTarget()->blocksAds : std::nullopt;
}

void ShortcutDraft::setBlocksAds(std::optional<bool> blocks) {
    updateURL([&](URLTarget& link) { link.blocksAds = blocks; });
}

std::optional<ContentSize> ShortcutDraft::popoverSize() const {
    return urlTarget() ? urlTarget()->popoverSize : std::nullopt;
}

void ShortcutDraft::setPopoverSize(std::optional<ContentSize> size) {
    if (size && !hasFiniteSides(*size)) return;
    if (size) size = size->clamped(SurfaceLimits::popoverMinimum, ContentSize::unbounded);
    updateURL([&](URLTarget& link) { link.popoverSize = size; });
}

std::optional<ContentSize> ShortcutDraft::windowSize() const {
    return urlTarget() ? urlTarget()->windowSize : std::nullopt;
}

void ShortcutDraft::setWindowSize(std::optional<ContentSize> size) {
    if (size && !hasFiniteSides(*size)) return;
    if (size) size = size->clamped(SurfaceLimits::windowMinimum, ContentSize::unbounded);
    updateURL([&](URLTarget& link) { link.windowSize = size; });
}

bool ShortcutDraft::staysOnTop() const {
    return urlTarget() && urlTarget()->staysOnTop;
}

void ShortcutDraft::setStaysOnTop(bool stays) {
    updateURL([&](URLTarget& link) { link.staysOnTop = stays; });
}

bool ShortcutDraft::reloadsOnOpen() const {
    return urlTarget() && urlTarget()->reloadsOnOpen;
}

void ShortcutDraft::setReloadsOnOpen(bool reloads) {
    updateURL([&](URLTarget& link) { link.reloadsOnOpen = reloads; });
}

bool ShortcutDraft::keepsPlaying() const {
    return urlTarget() && urlTarget()->keepsPlaying;
}

void ShortcutDraft::setKeepsPlaying(bool keeps) {
    updateURL([&](URLTarget& link) { link.keepsPlaying = keeps; });
}

bool ShortcutDraft::isPrivate() const {
    return urlTarget() && urlTarget()->isPrivate;
}

void ShortcutDraft::setIsPrivate(bool isPrivate) {
    updateURL([&](URLTarget& link) {
        link.isPrivate = isPrivate;
        if (isPrivate) link.lastVisitedURL.reset();
    });
}

std::optional<ID<Session>> ShortcutDraft::sessionID() const {
    return urlTarget() ? urlTarget()->sessionID : std::nullopt;
}

void ShortcutDraft::setSessionID(std::optional<ID<Session>> session) {
    updateURL([&](URLTarget& link) {
        link.sessionID = session;
        if (session) link.isPrivate = false;
    });
}

std::optional<std::string> ShortcutDraft::openWith() const {
    const FileTarget* file = shortcut_.target.fileTarget();
    return file ? file->openWith : std::nullopt;
}

void ShortcutDraft::setOpenWith(std::optional<std::string> bundleID) {
    const FileTarget* file = shortcut_.target.fileTarget();
    if (!file) return;
    FileTarget changed = *file;
    changed.openWith = std::move(bundleID);
    bool isFolder = kind() == Target::Kind::folder;
    editShortcut([&](Shortcut& shortcut) {
        shortcut.target = isFolder ? Target::folder(std::move(changed)) : Target::file(std::move(changed));
    });
}

} // namespace vellquin
