#pragma once
// The payload of a web target: an address with the browsing options the
// person set for this one shortcut. An absent option follows the app-wide
// defaults; the four switches are off unless set. It reads from and writes
// into the target's own JSON object, beside "kind".

#include "Library/BrowserAgent.hpp"
#include "Library/ContentSize.hpp"
#include "Library/ID.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/OpenMode.hpp"
#include "Library/PageAppearance.hpp"
#include "Library/Session.hpp"
#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Support/URL.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace vellquin {

struct BrowsingDefaults;
struct ResolvedBrowsing;
class ShortcutChange;

// Every field has a default, so that designated initialisers can name only
// the options they set. Assigning a field stores it unchecked; make() holds
// the invariants.
struct URLTarget {
    URL url{};
    // The template address (blanks as "{name}") the url was filled from.
    std::optional<std::string> templateAddress{};
    std::optional<OpenMode> openMode{};
    std::optional<ID<Session>> sessionID{};
    std::optional<std::string> browserBundleID{};
    std::optional<BrowserAgent> userAgent{};
    // Non-empty and trimmed when set through make() or read.
    std::optional<std::string> customUserAgent{};
    std::optional<PageAppearance> pageAppearance{};
    std::optional<bool> blocksAds{};
    std::optional<ContentSize> popoverSize{};
    std::optional<ContentSize> windowSize{};
    // Where the page was when its panel last closed; never written for a
    // private page.
    std::optional<URL> lastVisitedURL{};
    bool isPrivate = false;
    bool staysOnTop = false;
    bool reloadsOnOpen = false;
    bool keepsPlaying = false;
    std::optional<NewWindowLinks> newWindowLinks{};
    // Within 0.5 to 3.0 when set through make() or read.
    std::optional<double> pageZoom{};

    // The fields as given, except the custom agent text, normalized, and
    // the zoom, clamped.
    static URLTarget make(URLTarget fields);

    // Only http and https addresses show in the app's own panel and windows.
    static bool supportsPopover(const URL& url);
    bool supportsPopover() const { return supportsPopover(url); }

    // A private page never reaches an account's data.
    std::optional<ID<Session>> effectiveSessionID() const;

    // Resolution and single-option edits (Browsing.cpp); include
    // "Library/ResolvedBrowsing.hpp" and "Library/ShortcutChange.hpp".

    // Every unset option filled from the defaults: sizes raised to the
    // surfaces' minimums, the zoom clamped, and anything that is not an
    // http(s) page opened through the system.
    ResolvedBrowsing resolved(const BrowsingDefaults& defaults) const;
    // One change in place. Sizes are stored unclamped, the zoom clamped;
    // making the page private clears its account and last address.
    // openWith and showInMenuBar do nothing here.
    void apply(const ShortcutChange& change);
    // A copy with the changes applied in order; a later one wins.
    URLTarget applying(const std::vector<ShortcutChange>& changes) const;

    static URLTarget fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(url, templateAddress, openMode, sessionID, browserBundleID, userAgent, customUserAgent, pageAppearance, blocksAds, popoverSize, windowSize, lastVisitedURL, isPrivate, staysOnTop, reloadsOnOpen, keepsPlaying, newWindowLinks, pageZoom); }
    friend bool operator==(const URLTarget&, const URLTarget&) = default;
};

} // namespace vellquin
