// The library snapshot: the bookmarks it gathers and the library showing.
#include "Proposal/LibrarySnapshot.hpp"

#include "kit/Proposal/ProposalFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// app() sets no bookmark, so this builds one. Its data differs from that of file(), which makes it
// recognisable in the gathered result.
Shortcut appWithBookmark(int n, std::string path) {
    return Shortcut(id(n), "App", Target::app(AppTarget("org.gnome.Calculator", Bookmark({9}, std::move(path)))));
}

} // namespace

TEST(LibrarySnapshot, GatheredBookmarks) {
    Library first(1, {file(1, "A", "/home/a/x"), group(2, "G", {file(3, "B", "/home/a/y"), file(4, "B2", "/home/a/z")}),
                      file(5, "C", "/home/a/y"), appWithBookmark(6, "/usr/bin/tool"), app(7, "Plain"), web(8, "Web"),
                      Shortcut::divider("")});
    // The same path as A in the first bar but with other data, so the result shows which bar's
    // bookmark was kept.
    Library second(1, {Shortcut(id(9), "Other", Target::folder(FileTarget(Bookmark({7}, "/home/a/x")))),
                       file(10, "Case", "/home/a/X"), file(11, "Slash", "/home/a/x/")});
    Library unlisted(1, {file(12, "U", "/home/a/unlisted")});
    // Bar 3 is listed without a library and is passed over. Bar 4 has a library but is not listed,
    // so its file must not appear.
    LibrarySnapshot s({bar(1, "One"), bar(2, "Two"), bar(3, "Unread")}, id<Bar>(1),
                      {{id<Bar>(1), first}, {id<Bar>(2), second}, {id<Bar>(4), unlisted}}, {});

    const auto& held = s.grantedBookmarks();
    std::vector<std::pair<std::string, Bytes>> expected = {
        {"/home/a/x", {1, 2, 3}},    // the first bar wins over the second
        {"/home/a/y", {1, 2, 3}},    // the group's member comes before its later sibling
        {"/home/a/z", {1, 2, 3}},
        {"/usr/bin/tool", {9}},      // an app's bookmark counts
        {"/home/a/X", {1, 2, 3}},    // letter case and a trailing slash make other keys
        {"/home/a/x/", {1, 2, 3}},
    };
    // The equal count rules out extra keys: the web page, the divider and the app without a
    // bookmark add nothing.
    EXPECT_EQ(held.size(), expected.size());
    for (const auto& [path, data] : expected) {
        SCOPED_TRACE(path);
        // Stops here if the key is missing, since at() would throw on the next line.
        ASSERT_TRUE(held.count(path));
        EXPECT_EQ(held.at(path).data, data);
    }
    EXPECT_FALSE(held.count("/home/a/unlisted"));

    // Gathered once.
    s.libraries.clear();
    // With the libraries gone a second gathering would find nothing, so the same count shows that
    // the first result was kept. Libraries changed after the first call therefore do not show up
    // in it.
    EXPECT_EQ(s.grantedBookmarks().size(), expected.size());
}

TEST(LibrarySnapshot, NoBarsGatherNothing) {
    // Gathering follows the list of bars, so a library that no listed bar owns is ignored even
    // when it is the only one.
    LibrarySnapshot s({}, std::nullopt, {{id<Bar>(1), Library(1, {file(1, "A", "/x")})}}, {});
    EXPECT_TRUE(s.grantedBookmarks().empty());
    EXPECT_EQ(s.activeLibrary(), nullptr);
}

// The active library is looked up by the active id among the libraries. Unlike gathering, this
// does not need the bar to be listed, as the third row shows.
TEST(LibrarySnapshot, ActiveLibrary) {
    Library lib(1, {web(1, "A")});
    struct Row {
        const char* name;
        std::vector<Bar> bars;
        std::optional<ID<Bar>> active;
        bool found;
    };
    const Row rows[] = {
        {"no active bar", {bar(1, "One")}, std::nullopt, false},
        {"active bar without a library", {bar(1, "One"), bar(2, "Two")}, id<Bar>(2), false},
        {"library of an unlisted bar", {}, id<Bar>(1), true},
        {"listed and read", {bar(1, "One")}, id<Bar>(1), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LibrarySnapshot s(row.bars, row.active, {{id<Bar>(1), lib}}, {});
        // Without an active id, or without a library for it, the answer is a null pointer, so
        // callers must check before use.
        EXPECT_EQ(s.activeLibrary() != nullptr, row.found);
        if (row.found) {
            EXPECT_EQ(*s.activeLibrary(), lib);
        }
    }
}

// Built from a single library, a snapshot makes up one bar around it and marks that bar as the
// active one.
TEST(LibrarySnapshot, OfOneLibrary) {
    std::vector<Session> accounts = {Session(id<Session>(1), "Work")};
    LibrarySnapshot a(Library::empty(), accounts);
    LibrarySnapshot b(Library::empty(), accounts);
    ASSERT_EQ(a.bars.size(), 1u);
    EXPECT_EQ(a.bars[0].name, "Shortcuts");
    EXPECT_EQ(a.bars[0].file, "library.json");
    EXPECT_EQ(a.activeBarID, a.bars[0].id);
    ASSERT_NE(a.activeLibrary(), nullptr);
    EXPECT_EQ(*a.activeLibrary(), Library::empty());
    EXPECT_TRUE(a.grantedBookmarks().empty());
    EXPECT_EQ(a.sessions, accounts);
    // The made-up bar gets a new id each time, so two snapshots of equal libraries do not share
    // it.
    EXPECT_NE(a.bars[0].id, b.bars[0].id);

    LibrarySnapshot withFile(Library(1, {file(1, "A", "/home/a/x")}), {});
    EXPECT_EQ(withFile.grantedBookmarks().size(), 1u);
}

// sameAs compares libraries by the shared object, not by their contents, while bars, accounts and
// the active id go by value. A false answer can therefore still mean equal contents.
TEST(LibrarySnapshot, SameAsAnotherPictureOfTheSameLibrary) {
    auto one = std::make_shared<const Library>(Library(1, {web(1, "Mail")}));
    auto two = std::make_shared<const Library>(Library(1, {web(2, "Docs")}));
    // A copy with the same contents in another object, for the row that must come out as
    // different.
    auto oneAgain = std::make_shared<const Library>(*one);
    const std::vector<Bar> bars = {bar(1, "One"), bar(2, "Two")};
    const std::vector<Session> sessions = {Session(id<Session>(1), "Work")};
    auto picture = [&](std::vector<Bar> b, std::optional<ID<Bar>> active, LibrarySnapshot::SharedLibraries l,
                       std::vector<Session> s) { return LibrarySnapshot::sharing(std::move(b), active, std::move(l), std::move(s)); };
    const LibrarySnapshot base = picture(bars, id<Bar>(1), {{id<Bar>(1), one}, {id<Bar>(2), two}}, sessions);
    struct Row {
        const char* what;
        LibrarySnapshot other;
        bool same;
    };
    std::vector<Bar> renamed = bars;
    renamed[1].name = "Zwei";
    const Row rows[] = {
        {"the same values", picture(bars, id<Bar>(1), {{id<Bar>(1), one}, {id<Bar>(2), two}}, sessions), true},
        {"an equal library, but another value", picture(bars, id<Bar>(1), {{id<Bar>(1), oneAgain}, {id<Bar>(2), two}}, sessions), false},
        {"another bar showing", picture(bars, id<Bar>(2), {{id<Bar>(1), one}, {id<Bar>(2), two}}, sessions), false},
        {"a bar renamed", picture(renamed, id<Bar>(1), {{id<Bar>(1), one}, {id<Bar>(2), two}}, sessions), false},
        {"a bar that no longer reads", picture(bars, id<Bar>(1), {{id<Bar>(1), one}}, sessions), false},
        {"an account more", picture(bars, id<Bar>(1), {{id<Bar>(1), one}, {id<Bar>(2), two}},
                                    {sessions[0], Session(id<Session>(2), "Home")}), false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(base.sameAs(row.other), row.same) << row.what;
        // Asked both ways round, because a library missing on one side is an extra one on the
        // other; the answer must not depend on which snapshot is asked.
        EXPECT_EQ(row.other.sameAs(base), row.same) << row.what;
    }
}
