#pragma once
// The browser a page presents itself as (a per-page option and an app-wide
// default) and the exact agent text it then sends.

#include "Support/RawValue.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

enum class BrowserAgent { defaultSafari, chrome, firefox, ipadSafari, iphoneSafari, custom };

template <>
struct RawValueCases<BrowserAgent> {
    static constexpr std::string_view typeName = "BrowserAgent";
    static constexpr std::array<std::pair<BrowserAgent, std::string_view>, 6> cases{{
        {BrowserAgent::defaultSafari, "defaultSafari"},
        {BrowserAgent::chrome, "chrome"},
        {BrowserAgent::firefox, "firefox"},
        {BrowserAgent::ipadSafari, "ipadSafari"},
        {BrowserAgent::iphoneSafari, "iphoneSafari"},
        {BrowserAgent::custom, "custom"},
    }};
};

// "Default" (the app's own Linux agent), "Chrome", ..., "Custom…".
std::string_view title(BrowserAgent agent);

// A custom agent text trimmed of whitespace and line breaks at both ends;
// nothing when it is absent or nothing is left.
std::optional<std::string> normalizeUserAgent(const std::optional<std::string>& text);

// The agent text a page sends, or nothing for the web engine's own agent.
// custom: the normalized custom text; every other choice: its template,
// the custom text ignored.
std::optional<std::string> effectiveUserAgent(BrowserAgent agent, const std::optional<std::string>& custom,
                                              std::string_view safariVersion,
                                              std::chrono::system_clock::time_point now);

// The template text of a choice; nothing for defaultSafari and custom.
std::optional<std::string> userAgentString(BrowserAgent agent, std::string_view safariVersion,
                                           std::chrono::system_clock::time_point now);

} // namespace vellquin
