// The difference rows of a changed shortcut.
#include "Proposal/ShortcutDifference.hpp"

#include "kit/Proposal/ProposalFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Rows = std::vector<FieldChange>;

// Gives back an edited copy: the shortcut comes in by value, so the `page` that many rows share
// stays as it was. The pointer from `urlTarget()` is dereferenced without a check, so only a
// shortcut with a web target may be passed. `edit` is a plain function pointer, which means the
// lambdas handed in can't capture anything.
Shortcut withPage(Shortcut s, void (*edit)(URLTarget&)) {
    edit(*s.target.urlTarget());
    return s;
}

} // namespace

// Each row compares two shortcuts and lists the exact changes expected, as label, old text and new
// text. The vectors are compared whole, so a missing row, an extra row or a different order fails
// the case.
TEST(ShortcutDifference, Rows) {
    // Accounts are looked up in this list to get the name shown. Number 2 comes out as "Home",
    // while number 7, which one row uses, is not here and has to come out as "Unknown account".
    std::vector<Session> accounts = {Session(id<Session>(1), "Work"), Session(id<Session>(2), "Home")};
    Shortcut page = web(1, "Mail", "https://mail.example/");
    // The variants from here to `hidden` are copies of `page` with one field changed, so a row
    // built from one of them and `page` can expect a single change.
    Shortcut withIcon = page;
    withIcon.icon = IconOverride::symbol("envelope");
    Shortcut tinted = page;
    tinted.iconTint = IconTint::colour("#FF8800");
    Shortcut mono = page;
    mono.iconTint = IconTint::monochrome();
    Shortcut faded = page;
    faded.iconOpacity = 0.5;
    Shortcut hidden = page;
    hidden.isInMenuBar = false;

    struct Row {
        const char* name;
        Shortcut from;
        Shortcut to;
        Rows rows;
    };
    // Lambdas called on the spot build the variants that are needed once. Two cases show a rule
    // that is easy to miss: a page made private reads "Work" to "Private" although its account
    // number stays 1, so privacy wins over the name; and a page turned into an app gives one
    // "Kind" row, with no rows for the address or the app.
    const Row rows[] = {
        {"equal shortcuts", page, page, {}},
        {"loses its icon", withIcon, page, {{"Icon", "Symbol envelope", "None"}}},
        {"emoji and picture icons", [&] { auto s = page; s.icon = IconOverride::emoji("📬"); return s; }(),
         [&] { auto s = page; s.icon = IconOverride::image(*URL::parse("https://a.example/i.png")); return s; }(),
         {{"Icon", "📬", "Picture at https://a.example/i.png"}}},
        {"gains a colour", page, tinted, {{"Colour", "None", "#FF8800"}}},
        {"tint turns monochrome", tinted, mono, {{"Colour", "#FF8800", "Without its colours"}}},
        {"opacity set", page, faded, {{"Opacity", "None", "50%"}}},
        {"name and menu bar", page, [&] { auto s = hidden; s.name = "Post"; return s; }(),
         {{"Name", "Mail", "Post"}, {"In the panel", "Yes", "No"}}},
        {"page turned into an app",
         page, [&] { auto s = app(1, "Mail!", "org.gnome.Evolution"); s.icon = withIcon.icon; return s; }(),
         {{"Name", "Mail", "Mail!"}, {"Icon", "None", "Symbol envelope"}, {"Kind", "url", "app"}}},
        {"account the proposal adds", page, withPage(page, [](URLTarget& t) { t.sessionID = id<Session>(2); }),
         {{"Account", "Default", "Home"}}},
        {"made private", withPage(page, [](URLTarget& t) { t.sessionID = id<Session>(1); }),
         withPage(page, [](URLTarget& t) { t.sessionID = id<Session>(1); t.isPrivate = true; }),
         {{"Account", "Work", "Private"}}},
        {"account nowhere", page, withPage(page, [](URLTarget& t) { t.sessionID = id<Session>(7); }),
         {{"Account", "Default", "Unknown account"}}},
        {"open mode set", page, withPage(page, [](URLTarget& t) { t.openMode = OpenMode::window; }),
         {{"Opens", "Follows the default", "In a window"}}},
        {"every web row in order", page, withPage(page, [](URLTarget& t) {
             // Twelve fields are set here and twelve rows are expected, in the order of the list
             // below. A new web row needs its place in that list.
             t.url = *URL::parse("https://mail.example/inbox");
             t.templateAddress = "https://mail.example/{box}";
             t.openMode = OpenMode::popover;
             t.browserBundleID = "org.mozilla.firefox";
             t.userAgent = BrowserAgent::ipadSafari;
             t.pageAppearance = PageAppearance::forcedDark;
             // An unset choice is not the same as a refused one: this goes from "None" to "No", so
             // the row appears even though neither side blocks ads. The plain switches below start
             // at "No" instead.
             t.blocksAds = false;
             t.staysOnTop = true;
             t.reloadsOnOpen = true;
             t.keepsPlaying = true;
             t.newWindowLinks = NewWindowLinks::thisPage;
             t.pageZoom = 1.25;
         }),
         {{"Address", "https://mail.example/", "https://mail.example/inbox"},
          {"Template", "None", "https://mail.example/{box}"},
          {"Opens", "Follows the default", "In a panel"},
          {"Browser", "The default browser", "org.mozilla.firefox"},
          {"Browser agent", "None", "ipadSafari"},
          {"Appearance", "None", "forcedDark"},
          {"Blocks ads", "None", "No"},
          {"Stays on top", "No", "Yes"},
          {"Reloads on open", "No", "Yes"},
          {"Keeps playing", "No", "Yes"},
          {"New windows", "None", "thisPage"},
          {"Zoom", "None", "125%"}}},
        {"sizes, agent text and last address are not shown", page, withPage(page, [](URLTarget& t) {
             // Four fields differ here and the expected list is still empty. An empty result
             // therefore doesn't prove that two shortcuts are equal.
             t.popoverSize = ContentSize{1, 2};
             t.windowSize = ContentSize{3, 4};
             t.customUserAgent = "Agent/2";
             t.lastVisitedURL = URL::parse("https://mail.example/b");
         }),
         {}},
        {"members change but keep their number", group(2, "G", {web(3, "A")}), group(2, "G", {web(4, "B")}), {}},
        {"a member more", group(2, "G", {web(3, "A")}), group(2, "G", {web(3, "A"), web(4, "B")}),
         {{"Members", "1", "2"}}},
        {"renewed bookmark with the same path", file(5, "F", "/home/a/x"),
         Shortcut(id(5), "F", Target::file(FileTarget(Bookmark({9, 9}, "/home/a/x")))), {}},
        {"file moved and given an app", file(5, "F", "/home/a/x"),
         Shortcut(id(5), "F", Target::file(FileTarget(bookmark("/home/a/y"), "org.gnome.TextEditor"))),
         {{"Path", "/home/a/x", "/home/a/y"}, {"Opens in", "The default app", "org.gnome.TextEditor"}}},
        {"app bookmark is not compared", app(6, "A"),
         Shortcut(id(6), "A", Target::app(AppTarget("org.gnome.Calculator", bookmark("/usr/bin/x")))), {}},
        {"other app", app(6, "A"), app(6, "A", "org.gnome.Maps"), {{"App", "org.gnome.Calculator", "org.gnome.Maps"}}},
        {"dividers", Shortcut(id(7), "", Target::divider()), Shortcut(id(7), "", Target::divider()), {}},
    };
    for (const Row& row : rows) {
        // Names the row in the failure message, since all the rows share one assertion.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShortcutDifference::changes(row.from, row.to, accounts), row.rows);
    }
}

TEST(ShortcutDifference, Percentages) {
    // The value is multiplied by 100 and rounded to a whole number. 0.125 gives exactly 12.5,
    // which must go up to "13%", so cutting off the fraction would fail here.
    const std::pair<double, const char*> rows[] = {
        {0.5, "50%"}, {1.25, "125%"}, {0.125, "13%"}, {0.05, "5%"}, {3.0, "300%"},
    };
    for (const auto& [value, text] : rows) EXPECT_EQ(ShortcutDifference::percent(value), text);
    // Never stops a review, whatever reaches it.
    EXPECT_FALSE(ShortcutDifference::percent(std::numeric_limits<double>::infinity()).empty());
    // This value is finite, yet a hundred times it is far beyond the range of any built-in integer
    // type. Only some text is asked for, not a particular one.
    EXPECT_FALSE(ShortcutDifference::percent(1e300).empty());
}
