// The starter bars of a first launch and when they are put in.
#include "Links/StarterBar.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace vellquin;

namespace {

// The same shortcuts with every id replaced by one fixed id, so that two
// builds compare equal in every other field.
std::vector<Shortcut> withoutIDs(std::vector<Shortcut> shortcuts) {
    const ID<Shortcut> fixed(*UUID::parse("00000000-0000-0000-0000-000000000001"));
    // The lambda calls itself for nested groups, which is why it is held in a std::function and
    // captures by reference: a lambda stored with auto could not name itself here.
    std::function<void(std::vector<Shortcut>&)> strip = [&](std::vector<Shortcut>& list) {
        for (Shortcut& s : list) {
            s.id = fixed;
            if (GroupTarget* group = s.target.groupTarget()) strip(group->members);
        }
    };
    // The list was passed by value, so the caller's shortcuts keep their ids.
    strip(shortcuts);
    return shortcuts;
}

// Walks groups as well as the top level. The multiset keeps repeated ids, which lets the caller
// find duplicates by comparing its size with that of a plain set.
void collectIDs(const std::vector<Shortcut>& shortcuts, std::multiset<std::string>& ids) {
    for (const Shortcut& s : shortcuts) {
        ids.insert(s.id.uuid.text());
        if (const GroupTarget* group = s.target.groupTarget()) collectIDs(group->members, ids);
    }
}

// One expected shortcut, with the rows of a group nested in members. The empty default lets rows
// that are no group leave members out.
struct Expected {
    const char* name;
    Target::Kind kind;
    std::optional<OpenMode> opensIn; // web pages only
    std::optional<std::string> symbol;
    std::vector<Expected> members{};
};

void expectShortcuts(const std::vector<Shortcut>& actual, const std::vector<Expected>& expected) {
    // A fatal check, because the loop indexes both lists by the expected size. It ends only this
    // call, so a caller carries on after a failure.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Shortcut& s = actual[i];
        const Expected& e = expected[i];
        // Traces stack up through the recursion, so a failure inside a group shows the group's
        // name as well as the member's.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(s.name, e.name);
        EXPECT_EQ(s.target.kind(), e.kind);
        // A row without a symbol expects no icon override at all, which is different from an
        // override that is empty.
        EXPECT_EQ(s.icon, e.symbol ? std::optional<IconOverride>(IconOverride::symbol(*e.symbol)) : std::nullopt);
        EXPECT_EQ(s.iconTint, std::nullopt);
        EXPECT_EQ(s.iconOpacity, std::nullopt);
        EXPECT_TRUE(s.isInMenuBar);
        if (const URLTarget* web = s.target.urlTarget()) {
            EXPECT_EQ(web->url.scheme(), "https");
            // Only the open mode is set, apart from the radio page's options.
            URLTarget plain{.url = web->url, .openMode = e.opensIn};
            // The radio page is the one web page with more than an open mode: it has its own
            // popover size and keeps playing.
            if (s.name == "Turkish Radio") {
                plain.popoverSize = ContentSize(390, 760);
                plain.keepsPlaying = true;
            }
            // Comparing the whole target catches any other option that was set by mistake. The
            // address was copied from the actual target, so only its scheme is checked here.
            EXPECT_EQ(*web, plain);
        }
        // The kind was compared above, so a group that is missing shows up there and its members
        // are not visited.
        if (const GroupTarget* group = s.target.groupTarget()) expectShortcuts(group->members, e.members);
    }
}

} // namespace

// Checks the Work bar in order: a group of links for new documents, a translation page and the
// mail app. The document links open in the system browser, while Translate opens in a popover.
TEST(StarterBar, WorkBar) {
    using K = Target::Kind;
    const OpenMode browser = OpenMode::system;
    const std::vector<Expected> expected{
        {"New",
         K::group,
         std::nullopt,
         "plus.square.on.square",
         {
             {"Google Doc", K::url, browser, "doc.text"},
             {"Google Sheet", K::url, browser, "tablecells"},
             {"Google Slides", K::url, browser, "rectangle.on.rectangle"},
             {"Google Form", K::url, browser, "list.bullet.rectangle"},
             {"Notion page", K::url, browser, "n.square"},
             {"Figma file", K::url, browser, "pencil.and.outline"},
             {"", K::divider, std::nullopt, std::nullopt},
             {"Meet", K::url, browser, "video"},
         }},
        {"Translate", K::url, OpenMode::popover, "character.bubble"},
        {"Mail", K::app, std::nullopt, std::nullopt},
    };
    std::vector<Shortcut> work = StarterBar::work();
    expectShortcuts(work, expected);
    // The table compares only the kind of an app target, so the app's identifier is checked here.
    EXPECT_EQ(*work[2].target.appTarget(), AppTarget("com.apple.mail"));
    // The divider has no title, so it shows as a plain line.
    EXPECT_EQ(work[0].target.groupTarget()->members[6].dividerTitle(), std::nullopt);
    EXPECT_EQ(StarterBar::workName, "Work");
}

// Checks the Personal bar, whose pages open in a popover except for Gmail, which goes to the
// system browser. The members of Social have no symbol and so must carry no icon override.
TEST(StarterBar, PersonalBar) {
    using K = Target::Kind;
    const OpenMode panel = OpenMode::popover;
    const std::vector<Expected> expected{
        {"Turkish Radio", K::url, panel, "radio"},
        {"ChatGPT", K::url, panel, "bubble.left.and.bubble.right"},
        {"Gmail", K::url, OpenMode::system, "envelope"},
        {"Social",
         K::group,
         std::nullopt,
         "person.2",
         {
             {"X", K::url, panel, std::nullopt},
             {"Instagram", K::url, panel, std::nullopt},
             {"LinkedIn", K::url, panel, std::nullopt},
             {"Reddit", K::url, panel, std::nullopt},
             {"Threads", K::url, panel, std::nullopt},
         }},
    };
    std::vector<Shortcut> personal = StarterBar::personal();
    expectShortcuts(personal, expected);
    // The shared comparison does not look at paths, so the radio page's is checked separately.
    EXPECT_EQ(personal[0].target.urlTarget()->url.path(), "/en/car");
    EXPECT_EQ(StarterBar::personalName, "Personal");
}

TEST(StarterBar, EveryBuildDrawsFreshIDs) {
    std::vector<Shortcut> first = StarterBar::work();
    std::vector<Shortcut> second = StarterBar::work();
    // The builds must differ, and the next line shows that they do so in their ids alone.
    EXPECT_NE(first, second);
    EXPECT_EQ(withoutIDs(first), withoutIDs(second));
    EXPECT_EQ(withoutIDs(StarterBar::personal()), withoutIDs(StarterBar::personal()));

    std::multiset<std::string> ids;
    collectIDs(first, ids);
    // Ids from both bars go into one collection because they have to be unique across bars and not
    // just within one.
    collectIDs(StarterBar::personal(), ids);
    // The set drops repeats, so equal sizes mean that no id occurs twice, group members included.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(StarterBar, SeedOnlyOnAFirstLaunchWithNothingInIt) {
    const Bar first(ID<Bar>::make(), "Bar", "library.json");
    const Bar second(ID<Bar>::make(), "Other", "library-2.json");
    Library withShortcut;
    // One shortcut is enough to make the library count as used.
    withShortcut.shortcuts.push_back(StarterBar::mail());

    struct Row {
        const char* name;
        bool isFirstLaunch;
        bool isPreviewing;
        Library shown;
        std::vector<Bar> bars;
        std::optional<ID<Bar>> activeBarID;
        bool seeds;
    };
    // Each row that refuses a seed differs from the first row in a single condition: the launch,
    // the preview, the contents of the library or the number of bars. A missing active bar, or no
    // bars at all, does not stop seeding.
    const Row rows[] = {
        {"first launch", true, false, Library(), {first}, first.id, true},
        {"first launch without an active bar", true, false, Library(), {first}, std::nullopt, true},
        {"no bars at all", true, false, Library(), {}, std::nullopt, true},
        {"library file existed (loaded or unreadable)", false, false, Library(), {first}, first.id, false},
        {"previewing", true, true, Library(), {first}, first.id, false},
        {"library has a shortcut", true, false, withShortcut, {first}, first.id, false},
        {"two bars", true, false, Library(), {first, second}, first.id, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto seed = StarterBar::seed(row.isFirstLaunch, row.isPreviewing, row.shown, row.bars, row.activeBarID);
        ASSERT_EQ(seed.has_value(), row.seeds);
        if (seed) {
            // The active bar's id is passed on unchanged, so it is absent when no bar is active.
            EXPECT_EQ(seed->barToRename, row.activeBarID);
            // Every build draws new ids, so the seed's bars can be compared with fresh ones only
            // after the ids are evened out.
            EXPECT_EQ(withoutIDs(seed->work), withoutIDs(StarterBar::work()));
            EXPECT_EQ(withoutIDs(seed->personal), withoutIDs(StarterBar::personal()));
        }
    }
}
