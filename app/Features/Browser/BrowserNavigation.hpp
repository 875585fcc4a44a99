#pragma once
// The pure part of a page's navigation answers: which schemes a page loads
// itself, how an engine navigation action reads as a NewPageRequest, when an
// address may go to another app, and what makes a response an attachment.

#include "Browsing/NewPageRequest.hpp"
#include "Support/URL.hpp"

#include <webkit/webkit.h>

#include <optional>
#include <string_view>

namespace vellquin::BrowserNavigation {

// http, https, about, blob, data and javascript load in the page; any other
// scheme (and none) belongs to another app.
bool isKeptScheme(const std::optional<URL>& url);

// What the engine tells of one action. `mouseButton` is GTK's numbering
// (1 primary, 2 middle, 3 secondary, 0 none); `modifiers` a GdkModifierType
// mask, of which only Ctrl counts.
struct Action {
    WebKitNavigationType type = WEBKIT_NAVIGATION_TYPE_OTHER;
    unsigned modifiers = 0;
    unsigned mouseButton = 0;
    bool wantsNewWindow = false;
    bool asksForSize = false;
    std::optional<URL> url;
};
NewPageRequest request(const Action& action);
// Reads the engine's action.
Action action(WebKitNavigationAction* navigation, bool wantsNewWindow);

enum class HandOff { allowed, refusedScheme, refusedWithoutGesture };
// Web addresses go to the browser; file, about, blob, data and javascript
// addresses never leave a page; any other scheme goes to its app only on
// the person's gesture.
HandOff handOff(const URL& url, bool userGesture);

// A Content-Disposition value that, trimmed and in any case, begins with
// "attachment".
bool isAttachment(std::string_view contentDisposition);

} // namespace vellquin::BrowserNavigation
