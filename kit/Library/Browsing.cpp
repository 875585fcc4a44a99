// Resolving a web target's options against the app-wide defaults, and the
// single-option edits of a web target.
#include "Library/BrowsingDefaults.hpp"
#include "Library/PageZoom.hpp"
#include "Library/ResolvedBrowsing.hpp"
#include "Library/ShortcutChange.hpp"
#include "Library/SurfaceLimits.hpp"
#include "Library/URLTarget.hpp"

namespace vellquin {

// Builds a separate value and leaves the target's stored options as they are, so an unset option
// keeps following later changes of the defaults. Sizes and zoom are limited after the choice
// between own value and default, which covers defaults assigned unchecked as well.
ResolvedBrowsing URLTarget::resolved(const BrowsingDefaults& defaults) const {
    // Settled before the text, because the custom text counts only when the agent that results is
    // custom, whether the target or the defaults chose it.
    BrowserAgent agent = userAgent.value_or(defaults.userAgent);
    std::optional<std::string> customText;
    if (agent == BrowserAgent::custom) {
        // A blank text of the target's own resolves to none; it does not
        // fall back to the default's.
        customText = normalizeUserAgent(customUserAgent ? customUserAgent : defaults.customUserAgent);
    }
    return ResolvedBrowsing{
        // A link into an app always opens through the system.
        .openMode = supportsPopover() ? openMode.value_or(defaults.openMode) : OpenMode::system,
        .browserBundleID = browserBundleID ? browserBundleID : defaults.browserBundleID,
        .userAgent = agent,
        .customUserAgent = customText,
        .pageAppearance = pageAppearance.value_or(defaults.pageAppearance),
        .blocksAds = blocksAds.value_or(defaults.blocksAds),
        .popoverSize =
            popoverSize.value_or(defaults.popoverSize).clamped(SurfaceLimits::popoverMinimum, ContentSize::unbounded),
        .windowSize =
            windowSize.value_or(defaults.windowSize).clamped(SurfaceLimits::windowMinimum, ContentSize::unbounded),
        .staysOnTop = staysOnTop,
        .reloadsOnOpen = reloadsOnOpen,
        .keepsPlaying = keepsPlaying,
        .newWindowLinks = newWindowLinks.value_or(defaults.newWindowLinks),
        .pageZoom = PageZoom::clamped(pageZoom.value_or(defaults.pageZoom)),
    };
}

// Carries out one edit in place. Each payload is dereferenced without a check, so the type named
// in a case must be exactly the one that kind carries. For the optional options an empty payload
// clears the target's own value, and resolved() then takes the default again.
void URLTarget::apply(const ShortcutChange& change) {
    using Kind = ShortcutChange::Kind;
    switch (change.kind()) {
    case Kind::openMode: openMode = *change.value<std::optional<OpenMode>>(); break;
    case Kind::account: {
        const auto& account = *change.value<ShortcutChange::Account>();
        if (account.isPrivate) {
            // A private page keeps nothing, not even where it was.
            sessionID.reset();
            isPrivate = true;
            lastVisitedURL.reset();
        } else {
            // Both branches set sessionID and isPrivate together, so a private target holds no
            // session. Leaving private mode does not touch lastVisitedURL.
            sessionID = account.sessionID;
            isPrivate = false;
        }
        break;
    }
    case Kind::browser: browserBundleID = *change.value<std::optional<std::string>>(); break;
    case Kind::userAgent: userAgent = *change.value<std::optional<BrowserAgent>>(); break;
    case Kind::pageAppearance: pageAppearance = *change.value<std::optional<PageAppearance>>(); break;
    case Kind::blocksAds: blocksAds = *change.value<std::optional<bool>>(); break;
    // This option and the next two are plain flags with no default behind them, so they cannot be
    // unset.
    case Kind::reloadsOnOpen: reloadsOnOpen = *change.value<bool>(); break;
    case Kind::keepsPlaying: keepsPlaying = *change.value<bool>(); break;
    case Kind::staysOnTop: staysOnTop = *change.value<bool>(); break;
    // Sizes are clamped only when resolved.
    case Kind::popoverSize: popoverSize = *change.value<std::optional<ContentSize>>(); break;
    case Kind::windowSize: windowSize = *change.value<std::optional<ContentSize>>(); break;
    case Kind::newWindowLinks: newWindowLinks = *change.value<std::optional<NewWindowLinks>>(); break;
    case Kind::pageZoom: {
        const auto& zoom = *change.value<std::optional<double>>();
        // Unlike the sizes, the zoom is clamped before it is stored: with a range of 0.5 to 3.0,
        // an edit to 4.0 stores 3.0. An empty edit stays empty and is not turned into a number.
        pageZoom = zoom ? std::optional<double>(PageZoom::clamped(*zoom)) : std::nullopt;
        break;
    }
    // These kinds leave a web target unchanged. As the switch has no default label, a compiler
    // that checks enum switches can point out a new kind without a case.
    case Kind::openWith:
    case Kind::showInMenuBar: break;
    }
}

// Works on a copy and applies the edits in list order, so the later of two edits of the same
// option wins: blocksAds true, then false, ends as false.
URLTarget URLTarget::applying(const std::vector<ShortcutChange>& changes) const {
    URLTarget out = *this;
    for (const ShortcutChange& change : changes) out.apply(change);
    return out;
}

} // namespace vellquin
