// The page's answers to its view's navigation questions: where a navigation
// goes, what a response becomes, what a request for a new window gets, a
// script closing the window, failed loads, and the find controller's news.
#include "Features/Browser/BrowserPage.hpp"

#include "Features/Browser/BrowserNavigation.hpp"
#include "Features/Opening/Workspace.hpp"
#include "Platform/Log.hpp"

namespace vellquin {

namespace {

// Upper bound on the matches the engine counts for one search. The found-text handler takes no
// count, so the cap does not change whether a search is reported as found.
constexpr guint findMatchCap = 100;

// Settles one navigation question. Each path answers the decision once, with use or ignore, and
// returns TRUE so the engine adds no default answer. The tests run in order: no address, a scheme
// that is not kept, a window asked for by something other than a clicked link, and last the new
// page rule.
gboolean decideNavigation(BrowserPage& page, WebKitWebView* view, WebKitPolicyDecision* decision, bool newWindow) {
    WebKitNavigationAction* navigation =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    BrowserNavigation::Action action = BrowserNavigation::action(navigation, newWindow);
    // Without an address neither the scheme test nor a hand-off has anything to work on, so the
    // engine carries on.
    if (!action.url) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    bool gesture = webkit_navigation_action_is_user_gesture(navigation);
    // This comes before the new page rule, so that rule decides only about addresses with a kept
    // scheme. The navigation is ignored even when handOff refuses: the address then opens nowhere
    // and the page stays.
    if (!BrowserNavigation::isKeptScheme(action.url)) {
        page.handOff(*action.url, gesture);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // A script or a form asking for a window: decided when the view asks
    // for the new view.
    if (newWindow && action.type != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        // Using the decision here does not open a window yet; it lets the engine go on to emit
        // "create", whose handler applies the new page rule.
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    switch (page.newPageOutcome(BrowserNavigation::request(action))) {
    case NewPageOutcome::thisPage:
        // A new-window question cannot be used here, since that would lead to a new view. The
        // request is loaded into the asking view instead, and the question is dropped.
        if (newWindow) {
            webkit_web_view_load_request(view, webkit_navigation_action_get_request(navigation));
            webkit_policy_decision_ignore(decision);
        } else {
            webkit_policy_decision_use(decision);
        }
        break;
    // For a clicked link that wants a new window this too leads on to "create", where the rule is
    // asked a second time.
    case NewPageOutcome::newWindow: webkit_policy_decision_use(decision); break;
    case NewPageOutcome::browser:
        page.handOff(*action.url, gesture);
        webkit_policy_decision_ignore(decision);
        break;
    }
    return TRUE;
}

// Chooses between showing a response and downloading it. An image sent as an attachment is
// downloaded although the engine could draw it, and so is a type the engine cannot show, whatever
// its headers say.
gboolean decideResponse(WebKitPolicyDecision* decision) {
    auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    bool attachment = false;
    // A response that did not come over HTTP has no headers; then the type alone decides.
    if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(
            webkit_response_policy_decision_get_response(answer))) {
        const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition");
        attachment = disposition && BrowserNavigation::isAttachment(disposition);
    }
    if (attachment || !webkit_response_policy_decision_is_mime_type_supported(answer)) {
        webkit_policy_decision_download(decision);
    } else {
        webkit_policy_decision_use(decision);
    }
    return TRUE;
}

} // namespace

// Connects the page to the signals of its view and of the view's find controller. The handlers get
// the page as a raw pointer, so they must be disconnected before the page goes away.
void BrowserPage::answerNavigation() {
    WebKitWebView* view = webView_->view();
    // Records each handler with the object it sits on, because the find controller's handlers
    // belong to a different object than the view's.
    auto keep = [this](gpointer object, gulong handler) { observations_.emplace_back(G_OBJECT(object), handler); };
    keep(view, g_signal_connect(view, "decide-policy",
                                G_CALLBACK(+[](WebKitWebView* view, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                                    auto& page = *static_cast<BrowserPage*>(self);
                                    switch (type) {
                                    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
                                        return decideNavigation(page, view, decision, false);
                                    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
                                        return decideNavigation(page, view, decision, true);
                                    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: return decideResponse(decision);
                                    }
                                    // A kind of question not listed above is left to the engine's
                                    // default.
                                    return FALSE;
                                }),
                                this));
    // Returning a widget gives the engine the view for the new window; returning null tells it
    // that no window opens. In the null cases the address has either been loaded here or offered
    // to the workspace first.
    keep(view, g_signal_connect(view, "create",
                                G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* navigation,
                                               gpointer self) -> GtkWidget* {
                                    auto& page = *static_cast<BrowserPage*>(self);
                                    BrowserNavigation::Action action = BrowserNavigation::action(navigation, true);
                                    switch (page.newPageOutcome(BrowserNavigation::request(action))) {
                                    case NewPageOutcome::thisPage:
                                        webkit_web_view_load_request(view,
                                                                     webkit_navigation_action_get_request(navigation));
                                        return nullptr;
                                    case NewPageOutcome::newWindow: return GTK_WIDGET(page.openPopup(view));
                                    case NewPageOutcome::browser:
                                        if (action.url) {
                                            page.handOff(*action.url,
                                                         webkit_navigation_action_is_user_gesture(navigation));
                                        }
                                        return nullptr;
                                    }
                                    return nullptr;
                                }),
                                this));
    // Emitted on the new window's own view, so the page handling it is the popup and not its
    // opener. The window's properties are read at this point, not at creation.
    keep(view, g_signal_connect_swapped(view, "ready-to-show",
                                        G_CALLBACK(+[](BrowserPage* page) { page->windowPropertiesArrived(); }), this));
    // A popup is dismissed through its opener. The first page of a chain is not closed by its own
    // script: closePopup takes away its popup, if it has one.
    keep(view, g_signal_connect_swapped(view, "close", G_CALLBACK(+[](BrowserPage* page) { page->closePopup(); }),
                                        this));
    keep(view, g_signal_connect(view, "load-failed",
                                G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char*, GError* error,
                                               gpointer) -> gboolean {
                                    // A cancelled load, or one that a policy answer interrupted,
                                    // is an ordinary result of the decisions above, such as a
                                    // response turned into a download. It is kept out of the log.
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
    // Search results arrive here after find() has returned. Found clears the missed mark and
    // failed sets it.
    WebKitFindController* finder = webkit_web_view_get_find_controller(view);
    keep(finder, g_signal_connect_swapped(finder, "found-text",
                                          G_CALLBACK(+[](BrowserPage* page) { page->setFindMissed(false); }), this));
    keep(finder, g_signal_connect_swapped(finder, "failed-to-find-text",
                                          G_CALLBACK(+[](BrowserPage* page) { page->setFindMissed(true); }), this));
}

// The setting is looked up anew for each request: this page's applied options first, then those of
// its openers up the chain, and thisPage when none has any.
NewPageOutcome BrowserPage::newPageOutcome(const NewPageRequest& request) const {
    return NewPageRule::decide(request, newWindowLinks());
}

// Offers an address to the workspace and returns whether it was passed on. It can be refused for
// its scheme, for lacking a user gesture, or because no workspace is set.
bool BrowserPage::handOff(const URL& url, bool userGesture) {
    BrowserNavigation::HandOff verdict = BrowserNavigation::handOff(url, userGesture);
    // The log line names the scheme and the reason, not the full address.
    if (verdict != BrowserNavigation::HandOff::allowed) {
        std::string line = "refused to hand ";
        line += url.schemeLowercased().value_or("");
        line += verdict == BrowserNavigation::HandOff::refusedScheme ? ": address to another app"
                                                                      : ": address to another app without a gesture";
        Log::browser().info(line);
        return false;
    }
    if (!workspace) {
        Log::browser().info("no workspace to hand the address to");
        return false;
    }
    workspace->open(url);
    return true;
}

// --- Find

void BrowserPage::showFind() {
    // The focus request is a count, so asking again while the find bar is already open still
    // yields a new value.
    setFinding(true);
    setFindMissed(false);
    setFindFocusRequest(findFocusRequest() + 1);
}

void BrowserPage::hideFind() {
    // Stopping here when the bar is closed keeps a selection the person made in the page, which
    // the script below would clear. The search text itself is kept.
    if (!isFinding()) return;
    setFinding(false);
    setFindMissed(false);
    runScript("window.getSelection().removeAllRanges()");
}

void BrowserPage::find(bool backwards) {
    // Empty text is neither found nor missed: no search starts, and an earlier miss is cleared.
    if (findText().empty()) {
        setFindMissed(false);
        return;
    }
    // Since the search wraps around, a miss means the text is nowhere in the page, not just absent
    // after the current match.
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    // Only found or not matters; counting every match of one letter in a
    // large page takes the engine longer than the person types.
    webkit_find_controller_search(webkit_web_view_get_find_controller(webView_->view()), findText().c_str(), options,
                                  findMatchCap);
}

// Clears the old miss before searching, so that the mark for the previous text does not stay while
// the new result is on its way.
void BrowserPage::findTextEdited() {
    setFindMissed(false);
    find(false);
}

} // namespace vellquin
