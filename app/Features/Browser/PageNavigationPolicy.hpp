#pragma once
// A page's answers to its view's navigation questions: where a navigation
// goes, what a response becomes, what a request for a new window gets, and
// failed loads. Addresses of other schemes go to other apps through the
// workspace, on the person's gesture where the scheme asks for one. Owned
// by its page and made on the main thread; it knows the page only through
// its Port.

#include "Features/Browser/BrowserNavigation.hpp"
#include "Browsing/NewPageRule.hpp"
#include "Support/URL.hpp"

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vellquin {

class WorkspaceOpening;

class PageNavigationPolicy {
public:
    struct Port {
        // The page's choice for links that ask for a new window.
        std::function<NewWindowLinks()> newWindowLinks;
        // A child page on a view related to the given one; its view, not
        // yet shown, for the engine to load into.
        std::function<WebKitWebView*(WebKitWebView* related)> openPopup;
        // Where addresses go to other apps.
        std::function<std::shared_ptr<WorkspaceOpening>()> workspace;
    };

    // What becomes of one navigation or one request for a new view.
    enum class Step {
        // The engine goes ahead.
        use,
        // Nothing happens.
        ignore,
        // The request loads in the asking view instead.
        loadHere,
        // The address goes to another app; the engine does nothing.
        handOff,
        // A child page is made for the new view.
        openChild,
    };
    // A navigation of the view (`newWindow` when it asks for a new window).
    static Step stepFor(const BrowserNavigation::Action& action, bool newWindow, NewWindowLinks links);
    // The engine asking for a new view.
    static Step stepForNewView(const BrowserNavigation::Action& action, NewWindowLinks links);
    // Whether a response is saved rather than shown: an attachment, or a
    // type the engine cannot show.
    static bool isDownload(const char* contentDisposition, bool typeSupported);

    // Answers the view's questions until stop() or the end; a null view
    // asks none.
    PageNavigationPolicy(WebKitWebView* view, Port port);
    ~PageNavigationPolicy();
    PageNavigationPolicy(const PageNavigationPolicy&) = delete;
    PageNavigationPolicy& operator=(const PageNavigationPolicy&) = delete;
    void stop();

    NewPageOutcome newPageOutcome(const NewPageRequest& request) const;
    // Hands an address to another app through the workspace; false when
    // refused (see BrowserNavigation::handOff).
    bool handOff(const URL& url, bool userGesture);

private:
    gboolean decide(WebKitWebView* view, WebKitPolicyDecision* decision, bool newWindow);
    GtkWidget* create(WebKitWebView* view, WebKitNavigationAction* navigation);

    Port port_;
    std::vector<std::pair<GObject*, gulong>> handlers_;
};

} // namespace vellquin
