// Validation and repair of a library read back from its file.
#include "Library/Library.hpp"

#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Sessions = std::unordered_set<ID<Session>>;

// The library after repair, and the check that a second repair finds
// nothing and changes nothing.
Library repairedOnce(Library library, const Sessions& known, std::vector<Violation>& found) {
    // repair() changes the library in place and returns the faults it found. The library came in
    // by value, so the caller's own stays unrepaired for comparison.
    found = library.repair(known);
    // Repair has to reach a sound state in one pass. A fault that only the second pass finds would
    // show up as a non-empty result or as a difference between the two libraries.
    Library again = library;
    EXPECT_TRUE(again.repair(known).empty());
    EXPECT_EQ(again, library);
    return library;
}

} // namespace

// The account of W has to be among the known ones, otherwise it would count as dangling and be
// cleared. Comparing whole libraries shows that a repair without faults does not touch ids, order
// or version.
TEST(Repair, ASoundLibraryIsLeftExactlyAsItWas) {
    ID<Session> work = ID<Session>::make();
    for (const Library& library : {Library(), Library(1, {webShortcut("W", work), groupShortcut("G", {appShortcut("A")})})}) {
        Library repaired = library;
        EXPECT_TRUE(repaired.validate({work}).empty());
        EXPECT_TRUE(repaired.repair({work}).empty());
        EXPECT_EQ(repaired, library);
    }
}

// The first occurrence stays even if it is nested and a later one stands at the top level: with X
// in G before X, the outer one goes. In the fourth row G2 repeats G and C, which gives two faults,
// while M disappears with G2 and is not reported, as its id was not met before.
TEST(Repair, TheFirstOccurrenceInPreOrderWins) {
    Shortcut a = appShortcut("A"), c = appShortcut("C"), x = appShortcut("X");
    Shortcut g = groupShortcut("G", {c});
    Shortcut member = appShortcut("M");
    struct Row {
        const char* name;
        Library library;
        // Faults come in the order in which pre-order meets them, and the comparison depends on
        // it. validate() and repair() must give the same list.
        std::vector<Violation> faults;
        const char* repaired;
    };
    const Row rows[] = {
        {"a later top-level copy", Library(1, {a, appShortcut("B"), sameID(a, "A2", Target::divider())}),
         {Violation::duplicateShortcut(a.id)}, "A B"},
        {"a later copy of a member", Library(1, {g, sameID(c, "C2", Target::divider())}),
         {Violation::duplicateShortcut(c.id)}, "G[C]"},
        {"the nested one comes first", Library(1, {groupShortcut("G", {sameID(x, "X nested", Target::divider())}), x}),
         {Violation::duplicateShortcut(x.id)}, "G[X nested]"},
        // A repeated group goes with everything inside it; only the ids met
        // before are reported.
        {"a later group with an earlier group's id",
         Library(1, {g, sameID(g, "G2", Target::group(GroupTarget({sameID(c, "C2", Target::divider()), member})))}),
         {Violation::duplicateShortcut(g.id), Violation::duplicateShortcut(c.id)}, "G[C]"},
        {"a group holding its own id",
         Library(1, {sameID(g, "G", Target::group(GroupTarget({sameID(g, "G inner", Target::group(GroupTarget({x})))})))}),
         {Violation::duplicateShortcut(g.id)}, "G[]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Validation works on the constant row, so it reports the faults without changing the
        // library that is repaired next.
        EXPECT_EQ(row.library.validate({}), row.faults);
        std::vector<Violation> found;
        Library repaired = repairedOnce(row.library, {}, found);
        EXPECT_EQ(found, row.faults);
        EXPECT_EQ(shape(repaired.shortcuts), row.repaired);
        EXPECT_EQ(repaired.schemaVersion, row.library.schemaVersion);
    }
}

TEST(Repair, UnknownAccountsAreCleared) {
    ID<Session> known = ID<Session>::make(), gone = ID<Session>::make();
    Shortcut privatePage = webShortcut("P", gone, true);
    Shortcut kept = webShortcut("K", known);
    // Version 0 is older than the current one. Repair leaves it alone, as the last check of this
    // test shows; raising it is not part of repairing.
    Library library(0, {groupShortcut("G", {privatePage}), kept});

    EXPECT_EQ(library.validate({known}), (std::vector<Violation>{Violation::danglingSession(gone, privatePage.id)}));
    std::vector<Violation> found;
    Library repaired = repairedOnce(library, {known}, found);
    EXPECT_EQ(found, (std::vector<Violation>{Violation::danglingSession(gone, privatePage.id)}));

    // The expected page is the original with just its account taken away, so any other change to
    // the shortcut fails the comparison. The page stays private, and K with its known account is
    // untouched.
    Shortcut expected = privatePage;
    expected.target.urlTarget()->sessionID.reset();
    EXPECT_EQ(repaired.find(privatePage.id), expected);
    EXPECT_TRUE(webTarget(repaired, privatePage.id).isPrivate);
    EXPECT_EQ(repaired.find(kept.id), kept);
    EXPECT_EQ(repaired.schemaVersion, 0);
}

TEST(Repair, ARepeatedPageWithAnUnknownAccountGivesBothFaults) {
    ID<Session> gone = ID<Session>::make();
    Shortcut page = webShortcut("W", gone);
    Shortcut repeat = page;
    repeat.name = "W2";
    Library library(1, {page, repeat});

    // Each shortcut is checked in turn, and a repeat reports its repeated id before its own
    // account. The first W gives one fault and W2 gives two, although W2 is dropped as a whole.
    // The same session and page thus appear twice in the list.
    const std::vector<Violation> faults{Violation::danglingSession(gone, page.id), Violation::duplicateShortcut(page.id),
                                        Violation::danglingSession(gone, page.id)};
    EXPECT_EQ(library.validate({}), faults);
    std::vector<Violation> found;
    Library repaired = repairedOnce(library, {}, found);
    EXPECT_EQ(found, faults);
    EXPECT_EQ(names(repaired.shortcuts), (std::vector<std::string>{"W"}));
    // The surviving page still needs its own repair: dropping the repeat does not settle the
    // unknown account of the first one.
    EXPECT_EQ(repaired.shortcuts[0].target.urlTarget()->sessionID, std::nullopt);
}

TEST(Violation, DescriptionsAndEquality) {
    // The ids are fixed so that the texts below can be written out. They are parsed from lower
    // case and described in upper case.
    ID<Shortcut> shortcut(*UUID::parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8"));
    ID<Session> session(*UUID::parse("123e4567-e89b-12d3-a456-426614174000"));
    EXPECT_EQ(Violation::duplicateShortcut(shortcut).description(),
              "duplicate shortcut 6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    EXPECT_EQ(Violation::danglingSession(session, shortcut).description(),
              "session 123E4567-E89B-12D3-A456-426614174000 on shortcut 6BA7B810-9DAD-11D1-80B4-00C04FD430C8 does not exist");

    Violation dangling = Violation::danglingSession(session, shortcut);
    EXPECT_EQ(dangling.kind(), Violation::Kind::danglingSession);
    EXPECT_EQ(dangling.sessionID(), session);
    EXPECT_EQ(dangling.shortcutID(), shortcut);
    // A repeated shortcut involves no account, so sessionID() is empty for this kind while
    // shortcutID() serves both.
    EXPECT_EQ(Violation::duplicateShortcut(shortcut).sessionID(), std::nullopt);
    // The kind alone does not make two violations equal. The ids count as well, the session
    // included.
    EXPECT_NE(Violation::duplicateShortcut(shortcut), Violation::duplicateShortcut(ID<Shortcut>::make()));
    EXPECT_NE(dangling, Violation::danglingSession(ID<Session>::make(), shortcut));
    EXPECT_EQ(std::hash<Violation>{}(dangling), std::hash<Violation>{}(Violation::danglingSession(session, shortcut)));
}

// The number is written out on purpose where it is pinned: raising the constant also means
// changing the expected "reads up to 1" messages in the tests of newer schemas.
TEST(Repair, CurrentSchemaVersion) {
    EXPECT_EQ(Library::currentSchemaVersion, 1);
    EXPECT_EQ(Library().schemaVersion, Library::currentSchemaVersion);
}
