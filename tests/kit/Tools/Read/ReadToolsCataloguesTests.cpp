// The read tools over accounts, settings, apps, symbols and links into apps.
#include "Tools/Read/ReadTools.hpp"

#include "Links/DeepLinkTemplates.hpp"
#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Each note is held with its JSON quotes on, so it can be spliced behind "note": in an expected
// answer as it stands. A note without them would make the expected text invalid JSON.
const std::string sessionsNote =
    R"("A link with no sessionID uses the shared default session, which is not listed because it cannot be renamed or removed.")";
const std::string iconsNote =
    R"("An icon of kind symbol takes one of these names as its value. A symbol or letters can take a colour (#RRGGBB); an emoji or a picture cannot.")";
const std::string deepLinksNote =
    R"("Fill each {blank} in the address and propose it as a url target with openMode system. A link into an app that is not installed opens nothing.")";

// The order is neither by name nor by id, so a test that expects sorted answers can't pass on the
// order given here. "Files" and "files" are equal once case is ignored, and the accented name
// shows that sorting and searching treat accents differently.
std::vector<InstalledApp> someApps() {
    return {{"Text Editor", "org.gnome.TextEditor"},
            {"calculator", "org.gnome.Calculator"},
            {"Firefox", "firefox"},
            {"Files", "org.gnome.Nautilus"},
            {"\u00C9diteur", "org.example.Redacteur"},
            {"files", "org.example.OtherFiles"}};
}

// The categories are interleaved, and first appear as Shapes, Arrows, Weather, which is not
// alphabetical. arrowshape.left sits in Shapes although its name holds "arrows", so a search for
// that word has to look at names as well as categories.
std::vector<IconEntry> someIcons() {
    return {{"star", "Shapes"},           {"arrow.up", "Arrows"},  {"cloud.rain", "Weather"},
            {"arrowshape.left", "Shapes"}, {"arrow.down", "Arrows"}, {"sun.max", "Weather"}};
}

// Name and id are joined so that one comparison checks both, along with the order of the rows.
std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const InstalledApp& app : apps) out.push_back(app.name + " " + app.bundleID);
    return out;
}

// Categories are left out here; the comparison with a whole JSON answer checks them instead.
std::vector<std::string> names(const std::vector<IconEntry>& icons) {
    std::vector<std::string> out;
    for (const IconEntry& icon : icons) out.push_back(icon.name);
    return out;
}

} // namespace

TEST(ReadToolsCatalogues, ListSessionsCountsLinksOnEveryReadableBar) {
    ToolContext context = officeContext();
    // An account id that names no account is counted but not reported.
    Library home = *context.snapshot.library(id<Bar>(2));
    // The link goes on the second bar and carries account id 9, which none of the three listed
    // accounts has. The expected answer must therefore be the same as without it.
    home.shortcuts.push_back(withSession(web(23, "Stray"), 9));
    // The snapshot holds its libraries as pointers to const, so a bar can't be edited in place.
    // The test copies the library, changes the copy and puts a new pointer under the same bar id.
    context.snapshot.libraries[id<Bar>(2)] = std::make_shared<const Library>(std::move(home));
    // Personal counts 2 because Mail on Work and News on Home both use it. Spare counts 1 for Acme
    // client, which lies inside a group, so members are counted too. Spare has no colour and its
    // key is left out, whereas colour 0 on Unused is a real value and is written.
    EXPECT_EQ(ReadTools::call("list_sessions", std::nullopt, context),
              answer(R"({"sessions":[{"id":"@1","name":"Personal","colour":3,"shortcutCount":2},
                                     {"id":"@2","name":"Spare","shortcutCount":1},
                                     {"id":"@3","name":"Unused","colour":0,"shortcutCount":0}],"note":)" +
                     sessionsNote + "}"));
    // With no accounts the answer still has an empty list and the note, not a refusal.
    const ToolContext none = toolContext(LibrarySnapshot(Library::empty(), {}));
    EXPECT_EQ(ReadTools::call("list_sessions", std::nullopt, none), answer(R"({"sessions":[],"note":)" + sessionsNote + "}"));
}

TEST(ReadToolsCatalogues, GetSettingsReportsTheDefaults) {
    ToolContext context = officeContext();
    // barCount is 3 because the unreadable Archive counts as a bar. No browserBundleID key appears
    // while no browser is chosen.
    EXPECT_EQ(ReadTools::call("get_settings", std::nullopt, context),
              answer(R"({"appVersion":"1.4.2","barCount":3,"linksOpen":"popover","blocksAds":true,"pageZoom":1,
                         "pageAppearance":"system","popoverSize":{"width":390,"height":760},
                         "windowSize":{"width":1200,"height":800},"newWindowLinks":"browser",
                         "asksWhereToSaveDownloads":true})"));
    context.browsing.browserBundleID = "firefox";
    context.browsing.openMode = OpenMode::window;
    context.browsing.pageZoom = 1.25;
    // The typed answer is checked first and the written text after it, so a failure shows whether
    // the value or its encoding is wrong.
    const auto settings = ReadTools::settings(context);
    EXPECT_EQ(settings.browserBundleID, "firefox");
    EXPECT_EQ(settings.linksOpen, OpenMode::window);
    const std::string text = ReadTools::call("get_settings", std::nullopt, context);
    // This looks in the raw text, so the spaces on both sides of the colon are part of what must
    // match.
    EXPECT_NE(text.find("\"browserBundleID\" : \"firefox\""), std::string::npos);
    EXPECT_NE(text.find("\"pageZoom\" : 1.25"), std::string::npos);
}

// GCC 12 at -O2 takes the tables' optional queries for uninitialised in the
// clean-up it adds for a throwing row; every row sets both fields.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TEST(ReadToolsCatalogues, FindAppsSortsByNameAndFilters) {
    const ToolContext context = toolContext(officeSnapshot(), someApps());
    // The total counts what matched before the limit cut the list, so it can be larger than the
    // number of apps listed.
    struct Row {
        const char* name;
        ReadTools::FindAppsArguments arguments;
        std::vector<std::string> apps;
        std::int64_t total;
    };
    // Sorting ignores case and puts the accented name between "calculator" and "Files", yet
    // searching keeps accents apart: "edit" finds Text Editor but not the accented name, which
    // needs the accented letter in either case. Limits below 1 are raised to 1, so -5 lists one
    // app of 6. A query of blanks is trimmed to nothing and matches all six.
    const std::vector<Row> rows = {
        {"every app, case ignored, equal names in their found order",
         {},
         {"calculator org.gnome.Calculator", "\u00C9diteur org.example.Redacteur", "Files org.gnome.Nautilus",
          "files org.example.OtherFiles", "Firefox firefox", "Text Editor org.gnome.TextEditor"},
         6},
        {"by part of an id", {"org.gnome", std::nullopt},
         {"calculator org.gnome.Calculator", "Files org.gnome.Nautilus", "Text Editor org.gnome.TextEditor"}, 3},
        {"blanks are no query", {" \t", 2}, {"calculator org.gnome.Calculator", "\u00C9diteur org.example.Redacteur"}, 6},
        {"accents are kept", {"edit", std::nullopt}, {"Text Editor org.gnome.TextEditor"}, 1},
        {"an accented query", {"\u00C9DIT", std::nullopt}, {"\u00C9diteur org.example.Redacteur"}, 1},
        {"a limit of 0 lists one", {"files", 0}, {"Files org.gnome.Nautilus"}, 2},
        {"a negative limit lists one", {std::nullopt, -5}, {"calculator org.gnome.Calculator"}, 6},
        {"nothing found", {"zzz", std::nullopt}, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The arguments are passed as a struct, which skips the reading of JSON; the call after
        // the loop covers that way in.
        ReadTools::AppsAnswer found = ReadTools::findApps(row.arguments, context);
        EXPECT_EQ(names(found.apps), row.apps);
        EXPECT_EQ(found.total, row.total);
    }
    // Without a limit and with the list of apps complete, the answer has just the apps and the
    // total, and no note.
    EXPECT_EQ(ReadTools::call("find_apps", std::string(R"({"query":"fire"})"), context),
              answer(R"({"apps":[{"name":"Firefox","bundleID":"firefox"}],"total":1})"));
}

TEST(ReadToolsCatalogues, FindAppsListsFiftyUnlessTold) {
    std::vector<InstalledApp> many;
    // Numbering from 100 gives names of equal length, "App 100" to "App 159", so sorting them as
    // text keeps their number order.
    for (int i = 0; i < 60; ++i) many.push_back({"App " + std::to_string(100 + i), "org.example.App" + std::to_string(i)});
    const ToolContext context = toolContext(officeSnapshot(), many);
    ReadTools::AppsAnswer found = ReadTools::findApps({}, context);
    EXPECT_EQ(found.apps.size(), 50u);
    EXPECT_EQ(found.total, 60);
    // The default of 50 is not a ceiling: a caller who asks for 55 of the 60 gets 55.
    EXPECT_EQ(ReadTools::findApps({std::nullopt, 55}, context).apps.size(), 55u);
}

TEST(ReadToolsCatalogues, SearchIconsByNameOrWholeCategory) {
    const ToolContext context = toolContext(officeSnapshot(), {}, someIcons());
    struct Row {
        const char* name;
        // The icon search takes the same query and limit as the app search, so it shares that
        // argument type.
        ReadTools::FindAppsArguments arguments;
        std::vector<std::string> symbols;
        std::int64_t total;
    };
    // An icon matches when its name holds the query or its category equals it, case ignored.
    // "ARROWS" finds arrow.up and arrow.down by category and arrowshape.left by name, and the
    // three stay in catalogue order instead of being grouped by how they matched. "Weath" is only
    // part of a category and in no name, so it finds nothing.
    const std::vector<Row> rows = {
        {"a category in other case, with names holding the text, in catalogue order",
         {"ARROWS", std::nullopt},
         {"arrow.up", "arrowshape.left", "arrow.down"},
         3},
        {"part of a category matches names only", {"Weath", std::nullopt}, {}, 0},
        {"part of a name", {" rain ", std::nullopt}, {"cloud.rain"}, 1},
        {"a limit", {"arrow", 2}, {"arrow.up", "arrowshape.left"}, 3},
        {"a limit below 1 lists one", {"arrow", -1}, {"arrow.up"}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReadTools::IconsAnswer found = ReadTools::searchIcons(row.arguments, context);
        EXPECT_EQ(names(found.symbols), row.symbols);
        EXPECT_EQ(found.total, row.total);
        // The categories belong to the answer without a query. They must be absent here, not an
        // empty list.
        EXPECT_FALSE(found.categories.has_value());
    }
    EXPECT_EQ(ReadTools::call("search_icons", std::string(R"({"query":"sun"})"), context),
              answer(R"({"query":"sun","symbols":[{"name":"sun.max","category":"Weather"}],"total":1,"note":)" +
                     iconsNote + "}"));
}

#pragma GCC diagnostic pop

TEST(ReadToolsCatalogues, SearchIconsWithoutAQueryGivesTheCategories) {
    const ToolContext context = toolContext(officeSnapshot(), {}, someIcons());
    // The total is the number of icons, 2 + 2 + 2 = 6, not the number of categories. The
    // categories keep the order in which the catalogue first names them.
    const std::string overview =
        answer(R"({"query":"","symbols":[],"total":6,"categories":[{"category":"Shapes","count":2},
                   {"category":"Arrows","count":2},{"category":"Weather","count":2}],"note":)" + iconsNote + "}");
    EXPECT_EQ(ReadTools::call("search_icons", std::nullopt, context), overview);
    // A query of blanks counts as none, and the limit has no effect on the categories: a limit of
    // 1 still gives all three.
    EXPECT_EQ(ReadTools::call("search_icons", std::string(R"({"query":" \t","limit":1})"), context), overview);
    // This context has no icons. The categories are then written as an empty list, so a caller can
    // tell this answer from one to a query, which lacks the key.
    EXPECT_EQ(ReadTools::call("search_icons", std::nullopt, officeContext()),
              answer(R"({"query":"","symbols":[],"total":0,"categories":[],"note":)" + iconsNote + "}"));
    std::vector<IconEntry> many;
    for (int i = 0; i < 45; ++i) many.push_back({"star." + std::to_string(i), "Shapes"});
    // All 45 names match, and the cut at 40 shows that the icon search has its own default, lower
    // than the 50 of the app search.
    EXPECT_EQ(ReadTools::searchIcons({"star", std::nullopt}, toolContext(officeSnapshot(), {}, many)).symbols.size(), 40u);
}

TEST(ReadToolsCatalogues, ListDeepLinksGroupsTheCatalogueByApp) {
    // The installed id is longer than the one the catalogue gives, md.obsidian. The answer reports
    // the catalogue's id and still says installed, so the check can't be a plain comparison of the
    // two.
    const ToolContext context = toolContext(officeSnapshot(), {{"Obsidian", "md.obsidian.Obsidian"}});
    // The filter is trimmed and matches part of the app's name. The blanks are listed in the order
    // they stand in the address, as vault and then note.
    EXPECT_EQ(ReadTools::call("list_deep_links", std::string(R"({"app":" obsid"})"), context),
              answer(R"({"apps":[{"app":"Obsidian","bundleID":"md.obsidian","installed":true,"links":[
                  {"title":"Open a vault","address":"obsidian://open?vault={vault}","blanks":["vault"],
                   "blanksMean":"the vault's name","suggestedName":"Obsidian"},
                  {"title":"Open a note","address":"obsidian://open?vault={vault}&file={note}","blanks":["vault","note"],
                   "blanksMean":"the vault's name, and the note's","suggestedName":"Note"}]}],"note":)" +
                     deepLinksNote + "}"));
    // A filter that matches nothing is a normal answer with an empty list, not a refusal.
    EXPECT_EQ(ReadTools::call("list_deep_links", std::string(R"({"app":"no such app"})"), context),
              answer(R"({"apps":[],"note":)" + deepLinksNote + "}"));
}

// While the app is still reading the installed apps, the two tools that
// read them say so beside what is known.
TEST(ReadToolsCatalogues, TheAppsToolsSayWhenTheListIsStillBeingRead) {
    ToolContext context = toolContext(officeSnapshot(), {{"Firefox", "firefox"}});
    context.appsBeingRead = true;
    const std::string reading = "Vellquin is still reading the apps installed on this computer, so some may be "
                                "missing here. Ask again in a moment for the whole list.";
    // find_apps has no note of its own, so here the note is the sentence about reading and nothing
    // else.
    EXPECT_EQ(ReadTools::call("find_apps", std::string(R"({"query":"fire"})"), context),
              answer(R"({"apps":[{"name":"Firefox","bundleID":"firefox"}],"total":1,"note":")" + reading + "\"}"));
    // This tool already has a note. Dropping its closing quote lets the second sentence join the
    // same JSON string after a space.
    EXPECT_EQ(ReadTools::call("list_deep_links", std::string(R"({"app":"no such app"})"), context),
              answer(R"({"apps":[],"note":)" + deepLinksNote.substr(0, deepLinksNote.size() - 1) + " " + reading +
                     "\"}"));
    // Of the three tools asked about, the two whose answers depend on the installed apps say yes
    // and list_bars says no.
    EXPECT_TRUE(ReadTools::readsInstalledApps("find_apps"));
    EXPECT_TRUE(ReadTools::readsInstalledApps("list_deep_links"));
    EXPECT_FALSE(ReadTools::readsInstalledApps("list_bars"));
}

TEST(ReadToolsCatalogues, ListDeepLinksSaysWhatIsInstalledHere) {
    struct Row {
        const char* name;
        const char* filter;
        std::vector<InstalledApp> installed;
        bool expected;
    };
    // The filter is matched against the catalogue, not the installed apps: "slack" finds its entry
    // even when only Files is installed. The last row has a settings app installed, but not the
    // one those links open, so the answer must be false.
    const std::vector<Row> rows = {
        {"by part of the catalogue id, installed as a Flatpak", "tinyspeck", {{"Slack", "com.slack.Slack"}}, true},
        {"not installed", "slack", {{"Files", "org.gnome.Nautilus"}}, false},
        {"an app installed under the id the catalogue names", "Things", {{"Things", "com.culturedcode.ThingsMac"}}, true},
        {"the other platform's settings panes", "systempreferences", {{"Settings", "org.gnome.Settings"}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolContext context = toolContext(officeSnapshot(), row.installed);
        ReadTools::DeepLinksAnswer found = ReadTools::listDeepLinks({row.filter}, context);
        // ASSERT leaves the test at once, which keeps the next line from indexing an empty list.
        ASSERT_EQ(found.apps.size(), 1u);
        EXPECT_EQ(found.apps[0].installed, row.expected);
    }
}

TEST(ReadToolsCatalogues, ListDeepLinksKeepsEveryLinkOnce) {
    ReadTools::DeepLinksAnswer all = ReadTools::listDeepLinks({}, officeContext());
    std::set<std::string> apps;
    std::size_t links = 0;
    for (const auto& app : all.apps) {
        // insert reports false for an id already in the set, so an app split over two groups fails
        // here and is named in the message.
        EXPECT_TRUE(apps.insert(app.bundleID).second) << app.bundleID;
        links += app.links.size();
    }
    // Together with the check on ids, equal totals show that grouping by app neither drops a link
    // nor adds one.
    EXPECT_EQ(links, DeepLinkTemplates::all().size());
    const auto settings = ReadTools::listDeepLinks({"System"}, officeContext());
    ASSERT_EQ(settings.apps.size(), 1u);
    const ReadTools::DeepLinkView& general = settings.apps[0].links.front();
    EXPECT_EQ(general.icon, IconOverride::symbol("gearshape"));
    // A link with nothing to fill in has an empty list of blanks and no explanation of them.
    EXPECT_FALSE(general.blanksMean.has_value());
    EXPECT_TRUE(general.blanks.empty());
}
