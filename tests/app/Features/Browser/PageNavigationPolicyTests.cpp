// What a page does with a navigation, a request for a new view and a
// response, and when an address reaches another app.
#include "Features/Browser/PageNavigationPolicy.hpp"

#include "app/Features/Opening/OpeningFakes.hpp"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

using namespace vellquin;
using Step = PageNavigationPolicy::Step;

namespace {

// Builds the action a row describes, as a press of button 1. A null address leaves the action's
// url unset, which is how rows express a navigation with no address.
BrowserNavigation::Action policyAction(WebKitNavigationType type, const char *address, bool wantsNewWindow = false,
                                       unsigned modifiers = 0, bool asksForSize = false) {
    BrowserNavigation::Action action;
    action.type = type;
    action.modifiers = modifiers;
    action.mouseButton = 1;
    action.wantsNewWindow = wantsNewWindow;
    action.asksForSize = asksForSize;
    if (address)
        action.url = URL::parse(address);
    return action;
}

constexpr auto linkClick = WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
// A window opened by a script is represented by the engine's general type, so the policy can tell
// it from a link click only by the type not being LINK_CLICKED.
constexpr auto scriptOpen = WEBKIT_NAVIGATION_TYPE_OTHER;
constexpr auto formSubmit = WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;

} // namespace

// stepFor judges a navigation before any new view exists. The newWindow flag is passed beside the
// action, and each row keeps it equal to the action's wantsNewWindow.
TEST(PageNavigationPolicyTest, ANavigationGoesAheadLoadsInPlaceOrLeaves) {
    struct Row {
        const char *name;
        BrowserNavigation::Action action;
        bool newWindow;
        NewWindowLinks links;
        Step step;
    };
    // The rows show which rule wins. A scheme the page cannot load is handed off whatever the
    // option says, and so is a link clicked with Ctrl, even under thisPage. Only then does the
    // option settle a link that wants a new window. Script and form windows get Step::use even
    // under browser or thisPage, because their choice is made later, in stepForNewView.
    const Row rows[] = {
        {"no address", policyAction(scriptOpen, nullptr), false, NewWindowLinks::browser, Step::use},
        {"a plain link", policyAction(linkClick, "https://a.example/next"), false, NewWindowLinks::browser, Step::use},
        {"a mail link leaves", policyAction(linkClick, "mailto:me@a.example"), false, NewWindowLinks::thisPage,
         Step::handOff},
        {"a foreign scheme in a new window leaves", policyAction(scriptOpen, "x-chat://room", true), true,
         NewWindowLinks::newWindow, Step::handOff},
        {"Ctrl on a link goes to the browser",
         policyAction(linkClick, "https://a.example/next", false, GDK_CONTROL_MASK), false, NewWindowLinks::thisPage,
         Step::handOff},
        {"a new-window link kept in this page", policyAction(linkClick, "https://a.example/next", true), true,
         NewWindowLinks::thisPage, Step::loadHere},
        {"a new-window link in a window", policyAction(linkClick, "https://a.example/next", true), true,
         NewWindowLinks::newWindow, Step::use},
        {"a new-window link in the browser", policyAction(linkClick, "https://a.example/next", true), true,
         NewWindowLinks::browser, Step::handOff},
        {"a script's window waits for the new view", policyAction(scriptOpen, "https://a.example/pop", true), true,
         NewWindowLinks::browser, Step::use},
        {"a form's window waits for the new view", policyAction(formSubmit, "https://a.example/post", true), true,
         NewWindowLinks::thisPage, Step::use},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PageNavigationPolicy::stepFor(row.action, row.newWindow, row.links), row.step);
    }
}

// This is the second decision, taken when a new view is asked for. It can answer openChild, which
// no row of the stepFor table expects.
TEST(PageNavigationPolicyTest, ANewViewIsAChildUnlessTheOptionsSendItElsewhere) {
    struct Row {
        const char *name;
        BrowserNavigation::Action action;
        NewWindowLinks links;
        Step step;
    };
    // A requested size or a blank address beats the option: the sized popup stays a child under
    // thisPage and the blank one under browser. The option decides for plain links. Ctrl would
    // hand the link off as in stepFor, but with no address there is nothing to hand over, so the
    // step is ignore rather than a child view.
    const Row rows[] = {
        {"a sized popup is always a child", policyAction(scriptOpen, "https://a.example/pop", true, 0, true),
         NewWindowLinks::thisPage, Step::openChild},
        {"a blank popup is always a child", policyAction(scriptOpen, "about:blank", true), NewWindowLinks::browser,
         Step::openChild},
        {"a link kept in this page", policyAction(linkClick, "https://a.example/next", true), NewWindowLinks::thisPage,
         Step::loadHere},
        {"a link in a window", policyAction(linkClick, "https://a.example/next", true), NewWindowLinks::newWindow,
         Step::openChild},
        {"a link in the browser", policyAction(linkClick, "https://a.example/next", true), NewWindowLinks::browser,
         Step::handOff},
        {"Ctrl without an address opens nothing", policyAction(linkClick, nullptr, true, GDK_CONTROL_MASK),
         NewWindowLinks::newWindow, Step::ignore},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PageNavigationPolicy::stepForNewView(row.action, row.links), row.step);
    }
}

TEST(PageNavigationPolicyTest, AttachmentsAndTypesTheViewCannotShowAreSaved) {
    struct Row {
        const char *disposition;
        bool typeSupported;
        bool saved;
    };
    // Either reason alone is enough to save. The disposition is matched without regard to case or
    // leading spaces, and parameters such as a filename may follow it. An unsupported type is
    // saved even when the header says inline or is absent, which nullptr stands for.
    const Row rows[] = {
        {nullptr, true, false},       {"inline", true, false}, {"attachment; filename=\"a.pdf\"", true, true},
        {"  Attachment", true, true}, {nullptr, false, true},  {"inline", false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.disposition ? row.disposition : "(none)");
        EXPECT_EQ(PageNavigationPolicy::isDownload(row.disposition, row.typeSupported), row.saved);
    }
}

TEST(PageNavigationPolicyTest, AFailureSaysItsReasonInOneSentenceAndThePageShowsItAsText) {
    struct Row {
        GQuark domain;
        int code;
        const char* message;
        const char* reason;
    };
    // Domain and code together pick the sentence, so the engine's own message is dropped for the
    // known failures. An unknown pair falls back to that message with a full stop added:
    // "Something odd" becomes "Something odd."
    const Row rows[] = {
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Could not connect", "The server refused the connection."},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "no host", "The server's address could not be found."},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "timed out", "The server took too long to answer."},
        {G_TLS_ERROR, G_TLS_ERROR_MISC, "handshake", "A secure connection to the server could not be made."},
        // A secure address on a plain port fails inside the engine.
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "internal error", "The connection to the server failed."},
        {G_IO_ERROR, G_IO_ERROR_FAILED, "Something odd", "Something odd."},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, "Not allowed to use restricted network port",
         "This port is not allowed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        // The error owns a copy of the message and must be freed by this test; failureReason only
        // reads it.
        GError* error = g_error_new_literal(row.domain, row.code, row.message);
        EXPECT_EQ(PageNavigationPolicy::failureReason(error), row.reason);
        g_error_free(error);
    }
    // The address can hold any characters and ends up inside HTML. Angle brackets, ampersand and
    // quotes must all come out as entities, or the <b> in this query would become markup in the
    // failure page.
    const std::string page = PageNavigationPolicy::failurePage("https://a.example/?q=<b>&x=\"1\"", "Why.");
    EXPECT_NE(page.find("https://a.example/?q=&lt;b&gt;&amp;x=&quot;1&quot;"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST(PageNavigationPolicyTest, OnlyAllowedAddressesReachThePagesWorkspace) {
    auto workspace = std::make_shared<vellquin::testing::RecordingWorkspace>();
    NewWindowLinks links = NewWindowLinks::browser;
    // links and workspace are captured by reference, so a later assignment to the local changes
    // what the policy sees without building a new one. The null view is enough because handOff and
    // newPageOutcome are the only calls made here.
    PageNavigationPolicy policy(nullptr, {.newWindowLinks = [&] { return links; },
                                          .openPopup = [](WebKitWebView *, const PageNavigationPolicy::Port::Popup &)
                                              -> WebKitWebView * { return nullptr; },
                                          .now = [] { return Clock::now(); },
                                          .workspace = [&] { return workspace; },
                                          .tell = [](const std::string &) {}});
    // The flag widens what may leave the page. A web address goes without it, mailto needs it, and
    // a file address is refused even with it.
    EXPECT_TRUE(policy.handOff(*URL::parse("https://a.example/"), false));
    EXPECT_TRUE(policy.handOff(*URL::parse("mailto:me@a.example"), true));
    EXPECT_FALSE(policy.handOff(*URL::parse("mailto:me@a.example"), false));
    EXPECT_FALSE(policy.handOff(*URL::parse("file:///etc/passwd"), true));
    // Exactly the two accepted addresses arrive, in call order. A refused address must return
    // false and also leave no trace in the workspace.
    EXPECT_EQ(workspace->calls, (std::vector<std::string>{"open https://a.example/", "open mailto:me@a.example"}));

    // The page's choice is read at each request.
    NewPageRequest request{.isLinkClick = true, .wantsNewWindow = true};
    EXPECT_EQ(policy.newPageOutcome(request), NewPageOutcome::browser);
    links = NewWindowLinks::newWindow;
    EXPECT_EQ(policy.newPageOutcome(request), NewPageOutcome::newWindow);
}

TEST(PageNavigationPolicyTest, RestrictedPortsAreTheWebsOwn) {
    // Only http and https are checked, so ftp on port 21 passes while https on 25 does not. The
    // scheme is compared without regard to case, an address that names no port is allowed, and a
    // bracketed IPv6 host still has its port read.
    const std::pair<const char*, bool> rows[] = {
        {"http://127.0.0.1:9/", true},         {"https://example.com:25/x", true},
        {"HTTP://example.com:6667", true},     {"http://example.com:8080/", false},
        {"http://example.com/", false},        {"https://example.com:443/", false},
        {"ftp://example.com:21/", false},      {"http://[::1]:22/", true},
    };
    for (const auto& [text, restricted] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PageNavigationPolicy::isRestrictedPort(*URL::parse(text)), restricted);
    }
}
