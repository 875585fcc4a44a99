// How an engine navigation action reads as a new-page request, where a page
// may hand an address to another app, and what counts as an attachment.
#include "Features/Browser/BrowserNavigation.hpp"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

using namespace vellquin;

namespace {

// Checks the rules that sort navigations, by feeding hand-made values to BrowserNavigation's
// static functions and comparing the results with tables of expected ones. No web view or server
// is involved, and the tests share no state. The helper below fills an action from a type,
// modifier bits, a mouse button and an address, and request() turns that into the flags of a
// new-page request. The later tests pass addresses to isKeptScheme() and handOff(), and header
// values to isAttachment(). Each loop names its row with SCOPED_TRACE, so a failure says which
// case broke.
BrowserNavigation::Action navigationAction(WebKitNavigationType type, unsigned modifiers, unsigned button,
                                           const char* address = "https://example.com/next") {
    BrowserNavigation::Action action;
    action.type = type;
    action.modifiers = modifiers;
    action.mouseButton = button;
    // A null address leaves the URL unset, which is how the "no address at all" row differs from
    // one with "about:blank".
    if (address) action.url = URL::parse(address);
    return action;
}

// Num Lock arrives as the second modifier bit, which GTK 4 has no name for.
constexpr unsigned numLockBit = 1u << 4;

} // namespace

TEST(BrowserNavigationTest, AClickReadsItsMeaningNotItsLockKeys) {
    struct Row {
        const char* name;
        BrowserNavigation::Action action;
        bool commandKey;
        bool middleButton;
    };
    // Modifiers have to be tested bit by bit. Ctrl is 4, Caps Lock 2 and Num Lock 16, so Ctrl
    // under both locks arrives as 22: comparing with 4 would miss it, while masking with 4 finds
    // it. The locks alone give 18, which has no Ctrl bit.
    const Row rows[] = {
        {"a plain click", navigationAction(WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, 0, 1), false, false},
        {"Ctrl stands for the command key", navigationAction(WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, GDK_CONTROL_MASK, 1),
         true, false},
        {"Caps Lock alone is no command",
         navigationAction(WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, GDK_LOCK_MASK | numLockBit, 1), false, false},
        {"Ctrl under Caps Lock and Num Lock",
         navigationAction(WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, GDK_CONTROL_MASK | GDK_LOCK_MASK | numLockBit, 1), true,
         false},
        {"Shift and Alt are no command",
         navigationAction(WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, GDK_SHIFT_MASK | GDK_ALT_MASK, 1), false, false},
        {"GTK's middle button is 2", navigationAction(WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, 0, 2), false, true},
        {"the secondary button is not the middle one", navigationAction(WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, 0, 3),
         false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewPageRequest request = BrowserNavigation::request(row.action);
        EXPECT_TRUE(request.isLinkClick);
        EXPECT_EQ(request.commandKey, row.commandKey);
        EXPECT_EQ(request.middleButton, row.middleButton);
    }
}

TEST(BrowserNavigationTest, TheRequestTellsLinksFormsAndBlankPages) {
    struct Row {
        const char* name;
        WebKitNavigationType type;
        const char* address;
        bool isLinkClick;
        bool isForm;
        bool opensBlank;
    };
    // The three flags are independent answers, and an ordinary navigation such as a reload sets
    // none of them. A missing address counts as blank just like "about:blank", and a resubmitted
    // form is still a form.
    const Row rows[] = {
        {"a link to a web page", WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, "https://example.com/", true, false, false},
        {"a form", WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, "http://example.com/send", false, true, false},
        {"a form sent again", WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED, "http://example.com/send", false, true, false},
        {"a script's blank page", WEBKIT_NAVIGATION_TYPE_OTHER, "about:blank", false, false, true},
        {"no address at all", WEBKIT_NAVIGATION_TYPE_OTHER, nullptr, false, false, true},
        {"upper-case scheme is still the web", WEBKIT_NAVIGATION_TYPE_OTHER, "HTTPS://example.com/", false, false,
         false},
        {"a reload", WEBKIT_NAVIGATION_TYPE_RELOAD, "https://example.com/", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No modifiers and button 0, so the type and the address alone decide the flags.
        NewPageRequest request = BrowserNavigation::request(navigationAction(row.type, 0, 0, row.address));
        EXPECT_EQ(request.isLinkClick, row.isLinkClick);
        EXPECT_EQ(request.isForm, row.isForm);
        EXPECT_EQ(request.opensBlank, row.opensBlank);
    }
}

TEST(BrowserNavigationTest, OnlyForeignSchemesLeaveAPageAndOnlyOnAGesture) {
    using enum BrowserNavigation::HandOff;
    struct Row {
        const char* address;
        bool kept;
        BrowserNavigation::HandOff withGesture;
        BrowserNavigation::HandOff withoutGesture;
    };
    // The two questions are separate. "data:" is kept in the page yet refused to other apps,
    // "file:" is neither kept nor handed over, and "mailto:" is not kept but may go out on a
    // gesture. For web addresses and refused schemes the gesture changes nothing. Upper-case rows
    // check that the scheme is compared without regard to case.
    const Row rows[] = {
        {"https://example.com/", true, allowed, allowed},
        {"HTTP://example.com/", true, allowed, allowed},
        {"about:blank", true, refusedScheme, refusedScheme},
        {"data:text/html,hi", true, refusedScheme, refusedScheme},
        {"javascript:alert(1)", true, refusedScheme, refusedScheme},
        {"blob:https://example.com/1", true, refusedScheme, refusedScheme},
        {"file:///etc/passwd", false, refusedScheme, refusedScheme},
        {"FILE:///home/someone/", false, refusedScheme, refusedScheme},
        {"mailto:someone@example.com", false, allowed, refusedWithoutGesture},
        {"tel:+4912345", false, allowed, refusedWithoutGesture},
        {"vellquin-test:open?x=1", false, allowed, refusedWithoutGesture},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        std::optional<URL> url = URL::parse(row.address);
        // handOff() takes a plain URL, so the parse must have worked before the dereferences
        // below. isKeptScheme() takes the optional itself.
        ASSERT_TRUE(url);
        EXPECT_EQ(BrowserNavigation::isKeptScheme(url), row.kept);
        EXPECT_EQ(BrowserNavigation::handOff(*url, true), row.withGesture);
        EXPECT_EQ(BrowserNavigation::handOff(*url, false), row.withoutGesture);
    }
    // With no address there is no scheme to keep, so the answer is false.
    EXPECT_FALSE(BrowserNavigation::isKeptScheme(std::nullopt));
}

TEST(BrowserNavigationTest, AnAttachmentIsReadTrimmedInAnyCase) {
    struct Row {
        const char* value;
        bool attachment;
    };
    // What counts is the leading word, after spaces or a tab and in any case. "inline;
    // filename=attachment.txt" contains the word further on and is still no attachment, and
    // "attach" is too short to match.
    const Row rows[] = {
        {"attachment", true},
        {"attachment; filename=\"a.zip\"", true},
        {"   attachment; filename=a.zip", true},
        {"\tATTACHMENT", true},
        {"Attachment;filename=x", true},
        {"inline", false},
        {"inline; filename=attachment.txt", false},
        {"", false},
        {"attach", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(BrowserNavigation::isAttachment(row.value), row.attachment);
    }
}
