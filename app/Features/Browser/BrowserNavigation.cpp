/*
 * Decides how a page answers navigations, without keeping any state. action() copies what is
 * needed out of the engine's object, and request() turns that copy into the terms the new-page
 * rules use, so the second step runs without an engine. handOff() builds on isKeptScheme() to say
 * whether an address may leave the page, and isAttachment() reads a response header.
 */
#include "Features/Browser/BrowserNavigation.hpp"

#include <gdk/gdk.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace vellquin::BrowserNavigation {

// No address, or one without a scheme, is not kept.
bool isKeptScheme(const std::optional<URL>& url) {
    static constexpr std::array<std::string_view, 6> kept{"http", "https", "about", "blob", "data", "javascript"};
    std::optional<std::string> scheme = url ? url->schemeLowercased() : std::nullopt;
    if (!scheme) return false;
    return std::find(kept.begin(), kept.end(), *scheme) != kept.end();
}

NewPageRequest request(const Action& action) {
    NewPageRequest request;
    request.isLinkClick = action.type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    request.wantsNewWindow = action.wantsNewWindow;
    request.commandKey = (action.modifiers & GDK_CONTROL_MASK) != 0;
    request.middleButton = action.mouseButton == 2;
    request.asksForSize = action.asksForSize;
    std::optional<std::string> scheme = action.url ? action.url->schemeLowercased() : std::nullopt;
    // True for whatever is not http or https, a missing address included: about:blank gives true.
    request.opensBlank = !scheme || (*scheme != "http" && *scheme != "https");
    request.isForm = action.type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                     action.type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
    return request;
}

// asksForSize keeps its default of false here, since the action is not asked about it.
Action action(WebKitNavigationAction* navigation, bool wantsNewWindow) {
    Action read;
    read.type = webkit_navigation_action_get_navigation_type(navigation);
    read.modifiers = webkit_navigation_action_get_modifiers(navigation);
    read.mouseButton = webkit_navigation_action_get_mouse_button(navigation);
    read.wantsNewWindow = wantsNewWindow;
    WebKitURIRequest* uriRequest = webkit_navigation_action_get_request(navigation);
    const char* uri = uriRequest ? webkit_uri_request_get_uri(uriRequest) : nullptr;
    if (uri && *uri) read.url = URL::parse(uri);
    return read;
}

HandOff handOff(const URL& url, bool userGesture) {
    std::optional<std::string> scheme = url.schemeLowercased();
    // Must come before the isKeptScheme() test, which also holds for http and https and would
    // refuse them. A mailto address passes both tests and then depends on the gesture.
    if (scheme == "http" || scheme == "https") return HandOff::allowed;
    if (!scheme || *scheme == "file" || isKeptScheme(url)) return HandOff::refusedScheme;
    if (!userGesture) return HandOff::refusedWithoutGesture;
    return HandOff::allowed;
}

bool isAttachment(std::string_view contentDisposition) {
    // The cast matters: isspace() and tolower() are undefined for negative values, which a plain
    // char can hold.
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!contentDisposition.empty() && space(contentDisposition.front())) contentDisposition.remove_prefix(1);
    constexpr std::string_view word = "attachment";
    if (contentDisposition.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(contentDisposition[i])) != word[i]) return false;
    }
    return true;
}

} // namespace vellquin::BrowserNavigation
