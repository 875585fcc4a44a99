#pragma once
// A page's answers to its view's navigation questions: where a navigation
// goes, what a response becomes, what a request for a new window gets, and
// failed loads, which show a page of their own with the address, the
// reason and Try Again. Addresses of other schemes go to other apps through the
// workspace, on the person's gesture where the scheme asks for one. Owned
// by its page and made on the main thread; it knows the page only through
// its Port.
//
// One press of the person's opens at most one new page or hand-off: after
// one, further requests for a new window are refused until the person
// presses a button or key in the view again, or a second has passed.
//
// A script's request the option would hand to the browser gets a child
// first: only its window features, known when it is ready to show, tell
// whether it asked for a size, which makes it a popup whatever the option
// (sign-in popups keep their opener); one that asked for none is handed
// on then.

#include "Features/Browser/BrowserNavigation.hpp"
#include "Browsing/NewPageRule.hpp"
#include "Support/Executor.hpp"
#include "Support/URL.hpp"

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <utility>
#include <vector>

namespace vellquin {

class WorkspaceOpening;

class PageNavigationPolicy {
public:
    struct Port {
        // The page's choice for links that ask for a new window.
        std::function<NewWindowLinks()> newWindowLinks;
        // What a child page is asked for with.
        struct Popup {
            // Opened by a link: it asks for no size, whatever the engine's
            // geometry says.
            bool byLink = false;
            // Handed to the browser instead when its features ask for no
            // size.
            std::optional<URL> handOffUnlessSized;
        };
        // A child page on a view related to the given one; its view, not
        // yet shown, for the engine to load into.
        std::function<WebKitWebView*(WebKitWebView* related, const Popup& popup)> openPopup;
        // The clock of the rule of one new page per press.
        std::function<Clock::time_point()> now;
        // Where addresses go to other apps.
        std::function<std::shared_ptr<WorkspaceOpening>()> workspace;
        // Tells the person something on the page, as a card.
        std::function<void(const std::string& message)> tell;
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
    // How long after a new page another one may come without a press.
    static constexpr Duration newPagePause = std::chrono::seconds(1);
    // Whether a response is saved rather than shown: an attachment, or a
    // type the engine cannot show.
    static bool isDownload(const char* contentDisposition, bool typeSupported);
    // The reason a load failed, in one sentence for the person.
    static std::string failureReason(const GError* error);
    // The page shown in place of one that failed to load: its address, the
    // reason and Try Again, as plain text.
    static std::string failurePage(const std::string& address, const std::string& reason);
    // A web address on a port browsers refuse to reach (the fetch
    // standard's "bad ports": mail, shell and other services' ports). The
    // engine refuses them without a failure: it shows an empty page.
    static bool isRestrictedPort(const URL& address);
    // Shows the failure page for an address on such a port, in place of
    // the empty page or of nothing at all (a link); nothing for others.
    static void showRefusedPort(WebKitWebView* view, const URL& address);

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
    // Whether a new page may come now; when it may, the next must wait.
    bool takeNewPage();

    // The page's load changed: a load the engine refused for its port
    // commits an empty page instead, which is then shown as a failure.
    void loadChanged(WebKitWebView* view, WebKitLoadEvent event);

    Port port_;
    std::string startedAddress_;
    std::optional<Clock::time_point> newPageAt_;
    bool pressedSinceNewPage_ = false;
    std::vector<std::pair<GObject*, gulong>> handlers_;
};

} // namespace vellquin
