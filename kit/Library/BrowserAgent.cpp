/*
 * Turns a browser choice into the agent text a page sends. effectiveUserAgent cleans the custom
 * text with normalizeUserAgent and hands each other choice to userAgentString. There the Chrome
 * and Firefox templates take a version number from VersionCadence for the given time, while the
 * iPad and iPhone templates are built from the Safari version passed in. An empty result stands
 * for the web engine's own agent.
 */
#include "Library/BrowserAgent.hpp"

#include "Library/VersionCadence.hpp"
#include "Support/SafariUserAgent.hpp"
#include "Support/Unicode.hpp"

namespace vellquin {

std::string_view title(BrowserAgent agent) {
    switch (agent) {
    case BrowserAgent::defaultSafari: return "Default";
    case BrowserAgent::chrome: return "Chrome";
    case BrowserAgent::firefox: return "Firefox";
    case BrowserAgent::ipadSafari: return "Safari on iPad";
    case BrowserAgent::iphoneSafari: return "Safari on iPhone";
    case BrowserAgent::custom: return "Custom…";
    }
    // Reached only by a value outside the enumerators; the title is then empty.
    return {};
}

std::optional<std::string> normalizeUserAgent(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string trimmed = Unicode::trimWhitespaceAndNewlines(*text);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<std::string> effectiveUserAgent(BrowserAgent agent, const std::optional<std::string>& custom,
                                              std::string_view safariVersion,
                                              std::chrono::system_clock::time_point now) {
    // A blank custom text gives nothing, the same result as defaultSafari; no template steps in
    // for it.
    if (agent == BrowserAgent::custom) return normalizeUserAgent(custom);
    return userAgentString(agent, safariVersion, now);
}

namespace {
// The first piece between the dots, or the whole text when there is none.
std::string majorPart(std::string_view version) {
    std::vector<std::string_view> pieces = SafariUserAgent::versionPieces(version);
    return std::string(pieces.empty() ? version : pieces.front());
}
} // namespace

std::optional<std::string> userAgentString(BrowserAgent agent, std::string_view safariVersion,
                                           std::chrono::system_clock::time_point now) {
    std::string s(safariVersion);
    // The iPad and iPhone texts need both forms: "17.4" with the major part "17" gives "OS 17_0"
    // for the system and "Version/17.4" for the browser.
    std::string m = majorPart(safariVersion);
    switch (agent) {
    case BrowserAgent::chrome: {
        std::string c = std::to_string(VersionCadence::chrome().version(now));
        return "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" + c +
               ".0.0.0 Safari/537.36";
    }
    case BrowserAgent::firefox: {
        // The same number has to fill both "rv:" and "Firefox/": 130 gives "rv:130.0" and
        // "Firefox/130.0".
        std::string f = std::to_string(VersionCadence::firefox().version(now));
        return "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.15; rv:" + f + ".0) Gecko/20100101 Firefox/" + f + ".0";
    }
    case BrowserAgent::ipadSafari:
        return "Mozilla/5.0 (iPad; CPU OS " + m + "_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/" +
               s + " Mobile/15E148 Safari/604.1";
    case BrowserAgent::iphoneSafari:
        return "Mozilla/5.0 (iPhone; CPU iPhone OS " + m +
               "_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/" + s +
               " Mobile/15E148 Safari/604.1";
    // Neither has a template. effectiveUserAgent handles custom before calling here, so only a
    // direct caller gets this answer for it.
    case BrowserAgent::defaultSafari:
    case BrowserAgent::custom: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vellquin
