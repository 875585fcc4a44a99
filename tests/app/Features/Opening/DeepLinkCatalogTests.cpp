// The apps offered for links into apps: grouped by name, installed first,
// and apps that are not installed only with a link the person can type.
#include "Features/Opening/DeepLinkCatalog.hpp"

#include "Links/DeepLinkTemplates.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vellquin;

namespace {

DeepLinkTemplate link(std::string app, std::string bundleID, std::string title, bool typed) {
    DeepLinkTemplate made;
    made.appName = std::move(app);
    made.bundleID = std::move(bundleID);
    made.title = std::move(title);
    made.address = "x://" + made.title;
    made.typed = typed;
    return made;
}

AppLinks::Rule rule(std::string app, std::string bundleID, std::vector<std::string> others = {}) {
    AppLinks::Rule made;
    made.appName = std::move(app);
    made.bundleID = std::move(bundleID);
    made.otherBundleIDs = std::move(others);
    return made;
}

// The returned test owns its set, so it does not depend on the caller's copy. Only an exact
// identifier counts as installed.
AppLinks::InstalledTest only(std::set<std::string> ids) {
    return [ids = std::move(ids)](const std::string& id) { return ids.count(id) > 0; };
}

// "name:bundleID:installed:entries" per app, in order.
std::vector<std::string> describe(const std::vector<DeepLinkCatalog::App>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) {
        std::string entries;
        // The comma goes before each title but the first. An app without entries therefore ends in
        // a bare colon, as in "Mail:e.mail:in:".
        for (const auto& entry : app.entries) entries += (entries.empty() ? "" : ",") + entry.linkTemplate.title;
        out.push_back(app.name + ":" + app.bundleID + ":" + (app.isInstalled ? "in" : "out") + ":" + entries);
    }
    return out;
}

} // namespace

TEST(DeepLinkCatalog, GroupsOrdersAndLeavesOut) {
    // Notes comes twice, apart and with different identifiers, and must become one app under the
    // first, a.notes. Its typed link "New" keeps the whole group when it is not installed, the
    // untyped "Folder" included.
    const std::vector<DeepLinkTemplate> templates = {
        link("Notes", "a.notes", "New", true),          link("Chat", "b.chat", "Channel", false),
        link("Notes", "a.notes.other", "Folder", false), link("Maps", "c.maps", "Place", true),
        link("Clock", "d.clock", "Alarm", false),
    };
    // Chat is also in the templates and must not come out twice. Calendar is installed in no row
    // and has no template, so it never appears.
    const std::vector<AppLinks::Rule> rules = {
        rule("Chat", "b.chat"),
        rule("Mail", "e.mail", {"e.mail.beta"}),
        rule("Calendar", "f.cal"),
    };
    struct Row {
        const char* name;
        std::set<std::string> installed;
        std::vector<std::string> expected;
    };
    // With nothing installed, Chat and Clock go because their links are untyped, and Mail and
    // Calendar because they have none. In the fourth row Clock comes before Mail: apps from
    // templates precede those known only from rules.
    const Row rows[] = {
        {"nothing installed: only apps with a typed link, all entries kept",
         {},
         {"Notes:a.notes:out:New,Folder", "Maps:c.maps:out:Place"}},
        {"installed apps first, in catalogue order",
         {"c.maps", "b.chat"},
         {"Chat:b.chat:in:Channel", "Maps:c.maps:in:Place", "Notes:a.notes:out:New,Folder"}},
        {"a later template's identifier does not count for the app", {"a.notes.other"},
         {"Notes:a.notes:out:New,Folder", "Maps:c.maps:out:Place"}},
        {"a rule app without templates, installed under its main identifier", {"e.mail", "d.clock"},
         {"Clock:d.clock:in:Alarm", "Mail:e.mail:in:", "Notes:a.notes:out:New,Folder", "Maps:c.maps:out:Place"}},
        {"a rule app found only under another identifier counts as not installed and is left out",
         {"e.mail.beta"},
         {"Notes:a.notes:out:New,Folder", "Maps:c.maps:out:Place"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(describe(DeepLinkCatalog::apps(templates, rules, only(row.installed))), row.expected);
    }
}

TEST(DeepLinkCatalog, OfferedAndReadsLinksOfTheRealTables) {
    const auto everything = DeepLinkCatalog::apps([](const std::string&) { return true; });
    // Returns a copy, or an empty app when the name is missing, so the checks that follow fail
    // instead of reading past the end. An ASSERT cannot be used here, since it needs a function
    // that returns nothing.
    auto find = [&](const std::string& name) {
        auto it = std::find_if(everything.begin(), everything.end(), [&](const auto& app) { return app.name == name; });
        EXPECT_NE(it, everything.end()) << name;
        return it == everything.end() ? DeepLinkCatalog::App{} : *it;
    };
    // The other platform's settings panes open nowhere here: never offered,
    // though a stored link to one still reads as its pane.
    EXPECT_EQ(std::count_if(everything.begin(), everything.end(),
                            [](const auto& app) { return app.name == "System Settings"; }),
              0);
    // Looks at the addresses as well, which would catch a settings link filed under another app's
    // name.
    for (const auto& app : everything) {
        for (const auto& entry : app.entries) {
            EXPECT_FALSE(entry.linkTemplate.address.starts_with("x-apple.systempreferences:")) << entry.id();
        }
    }
    // This asks the template table directly and not the catalogue, so the pane must stay in the
    // table although it is never offered.
    const auto timeMachine = DeepLinkTemplate::matching("x-apple.systempreferences:com.apple.Time-Machine-Settings.extension");
    ASSERT_TRUE(timeMachine.has_value());
    EXPECT_EQ(timeMachine->title, "Time Machine");
    // An app not installed stays offered: installing it makes the link work.
    const auto nothing = DeepLinkCatalog::apps([](const std::string&) { return false; });
    EXPECT_TRUE(std::any_of(nothing.begin(), nothing.end(), [](const auto& app) { return app.name == "Zoom"; }));

    // A copy is changed, so `everything` still holds Slack as installed for the lookups below.
    // Clearing that one flag is enough to stop `readsLinks`.
    DeepLinkCatalog::App slack = find("Slack");
    EXPECT_TRUE(slack.readsLinks());
    slack.isInstalled = false;
    EXPECT_FALSE(slack.readsLinks());
    // Slack counts as installed here, and still its untyped links are not among those offered.
    for (const auto& entry : find("Slack").offered()) EXPECT_TRUE(entry.linkTemplate.typed);
    EXPECT_EQ(find("Slack").id(), "com.tinyspeck.slackmacgap");
}
