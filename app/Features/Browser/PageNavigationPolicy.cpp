#include "Features/Browser/PageNavigationPolicy.hpp"

#include "Features/Opening/Workspace.hpp"
#include "Platform/Log.hpp"

namespace vellquin {

PageNavigationPolicy::Step PageNavigationPolicy::stepFor(const BrowserNavigation::Action& action, bool newWindow,
                                                            NewWindowLinks links) {
    if (!action.url) return Step::use;
    if (!BrowserNavigation::isKeptScheme(action.url)) return Step::handOff;
    // A script or a form asking for a window: decided when the view asks
    // for the new view.
    if (newWindow && action.type != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return Step::use;
    switch (NewPageRule::decide(BrowserNavigation::request(action), links)) {
    case NewPageOutcome::thisPage: return newWindow ? Step::loadHere : Step::use;
    case NewPageOutcome::newWindow: return Step::use;
    case NewPageOutcome::browser: return Step::handOff;
    }
    return Step::use;
}

PageNavigationPolicy::Step PageNavigationPolicy::stepForNewView(const BrowserNavigation::Action& action,
                                                          NewWindowLinks links) {
    switch (NewPageRule::decide(BrowserNavigation::request(action), links)) {
    case NewPageOutcome::thisPage: return Step::loadHere;
    case NewPageOutcome::newWindow: return Step::openChild;
    case NewPageOutcome::browser: return action.url ? Step::handOff : Step::ignore;
    }
    return Step::ignore;
}

bool PageNavigationPolicy::isDownload(const char* contentDisposition, bool typeSupported) {
    bool attachment = contentDisposition && BrowserNavigation::isAttachment(contentDisposition);
    return attachment || !typeSupported;
}

PageNavigationPolicy::PageNavigationPolicy(WebKitWebView* view, Port port) : port_(std::move(port)) {
    if (!view) return;
    auto keep = [this](gpointer object, gulong handler) { handlers_.emplace_back(G_OBJECT(object), handler); };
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
                                    return FALSE;
                                }),
                                this));
    keep(view, g_signal_connect(view, "create",
                                G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* navigation,
                                               gpointer self) -> GtkWidget* {
                                    return static_cast<PageNavigationPolicy*>(self)->create(view, navigation);
                                }),
                                this));
    keep(view, g_signal_connect(view, "load-failed",
                                G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char*, GError* error,
                                               gpointer) -> gboolean {
                                    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                                        g_error_matches(error, WEBKIT_POLICY_ERROR,
                                                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
                                        return TRUE;
                                    }
                                    std::string line = "load failed: ";
                                    line += error ? error->message : "";
                                    Log::browser().info(line);
                                    // The page stays as it was: no error page.
                                    return TRUE;
                                }),
                                nullptr));
}

PageNavigationPolicy::~PageNavigationPolicy() { stop(); }

void PageNavigationPolicy::stop() {
    for (auto& [object, handler] : handlers_) g_signal_handler_disconnect(object, handler);
    handlers_.clear();
}

gboolean PageNavigationPolicy::decide(WebKitWebView* view, WebKitPolicyDecision* decision, bool newWindow) {
    WebKitNavigationAction* navigation =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    BrowserNavigation::Action action = BrowserNavigation::action(navigation, newWindow);
    switch (stepFor(action, newWindow, port_.newWindowLinks())) {
    case Step::use:
    case Step::openChild: webkit_policy_decision_use(decision); break;
    case Step::ignore: webkit_policy_decision_ignore(decision); break;
    case Step::loadHere:
        webkit_web_view_load_request(view, webkit_navigation_action_get_request(navigation));
        webkit_policy_decision_ignore(decision);
        break;
    case Step::handOff:
        handOff(*action.url, webkit_navigation_action_is_user_gesture(navigation));
        webkit_policy_decision_ignore(decision);
        break;
    }
    return TRUE;
}

GtkWidget* PageNavigationPolicy::create(WebKitWebView* view, WebKitNavigationAction* navigation) {
    BrowserNavigation::Action action = BrowserNavigation::action(navigation, true);
    switch (stepForNewView(action, port_.newWindowLinks())) {
    case Step::loadHere: webkit_web_view_load_request(view, webkit_navigation_action_get_request(navigation)); break;
    case Step::openChild: return GTK_WIDGET(port_.openPopup(view));
    case Step::handOff: handOff(*action.url, webkit_navigation_action_is_user_gesture(navigation)); break;
    case Step::use:
    case Step::ignore: break;
    }
    return nullptr;
}

NewPageOutcome PageNavigationPolicy::newPageOutcome(const NewPageRequest& request) const {
    return NewPageRule::decide(request, port_.newWindowLinks());
}

bool PageNavigationPolicy::handOff(const URL& url, bool userGesture) {
    BrowserNavigation::HandOff verdict = BrowserNavigation::handOff(url, userGesture);
    if (verdict != BrowserNavigation::HandOff::allowed) {
        std::string line = "refused to hand ";
        line += url.schemeLowercased().value_or("");
        line += verdict == BrowserNavigation::HandOff::refusedScheme ? ": address to another app"
                                                                      : ": address to another app without a gesture";
        Log::browser().info(line);
        return false;
    }
    std::shared_ptr<WorkspaceOpening> target = port_.workspace ? port_.workspace() : nullptr;
    if (!target) target = Workspace::shared();
    target->open(url);
    return true;
}

} // namespace vellquin
