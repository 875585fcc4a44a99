/*
 * Decides what becomes of each navigation, new-window request and response in a web view, and
 * shows the app's own page when a load fails. Signal handlers translate the engine's question into
 * a step through static rules, then carry the step out: use it, load it here, open a child view or
 * hand the address to another app. A new-window request can pass through twice, first as a policy
 * decision and then as "create". One limiter, fed by the person's presses, covers new pages and
 * new-window hand-offs on both paths.
 */
#include "Features/Browser/PageNavigationPolicy.hpp"

#include "Features/Opening/Workspace.hpp"
#include "Platform/Log.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace vellquin {

// Answers the policy question that precedes a navigation. The checks run from the plainest case
// down: no address is left to the engine, a scheme that is not kept is handed off, and only then
// does the person's setting for new pages count.
PageNavigationPolicy::Step PageNavigationPolicy::stepFor(const BrowserNavigation::Action& action, bool newWindow,
                                                            NewWindowLinks links) {
    if (!action.url) return Step::use;
    if (!BrowserNavigation::isKeptScheme(action.url)) return Step::handOff;
    // A script or a form asking for a window: decided when the view asks
    // for the new view.
    if (newWindow && action.type != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return Step::use;
    switch (NewPageRule::decide(BrowserNavigation::request(action), links)) {
    // Using a new-window request would open a window, so "this page" has to be a load in the
    // present view instead.
    case NewPageOutcome::thisPage: return newWindow ? Step::loadHere : Step::use;
    // Using the request makes the engine emit "create", where stepForNewView turns the same
    // outcome into a child view.
    case NewPageOutcome::newWindow: return Step::use;
    case NewPageOutcome::browser: return Step::handOff;
    }
    return Step::use;
}

// Answers the later question, when the engine already wants a view. It does not test the scheme as
// stepFor does, because create sorts that out for hand-offs.
PageNavigationPolicy::Step PageNavigationPolicy::stepForNewView(const BrowserNavigation::Action& action,
                                                          NewWindowLinks links) {
    switch (NewPageRule::decide(BrowserNavigation::request(action), links)) {
    case NewPageOutcome::thisPage: return Step::loadHere;
    case NewPageOutcome::newWindow: return Step::openChild;
    // A hand-off needs an address: create dereferences it for this step, so a request without one
    // is ignored here.
    case NewPageOutcome::browser: return action.url ? Step::handOff : Step::ignore;
    }
    return Step::ignore;
}

// Goes from the specific to the general. The domain-wide answers for TLS and network errors come
// after the exact codes, and the error's own message is the last resort, so "Timed out" from some
// other domain reads "Timed out." with a full stop added.
std::string PageNavigationPolicy::failureReason(const GError* error) {
    if (!error) return "The page could not be loaded.";
    if (error->domain == G_RESOLVER_ERROR) return "The server's address could not be found.";
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT)) {
        return "This port is not allowed.";
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) {
        return "The server refused the connection.";
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return "The server took too long to answer.";
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE)) {
        return "The server cannot be reached from this computer.";
    }
    if (error->domain == G_TLS_ERROR) return "A secure connection to the server could not be made.";
    // The engine's own words for these name the engine, not the server.
    if (error->domain == WEBKIT_NETWORK_ERROR) return "The connection to the server failed.";
    std::string reason = error->message ? error->message : "";
    if (reason.empty()) return "The page could not be loaded.";
    if (reason.back() != '.') reason += '.';
    return reason;
}

std::string PageNavigationPolicy::failurePage(const std::string& address, const std::string& reason) {
    // The address and the reason can hold text from a page or server. Escaping covers angle
    // brackets, ampersands and both kinds of quote, so the result fits element text as well as the
    // quoted href below.
    auto escaped = [](const std::string& text) {
        g_autofree char* markup = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
        return std::string(markup);
    };
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"color-scheme\" content=\"light dark\">"
        "<title>Cannot Open Page</title><style>body { font: 13px system-ui, sans-serif; margin: 0; display: flex;"
        " min-height: 100vh; align-items: center; justify-content: center; text-align: center; }"
        " main { max-width: 30em; padding: 2em; } h1 { font-size: 17px; } p { opacity: 0.75; overflow-wrap: anywhere; }"
        " a { display: inline-block; padding: 4px 14px; border: 1px solid; border-radius: 6px; color: inherit;"
        " text-decoration: none; }</style></head><body><main>"
        "<h1>Cannot Open Page</h1><p id=\"address\">";
    page += escaped(address);
    page += "</p><p id=\"reason\">";
    page += escaped(reason);
    page += "</p><a id=\"again\" href=\"";
    page += escaped(address);
    page += "\">Try Again</a></main></body></html>";
    return page;
}

bool PageNavigationPolicy::isRestrictedPort(const URL& address) {
    static constexpr int restricted[] = {
        1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,   25,   37,   42,  43,  53,
        69,   77,   79,   87,   95,   101,  102,  103,  104,  109,  110,  111,  113,  115,  117, 119, 123,
        135,  137,  139,  143,  161,  179,  389,  427,  465,  512,  513,  514,  515,  526,  530, 531, 532,
        540,  548,  554,  556,  563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049,
        3659, 4045, 4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080};
    const std::optional<std::string> scheme = address.schemeLowercased();
    if (!scheme || (*scheme != "http" && *scheme != "https") || !address.port()) return false;
    return std::find(std::begin(restricted), std::end(restricted), *address.port()) != std::end(restricted);
}

void PageNavigationPolicy::loadChanged(WebKitWebView* view, WebKitLoadEvent event) {
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_STARTED) {
        // Kept because by the time of the commit the view may report "about:blank" instead of the
        // address that was asked for.
        startedAddress_ = uri ? uri : "";
        return;
    }
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const std::string started = std::exchange(startedAddress_, std::string());
    if (!uri || std::string_view(uri) != "about:blank") return;
    if (const std::optional<URL> address = URL::parse(started)) showRefusedPort(view, *address);
}

void PageNavigationPolicy::showRefusedPort(WebKitWebView* view, const URL& address) {
    if (!view || !isRestrictedPort(address)) return;
    const std::string text = address.text();
    Log::browser().info("load of " + text + " failed: the port is restricted");
    const std::string page = failurePage(text, "This port is not allowed.");
    // The page is loaded under the refused address, so the view reports that address rather than
    // "about:blank", and its own commit does not come back here.
    webkit_web_view_load_alternate_html(view, page.c_str(), text.c_str(), nullptr);
}

bool PageNavigationPolicy::isDownload(const char* contentDisposition, bool typeSupported) {
    bool attachment = contentDisposition && BrowserNavigation::isAttachment(contentDisposition);
    // A type the view cannot show is downloaded even without an attachment header; an attachment
    // is downloaded even when the view could show it.
    return attachment || !typeSupported;
}

PageNavigationPolicy::PageNavigationPolicy(WebKitWebView* view, Port port) : port_(std::move(port)) {
    // Without a view nothing is connected, and the static and rule methods still work.
    if (!view) return;
    // Every handler but the last takes `this` as a bare pointer, so each connection is noted for
    // stop() to cut before the object goes.
    auto keep = [this](gpointer object, gulong handler) { handlers_.emplace_back(G_OBJECT(object), handler); };
    // The person's presses in the view, seen before the page gets them.
    GtkEventController* presses = gtk_event_controller_legacy_new();
    // The capture phase runs from the window down, ahead of the view's own handling, so a press is
    // noted before a script can react to it by opening a page.
    gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
    gtk_widget_add_controller(GTK_WIDGET(view), presses);
    keep(presses, g_signal_connect(presses, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event,
                                                                    gpointer self) -> gboolean {
                                       const GdkEventType type = gdk_event_get_event_type(event);
                                       if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS ||
                                           type == GDK_TOUCH_BEGIN) {
                                           // Renews the allowance that takeNewPage spends.
                                           static_cast<PageNavigationPolicy*>(self)->pressedSinceNewPage_ = true;
                                       }
                                       // FALSE lets the event travel on to the page.
                                       return FALSE;
                                   }),
                                   this));
    keep(view, g_signal_connect(view, "decide-policy",
                                G_CALLBACK(+[](WebKitWebView* view, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                                    auto& policy = *static_cast<PageNavigationPolicy*>(self);
                                    switch (type) {
                                    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
                                        return policy.decide(view, decision, false);
                                    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
                                        return policy.decide(view, decision, true);
                                    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                                        auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                                        const char* disposition = nullptr;
                                        // A response without HTTP headers leaves `disposition`
                                        // null, and then the type alone decides.
                                        if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(
                                                webkit_response_policy_decision_get_response(answer))) {
                                            disposition = soup_message_headers_get_one(headers, "Content-Disposition");
                                        }
                                        if (isDownload(disposition,
                                                      webkit_response_policy_decision_is_mime_type_supported(answer))) {
                                            webkit_policy_decision_download(decision);
                                        } else {
                                            webkit_policy_decision_use(decision);
                                        }
                                        return TRUE;
                                    }
                                    }
                                    // A decision type not listed above is left to the engine's
                                    // default.
                                    return FALSE;
                                }),
                                this));
    keep(view, g_signal_connect(view, "create",
                                G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* navigation,
                                               gpointer self) -> GtkWidget* {
                                    return static_cast<PageNavigationPolicy*>(self)->create(view, navigation);
                                }),
                                this));
    keep(view, g_signal_connect(view, "load-changed",
                                G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
                                    static_cast<PageNavigationPolicy*>(self)->loadChanged(view, event);
                                }),
                                this));
    keep(view, g_signal_connect(view, "load-failed",
                                G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error,
                                               gpointer) -> gboolean {
                                    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                                        // The page's own answers: a download, a hand-off, a refusal;
                                        // a port the engine will not use is a failure to tell.
                                        (error && error->domain == WEBKIT_POLICY_ERROR &&
                                         error->code != WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT) ||
                                        g_error_matches(error, WEBKIT_MEDIA_ERROR,
                                                        WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD) ||
                                        g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                        WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
                                        // TRUE stops the engine's own error page, so what the view
                                        // showed before stays in place.
                                        return TRUE;
                                    }
                                    const std::string address = uri ? uri : "";
                                    std::string line = "load of " + address + " failed: ";
                                    line += error ? error->message : "";
                                    Log::browser().info(line);
                                    const std::string page = failurePage(address, failureReason(error));
                                    // Loaded under the failed address, so the view keeps naming
                                    // the page that was asked for.
                                    webkit_web_view_load_alternate_html(view, page.c_str(), address.c_str(), nullptr);
                                    return TRUE;
                                }),
                                nullptr));
}

PageNavigationPolicy::~PageNavigationPolicy() { stop(); }


void PageNavigationPolicy::stop() {
    for (auto& [object, handler] : handlers_) g_signal_handler_disconnect(object, handler);
    // Emptying the list makes a second call harmless, such as the destructor's after an explicit
    // stop.
    handlers_.clear();
}

gboolean PageNavigationPolicy::decide(WebKitWebView* view, WebKitPolicyDecision* decision, bool newWindow) {
    WebKitNavigationAction* navigation =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    BrowserNavigation::Action action = BrowserNavigation::action(navigation, newWindow);
    switch (stepFor(action, newWindow, port_.newWindowLinks())) {
    case Step::use:
    // stepFor does not return openChild; it is listed so that the switch covers every step.
    case Step::openChild: webkit_policy_decision_use(decision); break;
    case Step::ignore: webkit_policy_decision_ignore(decision); break;
    case Step::loadHere:
        // The request is loaded in this view as a navigation of its own, and the one that wanted a
        // window is then dropped.
        webkit_web_view_load_request(view, webkit_navigation_action_get_request(navigation));
        webkit_policy_decision_ignore(decision);
        break;
    case Step::handOff:
        // Only a hand-off that wanted a new window spends the allowance; one that replaces the
        // present page does not. The address is present, since stepFor lets requests without one
        // through before it can answer handOff.
        if (!newWindow || takeNewPage()) handOff(*action.url, webkit_navigation_action_is_user_gesture(navigation));
        webkit_policy_decision_ignore(decision);
        break;
    }
    return TRUE;
}

// Lets one new page through per press, or per pause when there is no press. The first request
// passes because no time is noted yet. A second one straight after it is refused, unless a press
// came between or `newPagePause` has gone by.
bool PageNavigationPolicy::takeNewPage() {
    const Clock::time_point now = port_.now ? port_.now() : Clock::now();
    if (newPageAt_ && !pressedSinceNewPage_ && now - *newPageAt_ < newPagePause) {
        Log::browser().info("refused another new page from one press");
        return false;
    }
    // Set only on success: refused attempts do not push the time forward, so the pause runs from
    // the last page that was let through.
    newPageAt_ = now;
    pressedSinceNewPage_ = false;
    return true;
}

// Returns the widget of the new view, or null when the engine is to open none: the request was
// loaded here, handed off, ignored or refused.
GtkWidget* PageNavigationPolicy::create(WebKitWebView* view, WebKitNavigationAction* navigation) {
    BrowserNavigation::Action action = BrowserNavigation::action(navigation, true);
    const Step step = stepForNewView(action, port_.newWindowLinks());
    if (step == Step::loadHere) {
        webkit_web_view_load_request(view, webkit_navigation_action_get_request(navigation));
        return nullptr;
    }
    // takeNewPage comes last because it changes state: a request that is ignored anyway must not
    // use up the person's press.
    if ((step != Step::openChild && step != Step::handOff) || !takeNewPage()) return nullptr;
    const bool byLink = action.type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (step == Step::openChild) return GTK_WIDGET(port_.openPopup(view, Port::Popup{.byLink = byLink, .handOffUnlessSized = std::nullopt}));
    // A script's window may yet ask for a size; a link's never does.
    if (!byLink && BrowserNavigation::isKeptScheme(action.url)) {
        // The popup is opened with the address attached, so the hand-off is put off until it is
        // known whether the script sized its window.
        return GTK_WIDGET(port_.openPopup(view, Port::Popup{.byLink = false, .handOffUnlessSized = action.url}));
    }
    // Reached by link clicks, and by scripts whose scheme is not kept.
    handOff(*action.url, webkit_navigation_action_is_user_gesture(navigation));
    return nullptr;
}

// Applies the current setting to a request without spending the allowance or opening anything.
NewPageOutcome PageNavigationPolicy::newPageOutcome(const NewPageRequest& request) const {
    return NewPageRule::decide(request, port_.newWindowLinks());
}

// Returns true only when the workspace took the address. The scheme and gesture rules come first,
// so a refused address never reaches the workspace.
bool PageNavigationPolicy::handOff(const URL& url, bool userGesture) {
    BrowserNavigation::HandOff verdict = BrowserNavigation::handOff(url, userGesture);
    if (verdict != BrowserNavigation::HandOff::allowed) {
        std::string line = "refused to hand ";
        line += url.schemeLowercased().value_or("");
        // A refusal logs the scheme alone, not the address.
        line += verdict == BrowserNavigation::HandOff::refusedScheme ? ": address to another app"
                                                                      : ": address to another app without a gesture";
        Log::browser().info(line);
        return false;
    }
    std::shared_ptr<WorkspaceOpening> target = port_.workspace ? port_.workspace() : nullptr;
    if (!target) {
        Log::browser().info("no workspace to hand the address to");
        return false;
    }
    if (!target->open(url)) {
        const std::string message = "Nothing on this computer can open " + url.text() + ".";
        Log::browser().info(message);
        // Of the failures here, this is the one the person is told about; the others are only
        // logged.
        if (port_.tell) port_.tell(message);
        return false;
    }
    return true;
}

} // namespace vellquin
