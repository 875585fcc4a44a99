// Browsing defaults, resolving a web target's options, and single-option
// changes to a web target and to a shortcut in the tree.
#include "Library/BrowsingDefaults.hpp"
#include "Library/Library.hpp"
#include "Library/ResolvedBrowsing.hpp"
#include "Library/ShortcutChange.hpp"
#include "Library/SurfaceLimits.hpp"

#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The address has to parse, because the result is dereferenced without a check.
URLTarget page(const char* address = "https://a.example/") {
    return URLTarget{.url = *URL::parse(address)};
}

// Assigns the fields one by one instead of using the full constructor, so the text keeps its
// blanks. That lets the tests see whether resolving trims it.
BrowsingDefaults customDefaults(std::optional<std::string> text) {
    BrowsingDefaults defaults = BrowsingDefaults::standard();
    defaults.userAgent = BrowserAgent::custom;
    defaults.customUserAgent = std::move(text);
    return defaults;
}

} // namespace

TEST(BrowsingDefaults, Standard) {
    const BrowsingDefaults& standard = BrowsingDefaults::standard();
    EXPECT_EQ(standard.openMode, OpenMode::popover);
    EXPECT_EQ(standard.browserBundleID, std::nullopt);
    EXPECT_EQ(standard.userAgent, BrowserAgent::defaultSafari);
    EXPECT_EQ(standard.customUserAgent, std::nullopt);
    EXPECT_EQ(standard.pageAppearance, PageAppearance::system);
    EXPECT_TRUE(standard.blocksAds);
    EXPECT_EQ(standard.popoverSize, ContentSize(390, 760));
    EXPECT_EQ(standard.windowSize, ContentSize(1200, 800));
    EXPECT_TRUE(standard.asksWhereToSaveDownloads);
    EXPECT_EQ(standard.newWindowLinks, NewWindowLinks::browser);
    EXPECT_EQ(standard.pageZoom, 1.0);
    // The same address both times shows that standard() hands out one shared object, so a test
    // that wants to change a field has to copy it first.
    EXPECT_EQ(&standard, &BrowsingDefaults::standard());
}

TEST(BrowsingDefaults, ConstructorNormalizesTheAgentTextAndClampsTheZoomOnly) {
    // The window size is fixed at 10 by 10, below what resolving allows, to show that the
    // constructor takes sizes as given and leaves the limits to resolving.
    auto make = [](std::optional<std::string> text, double zoom, ContentSize popover) {
        return BrowsingDefaults(OpenMode::window, "org.mozilla.firefox", BrowserAgent::custom, std::move(text),
                                PageAppearance::dark, false, popover, ContentSize(10, 10), false,
                                NewWindowLinks::thisPage, zoom);
    };
    EXPECT_EQ(make("\n", 1, {}).customUserAgent, std::nullopt);
    EXPECT_EQ(make(" Agent/1 \n", 1, {}).customUserAgent, "Agent/1");
    EXPECT_EQ(make(std::nullopt, 10, {}).pageZoom, 3.0);
    // NaN compares false with everything, so a clamp made of plain comparisons could let it
    // through. It has to end at the lower limit, 0.5.
    EXPECT_EQ(make(std::nullopt, std::nan(""), {}).pageZoom, 0.5);
    EXPECT_EQ(make(std::nullopt, 0.1, {}).pageZoom, 0.5);
    BrowsingDefaults small = make(std::nullopt, 1.25, ContentSize(1, 2));
    EXPECT_EQ(small.popoverSize, ContentSize(1, 2));
    EXPECT_EQ(small.windowSize, ContentSize(10, 10));
    EXPECT_EQ(small.pageZoom, 1.25);

    // Assigning stores as given.
    small.pageZoom = 10;
    small.customUserAgent = " ";
    EXPECT_EQ(small.pageZoom, 10);
    EXPECT_EQ(small.customUserAgent, " ");
    // The assigned zoom of 10 and the blank text are still in place, so the object differs from a
    // newly constructed one with the same arguments.
    EXPECT_NE(small, make(std::nullopt, 1.25, ContentSize(1, 2)));
    EXPECT_EQ(std::hash<BrowsingDefaults>{}(make("a", 2, {})), std::hash<BrowsingDefaults>{}(make("a", 2, {})));
}

TEST(ResolvedBrowsing, ATargetWithoutOptionsTakesTheDefaults) {
    URLTarget target = page();
    // These two flags are set on the target itself and pass straight through, while the options
    // left unset below are filled from the defaults.
    target.staysOnTop = true;
    target.keepsPlaying = true;
    ResolvedBrowsing expected{.openMode = OpenMode::popover,
                              .browserBundleID = std::nullopt,
                              .userAgent = BrowserAgent::defaultSafari,
                              .customUserAgent = std::nullopt,
                              .pageAppearance = PageAppearance::system,
                              .blocksAds = true,
                              .popoverSize = SurfaceLimits::popoverDefault,
                              .windowSize = SurfaceLimits::windowDefault,
                              .staysOnTop = true,
                              .reloadsOnOpen = false,
                              .keepsPlaying = true,
                              .newWindowLinks = NewWindowLinks::browser,
                              .pageZoom = 1.0};
    // The whole value is compared, so a field added to ResolvedBrowsing needs its expected value
    // above as well.
    EXPECT_EQ(target.resolved(BrowsingDefaults::standard()), expected);
    EXPECT_EQ(std::hash<ResolvedBrowsing>{}(target.resolved(BrowsingDefaults::standard())),
              std::hash<ResolvedBrowsing>{}(expected));

    // A default custom text plays no part unless the agent is custom.
    BrowsingDefaults withText = BrowsingDefaults::standard();
    withText.customUserAgent = "Agent/1";
    EXPECT_EQ(target.resolved(withText).customUserAgent, std::nullopt);
}

// Each value set here differs from the standard one, so a default that leaked through would show.
// The zoom and the sizes lie within the limits, which keeps clamping out of the result.
TEST(ResolvedBrowsing, TheTargetsOwnOptionsWin) {
    URLTarget target = page();
    target.openMode = OpenMode::window;
    target.browserBundleID = "org.mozilla.firefox";
    target.userAgent = BrowserAgent::chrome;
    target.pageAppearance = PageAppearance::forcedDark;
    target.blocksAds = false;
    target.newWindowLinks = NewWindowLinks::thisPage;
    target.pageZoom = 1.5;
    target.popoverSize = ContentSize(400, 500);
    target.windowSize = ContentSize(800, 600);
    target.reloadsOnOpen = true;
    ResolvedBrowsing resolved = target.resolved(BrowsingDefaults::standard());
    EXPECT_EQ(resolved.openMode, OpenMode::window);
    EXPECT_EQ(resolved.browserBundleID, "org.mozilla.firefox");
    EXPECT_EQ(resolved.userAgent, BrowserAgent::chrome);
    EXPECT_EQ(resolved.pageAppearance, PageAppearance::forcedDark);
    EXPECT_FALSE(resolved.blocksAds);
    EXPECT_EQ(resolved.newWindowLinks, NewWindowLinks::thisPage);
    EXPECT_EQ(resolved.pageZoom, 1.5);
    EXPECT_EQ(resolved.popoverSize, ContentSize(400, 500));
    EXPECT_EQ(resolved.windowSize, ContentSize(800, 600));
    EXPECT_TRUE(resolved.reloadsOnOpen);
}

TEST(ResolvedBrowsing, EdgeCases) {
    struct Row {
        const char* name;
        URLTarget target;
        BrowsingDefaults defaults;
        std::function<void(const ResolvedBrowsing&)> check;
    };
    // The address is no web page, so it must open through the system even though the target itself
    // asks for a window.
    URLTarget appLink = page("slack://open?team=T1");
    appLink.openMode = OpenMode::window;
    URLTarget blankCustom = page();
    blankCustom.userAgent = BrowserAgent::custom;
    // The target chose custom itself, so its blank text counts as no text. It must not borrow the
    // default's "Default/1", which was written for another choice.
    blankCustom.customUserAgent = "   ";
    URLTarget small = page();
    small.popoverSize = ContentSize(100, 100);
    // Each side is raised on its own and there is no cap at this size: 5000 by 200 becomes 5000 by
    // 300, with the width untouched.
    small.windowSize = ContentSize(5000, 200);
    URLTarget zoomed = page();
    zoomed.pageZoom = 7;
    BrowsingDefaults systemDefault = BrowsingDefaults::standard();
    // The mode set here is window, so the mailto row shows that the address also overrules a
    // default mode, not just the target's own.
    systemDefault.openMode = OpenMode::window;

    const Row rows[] = {
        {"an app link opens through the system", appLink, BrowsingDefaults::standard(),
         [](const ResolvedBrowsing& r) { EXPECT_EQ(r.openMode, OpenMode::system); }},
        {"an app link with the default mode", page("mailto:a@example.com"), systemDefault,
         [](const ResolvedBrowsing& r) { EXPECT_EQ(r.openMode, OpenMode::system); }},
        {"a blank custom text does not fall back", blankCustom, customDefaults("Default/1"),
         [](const ResolvedBrowsing& r) {
             EXPECT_EQ(r.userAgent, BrowserAgent::custom);
             EXPECT_EQ(r.customUserAgent, std::nullopt);
         }},
        {"the default custom text is trimmed", page(), customDefaults("  Default/1 \n"),
         [](const ResolvedBrowsing& r) {
             EXPECT_EQ(r.userAgent, BrowserAgent::custom);
             EXPECT_EQ(r.customUserAgent, "Default/1");
         }},
        {"sizes are raised to the minimums", small, BrowsingDefaults::standard(),
         [](const ResolvedBrowsing& r) {
             EXPECT_EQ(r.popoverSize, ContentSize(320, 240));
             EXPECT_EQ(r.windowSize, ContentSize(5000, 300));
         }},
        {"the zoom is clamped", zoomed, BrowsingDefaults::standard(),
         [](const ResolvedBrowsing& r) { EXPECT_EQ(r.pageZoom, 3.0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.check(row.target.resolved(row.defaults));
    }

    // A default zoom assigned out of range is clamped when resolved too.
    BrowsingDefaults far = BrowsingDefaults::standard();
    far.pageZoom = 0.01;
    // The target has no zoom of its own, so the 0.01 comes from the defaults and is raised to 0.5.
    EXPECT_EQ(page().resolved(far).pageZoom, 0.5);
}

TEST(ShortcutChange, OneOptionEachOnAWebTarget) {
    ID<Session> work = ID<Session>::make();
    struct Row {
        const char* name;
        ShortcutChange change;
        // Makes the same change by hand on a fresh page. Comparing whole targets then proves both
        // that the option was set and that no other field moved.
        std::function<void(URLTarget&)> expected;
    };
    // Sizes and zoom follow different rules. A size of 10 by 10 is stored as given and meets its
    // limits only when the target is resolved, while a zoom of 0.1 is already stored as 0.5. The
    // last two rows carry options that a web target does not hold, so they must leave it as it
    // was.
    const Row rows[] = {
        {"open mode", ShortcutChange::openMode(OpenMode::window), [](URLTarget& t) { t.openMode = OpenMode::window; }},
        {"account", ShortcutChange::account(work, false), [&](URLTarget& t) { t.sessionID = work; }},
        {"browser", ShortcutChange::browser("org.mozilla.firefox"),
         [](URLTarget& t) { t.browserBundleID = "org.mozilla.firefox"; }},
        {"user agent", ShortcutChange::userAgent(BrowserAgent::firefox),
         [](URLTarget& t) { t.userAgent = BrowserAgent::firefox; }},
        {"appearance", ShortcutChange::pageAppearance(PageAppearance::dark),
         [](URLTarget& t) { t.pageAppearance = PageAppearance::dark; }},
        {"ads", ShortcutChange::blocksAds(false), [](URLTarget& t) { t.blocksAds = false; }},
        {"reload", ShortcutChange::reloadsOnOpen(true), [](URLTarget& t) { t.reloadsOnOpen = true; }},
        {"keep playing", ShortcutChange::keepsPlaying(true), [](URLTarget& t) { t.keepsPlaying = true; }},
        {"on top", ShortcutChange::staysOnTop(true), [](URLTarget& t) { t.staysOnTop = true; }},
        {"panel size unclamped", ShortcutChange::popoverSize(ContentSize(10, 10)),
         [](URLTarget& t) { t.popoverSize = ContentSize(10, 10); }},
        {"window size unclamped", ShortcutChange::windowSize(ContentSize(10, 10)),
         [](URLTarget& t) { t.windowSize = ContentSize(10, 10); }},
        {"new-window links", ShortcutChange::newWindowLinks(NewWindowLinks::newWindow),
         [](URLTarget& t) { t.newWindowLinks = NewWindowLinks::newWindow; }},
        {"zoom clamped", ShortcutChange::pageZoom(0.1), [](URLTarget& t) { t.pageZoom = 0.5; }},
        {"zoom not a number", ShortcutChange::pageZoom(std::nan("")), [](URLTarget& t) { t.pageZoom = 0.5; }},
        {"open with", ShortcutChange::openWith("org.gnome.TextEditor"), [](URLTarget&) {}},
        {"menu bar", ShortcutChange::showInMenuBar(false), [](URLTarget&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        URLTarget target = page();
        URLTarget expected = page();
        // Here apply changes the target in place, while applying, used in the tests below, returns
        // a changed copy.
        target.apply(row.change);
        row.expected(expected);
        EXPECT_EQ(target, expected);
    }
}

TEST(ShortcutChange, AbsentValuesGoBackToTheDefault) {
    URLTarget target = page();
    target.openMode = OpenMode::window;
    target.browserBundleID = "org.mozilla.firefox";
    target.userAgent = BrowserAgent::custom;
    target.customUserAgent = "Agent/1";
    target.pageAppearance = PageAppearance::light;
    // Set to true on purpose: clearing has to give absent, which follows the default, and not
    // false, which would be a choice of its own.
    target.blocksAds = true;
    target.popoverSize = ContentSize(400, 400);
    target.windowSize = ContentSize(900, 900);
    target.newWindowLinks = NewWindowLinks::thisPage;
    target.pageZoom = 2;
    // An absent payload removes the target's own value. It does not write the current default into
    // the target, so later changes to the defaults still reach it.
    URLTarget cleared = target.applying({ShortcutChange::openMode(std::nullopt), ShortcutChange::browser(std::nullopt),
                                         ShortcutChange::userAgent(std::nullopt),
                                         ShortcutChange::pageAppearance(std::nullopt),
                                         ShortcutChange::blocksAds(std::nullopt), ShortcutChange::popoverSize(std::nullopt),
                                         ShortcutChange::windowSize(std::nullopt),
                                         ShortcutChange::newWindowLinks(std::nullopt),
                                         ShortcutChange::pageZoom(std::nullopt)});
    URLTarget expected = page();
    // Clearing the agent leaves its custom text alone.
    expected.customUserAgent = "Agent/1";
    EXPECT_EQ(cleared, expected);
    // The source still has its zoom of 2, so the changes were made on a copy.
    EXPECT_EQ(target.pageZoom, 2);
}

TEST(ShortcutChange, PrivatePagesForgetTheirAccountAndAddress) {
    ID<Session> work = ID<Session>::make(), home = ID<Session>::make();
    URLTarget target = page();
    target.sessionID = work;
    target.lastVisitedURL = URL::parse("https://a.example/later");

    // The change names an account and asks for a private page at once. Private wins: the given
    // account is dropped along with the old one, and the last address is cleared.
    URLTarget made = target.applying({ShortcutChange::account(home, true)});
    EXPECT_TRUE(made.isPrivate);
    EXPECT_EQ(made.sessionID, std::nullopt);
    EXPECT_EQ(made.lastVisitedURL, std::nullopt);

    // Leaving private mode takes the given account, but the address stays absent. The earlier step
    // had already cleared it, and nothing brings it back.
    made.apply(ShortcutChange::account(home, false));
    EXPECT_FALSE(made.isPrivate);
    EXPECT_EQ(made.sessionID, home);
    EXPECT_EQ(made.lastVisitedURL, std::nullopt);

    // Choosing an account keeps the address of a page that was not private.
    URLTarget chosen = target.applying({ShortcutChange::account(std::nullopt, false)});
    EXPECT_EQ(chosen.sessionID, std::nullopt);
    EXPECT_EQ(chosen.lastVisitedURL, target.lastVisitedURL);
}

TEST(ShortcutChange, ApplyingInOrderLeavesTheInputAlone) {
    URLTarget target = page();
    // Changes run from left to right and the last one for an option wins: Chrome is set and then
    // cleared, so the agent ends absent. In the same way a zoom of 2 followed by 1.25 gives 1.25,
    // and an empty list gives an equal copy.
    URLTarget changed = target.applying({ShortcutChange::userAgent(BrowserAgent::chrome), ShortcutChange::userAgent(std::nullopt)});
    EXPECT_EQ(changed.userAgent, std::nullopt);
    EXPECT_EQ(target.applying({ShortcutChange::pageZoom(2), ShortcutChange::pageZoom(1.25)}).pageZoom, 1.25);
    EXPECT_EQ(target.applying({}), target);
    EXPECT_EQ(target, page());
}

TEST(ShortcutChange, EqualityOverCaseAndPayload) {
    EXPECT_EQ(ShortcutChange::staysOnTop(true), ShortcutChange::staysOnTop(true));
    EXPECT_NE(ShortcutChange::staysOnTop(true), ShortcutChange::keepsPlaying(true));
    EXPECT_NE(ShortcutChange::staysOnTop(true), ShortcutChange::staysOnTop(false));
    // Both carry the same text and differ just in kind, so equality has to compare the kind as
    // well as the payload.
    EXPECT_NE(ShortcutChange::browser("a"), ShortcutChange::openWith("a"));
    // Absent means going back to the default and false means a choice, so the two must stay
    // distinct.
    EXPECT_NE(ShortcutChange::blocksAds(std::nullopt), ShortcutChange::blocksAds(false));
    EXPECT_EQ(std::hash<ShortcutChange>{}(ShortcutChange::pageZoom(2)), std::hash<ShortcutChange>{}(ShortcutChange::pageZoom(2)));

    ShortcutChange account = ShortcutChange::account(std::nullopt, true);
    EXPECT_EQ(account.kind(), ShortcutChange::Kind::account);
    // Asking for a payload type gives a pointer, which is null when the change holds another type.
    // This has to be an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(account.value<ShortcutChange::Account>(), nullptr);
    EXPECT_TRUE(account.value<ShortcutChange::Account>()->isPrivate);
    EXPECT_EQ(account.value<bool>(), nullptr);
}

TEST(ShortcutChangeInTheTree, EachKindWhereItApplies) {
    const Bookmark notes({1}, "/home/a/notes.txt");
    // The file starts with an application of its own so that clearing it later has a visible
    // effect, while the folder starts without one so that setting it does.
    Shortcut file(ID<Shortcut>::make(), "Notes", Target::file(FileTarget(notes, "org.gnome.TextEditor")));
    Shortcut folder(ID<Shortcut>::make(), "Home", Target::folder(FileTarget(notes)));
    Shortcut web = webShortcut("W");
    // The group holds copies, so the changes below show up in the library's tree and not in these
    // locals. The locals serve for their ids, which is why each check looks the shortcut up again.
    Shortcut group = groupShortcut("G", {web, file});
    Library library(1, {group, folder});

    library.apply(ShortcutChange::showInMenuBar(false), group.id);
    EXPECT_FALSE(library.find(group.id)->isInMenuBar);
    // The web shortcut sits inside the group, so the change has to reach nested shortcuts and not
    // just the top level.
    library.apply(ShortcutChange::showInMenuBar(false), web.id);
    EXPECT_FALSE(library.find(web.id)->isInMenuBar);

    library.apply(ShortcutChange::openWith(std::nullopt), file.id);
    // The bookmark must survive when the application is cleared, so the whole target is compared
    // and not just the application.
    EXPECT_EQ(library.find(file.id)->target, Target::file(FileTarget(notes)));
    library.apply(ShortcutChange::openWith("org.gnome.Nautilus"), folder.id);
    EXPECT_EQ(library.find(folder.id)->target, Target::folder(FileTarget(notes, "org.gnome.Nautilus")));

    library.apply(ShortcutChange::staysOnTop(true), web.id);
    EXPECT_TRUE(webTarget(library, web.id).staysOnTop);

    // From here each change meets a shortcut it does not fit: an application on a web page, a zoom
    // on a file, a page option on a group, and last an id that is not in the tree. All four have
    // to pass silently and leave the library equal to this copy.
    Library before = library;
    library.apply(ShortcutChange::openWith("org.gnome.TextEditor"), web.id);
    library.apply(ShortcutChange::pageZoom(2), file.id);
    library.apply(ShortcutChange::staysOnTop(true), group.id);
    library.apply(ShortcutChange::showInMenuBar(true), ID<Shortcut>::make());
    EXPECT_EQ(library, before);
}
