// Proposed targets: the JSON form with its two texts, the shape of a
// library target, and the portable copy.
#include "Proposal/ProposedShortcut.hpp"

#include "kit/Library/CodingHelpers.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"

#include "Support/JSONWriter.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

// Follows proposed targets through their conversions: to JSON text and back, from a library
// target, and into the portable copy, which drops bookmarks and some of a web page's fields. Most
// comparisons lean on the target's own equality, which the last test pins down to case and
// payload; where a dropped key matters, the written text is compared instead. The portable form
// can be made in two ways, by building a tree or by writing straight from the library, and one
// test holds both to the same bytes.
TEST(ProposedTarget, WrittenFormsAndRoundTrips) {
    struct Row {
        const char* name;
        ProposedTarget target;
        const char* written;
    };
    // Optional parts that are not set leave no key behind, but an empty group still writes its
    // members list.
    const Row rows[] = {
        {"app", ProposedTarget::app("org.gnome.Nautilus"), R"({"bundleID":"org.gnome.Nautilus","kind":"app"})"},
        {"file by path", ProposedTarget::file("/home/a/n.txt"), R"({"kind":"file","path":"/home/a/n.txt"})"},
        {"folder with app and bookmark", ProposedTarget::folder("/home/a", "org.gnome.Nautilus", bookmark("/home/a")),
         R"({"bookmark":{"data":"AQID","displayPath":"/home/a"},"kind":"folder","openWith":"org.gnome.Nautilus","path":"/home/a"})"},
        {"web page", ProposedTarget::url(page("https://a.example/")), R"({"kind":"url","url":"https://a.example/"})"},
        {"empty group", ProposedTarget::group({}), R"({"kind":"group","members":[]})"},
        {"divider", ProposedTarget::divider(), R"({"kind":"divider"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(line(row.target), row.written);
        EXPECT_EQ(roundTrip(row.target), row.target);
    }
}

TEST(ProposedTarget, Reading) {
    struct Row {
        const char* name;
        const char* document;
        ProposedTarget expected;
    };
    // The bookmark's display path stands in only when path is missing; given both, as with /x and
    // /y, the path wins and the bookmark is kept beside it. A malformed bookmark is dropped
    // without failing the read, and keys that belong to another kind are ignored.
    const Row rows[] = {
        {"file path from the bookmark", R"({"kind": "file", "bookmark": {"data": "AQID", "displayPath": "/home/a/n.txt"}})",
         ProposedTarget::file("/home/a/n.txt", std::nullopt, bookmark("/home/a/n.txt"))},
        {"a bad bookmark is dropped", R"({"kind": "file", "bookmark": 5, "path": "/home/a/n.txt"})",
         ProposedTarget::file("/home/a/n.txt")},
        {"the path is kept beside another bookmark",
         R"({"kind": "folder", "path": "/x", "bookmark": {"data": "AQID", "displayPath": "/y"}})",
         ProposedTarget::folder("/x", std::nullopt, bookmark("/y"))},
        {"group without members", R"({"kind": "group"})", ProposedTarget::group({})},
        {"divider ignores a path", R"({"kind": "divider", "path": "/x"})", ProposedTarget::divider()},
        {"app ignores a bookmark", R"({"kind": "app", "bundleID": "a", "bookmark": {"data": "", "displayPath": "/"}})",
         ProposedTarget::app("a")},
        {"web page with kind beside its keys", R"({"kind": "url", "url": "https://a.example/", "staysOnTop": true})",
         ProposedTarget::url(URLTarget{.url = *URL::parse("https://a.example/"), .staysOnTop = true})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read<ProposedTarget>(row.document), row.expected);
    }
    // What was filled in or ignored on reading shows in the written form: the missing members come
    // back as an empty list, and the divider's stray path is gone.
    EXPECT_EQ(line(read<ProposedTarget>(R"({"kind": "group"})")), R"({"kind":"group","members":[]})");
    EXPECT_EQ(line(read<ProposedTarget>(R"({"kind": "divider", "path": "/x"})")), R"({"kind":"divider"})");
}

TEST(ProposedTarget, ReadFailures) {
    // Kinds are matched by exact case, and the message repeats the text as it was found.
    expectCorrupted<ProposedTarget>(R"({"kind": "File", "path": "/x"})", "kind", "unknown target kind: File");
    expectCorrupted<ProposedTarget>(R"({"kind": "folder"})", "path", "a folder needs a path");
    // The bookmark here is a bare text and is dropped, which leaves nothing to take a path from.
    // The error therefore stands at path and not at bookmark.
    expectCorrupted<ProposedTarget>(R"({"kind": "file", "bookmark": "AQID"})", "path", "a file needs a path");
    expectCorrupted<ProposedTarget>(R"({"kind": "url", "url": ""})", "url", "not a URL: ");
    using K = DecodingError::Kind;
    struct Row {
        const char* name;
        const char* document;
        K kind;
        const char* path;
    };
    // An app without its id is a missing key reported at the target itself, whereas a folder
    // without a path, above, is corrupted data at path. Unlike a bad bookmark, a path or openWith
    // of the wrong type is not dropped but fails the read.
    const Row rows[] = {
        {"no kind", R"({"path": "/x"})", K::keyNotFound, ""},
        {"kind a number", R"({"kind": 1})", K::typeMismatch, "kind"},
        {"app without id", R"({"kind": "app"})", K::keyNotFound, ""},
        {"path a number", R"({"kind": "file", "path": 1})", K::typeMismatch, "path"},
        {"openWith a number", R"({"kind": "file", "path": "/x", "openWith": 1})", K::typeMismatch, "openWith"},
        {"bad member", R"({"kind": "group", "members": [{"name": "A"}]})", K::keyNotFound, "members.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectReadFailure<ProposedTarget>(row.document, row.kind, row.path);
    }
}

TEST(ProposedTarget, FromLibraryTargets) {
    // An app keeps only its bundle id; the bookmark of the library target does not come along.
    EXPECT_EQ(line(ProposedTarget(Target::app(AppTarget("org.gnome.Calculator", bookmark("/usr/bin/calc"))))),
              R"({"bundleID":"org.gnome.Calculator","kind":"app"})");
    // A library folder target is built from a bookmark alone, so the proposed path is taken from
    // the bookmark's display path, and the bookmark is kept too.
    ProposedTarget folder(Target::folder(FileTarget(bookmark("/home/a/Music"), "org.gnome.Nautilus")));
    EXPECT_EQ(folder, ProposedTarget::folder("/home/a/Music", "org.gnome.Nautilus", bookmark("/home/a/Music")));
    EXPECT_EQ(folder.path(), "/home/a/Music");
    EXPECT_EQ(ProposedTarget(Target::divider()), ProposedTarget::divider());

    Shortcut member = web(2, "A");
    // Below the lowest opacity, to show that converting a group brings its members into range as
    // well: 0.01 becomes 0.05.
    member.iconOpacity = 0.01;
    ProposedTarget g(Target::group(GroupTarget({member})));
    ASSERT_EQ(g.members().size(), 1u);
    EXPECT_EQ(g.members()[0].id, id(2));
    EXPECT_EQ(g.members()[0].iconOpacity, 0.05);
    EXPECT_FALSE(g.members()[0].placement);
    EXPECT_EQ(g.kind(), Target::Kind::group);
    // Asking an app for members or a path gives an empty answer, not an error.
    EXPECT_TRUE(ProposedTarget::app("a").members().empty());
    EXPECT_FALSE(ProposedTarget::app("a").path());
}

TEST(ProposedTarget, PortableCopy) {
    URLTarget visited = page("https://a.example/");
    visited.sessionID = id<Session>(9);
    visited.pageZoom = 1.5;
    visited.staysOnTop = true;
    visited.userAgent = BrowserAgent::custom;
    visited.customUserAgent = "Agent/1";
    visited.popoverSize = ContentSize{400, 500};
    visited.windowSize = ContentSize{800, 600};
    visited.lastVisitedURL = URL::parse("https://a.example/b");
    // Starts from the full value and clears four fields, so the comparison also proves that the
    // session, the zoom, staysOnTop and the choice of agent survive. The agent stays custom even
    // though its text is gone.
    URLTarget expected = visited;
    expected.customUserAgent.reset();
    expected.popoverSize.reset();
    expected.windowSize.reset();
    expected.lastVisitedURL.reset();
    EXPECT_EQ(ProposedTarget::url(visited).portable(), ProposedTarget::url(expected));

    ProposedShortcut deepFile = proposedFile(3, "F", "/home/a/n.txt", bookmark("/home/a/n.txt"));
    deepFile.placement = Placement::top(1);
    // The file sits two groups down, so a copy that cleaned only the outer target or its direct
    // members would still contain the bookmark.
    ProposedTarget nested = ProposedTarget::group({proposedGroup(2, "Inner", {deepFile})});
    std::string written = line(nested.portable());
    // Searching the text works because no name or path used here contains the word.
    EXPECT_EQ(written.find("bookmark"), std::string::npos) << written;
    // Members keep their other fields, placement included.
    EXPECT_EQ(nested.portable().members()[0].target.members()[0].placement, Placement::top(1));
    EXPECT_EQ(ProposedTarget::app("a").portable(), ProposedTarget::app("a"));
    EXPECT_EQ(ProposedTarget::divider().portable(), ProposedTarget::divider());
}

// Long answers write library shortcuts straight into the portable shape;
// the bytes must be the tree writer's for every kind and field, at any depth.
TEST(ProposedTarget, PortableWrittenStraightFromTheLibraryMatchesTheTree) {
    // The quotes and slashes in the address need care in JSON text, so both writers have to escape
    // them alike.
    URLTarget everything = everyFieldSet("https://a.example/x/y?q=\"1\"", 1.25);
    URLTarget oddZoom = page("https://b.example/");
    // JSON has no number for infinity, so the two writers must agree on what to do with one.
    oddZoom.pageZoom = std::numeric_limits<double>::infinity();

    Shortcut dressed(id<Shortcut>(1), "Dressed / \"quoted\"", Target::url(everything),
                     IconOverride::symbol("star"), IconTint::colour("#FF8800"), 0.5, false);
    Shortcut emoji = web(2, "Emoji");
    emoji.icon = IconOverride::emoji("\xF0\x9F\x98\x80");
    emoji.iconTint = IconTint::monochrome();
    // NaN compares false with both ends of a range, so code that clamps by comparing can let it
    // through; both writers have to treat it the same way.
    emoji.iconOpacity = std::numeric_limits<double>::quiet_NaN(); // assigned unchecked
    Shortcut withApp = file(4, "Notes", "/home/a/n.txt");
    withApp.target.fileTarget()->openWith = "org.gnome.TextEditor";
    const Shortcut folder(id<Shortcut>(5), "Home", Target::folder(FileTarget(bookmark("/home/a"))));
    // The list takes a copy of withApp, so openWith has to be set before this line. The empty
    // group beside it covers an empty members list below the top level.
    const Shortcut inner = group(6, "Inner", {withApp, Shortcut(id<Shortcut>(7), "", Target::group(GroupTarget()))});
    // The byte FF cannot occur in valid UTF-8, so this name checks that both writers handle broken
    // text alike.
    const Shortcut outer = group(8, std::string("Bad \xFF name"),
                                 {inner, app(9, "Calculator"), Shortcut::divider("—"),
                                  Shortcut(id<Shortcut>(10), "Zoom", Target::url(oddZoom)), folder});
    // Holds pointers because an initializer list of shortcuts would copy each one, nested members
    // included.
    for (const Shortcut* shortcut : std::initializer_list<const Shortcut*>{&dressed, &emoji, &withApp, &folder, &inner, &outer}) {
        for (int depth : {0, 2, 3}) {
            SCOPED_TRACE(shortcut->name + " at depth " + std::to_string(depth));
            // Both writers append to text that is already there; the bracket would be missing from
            // the result if one of them replaced it.
            std::string direct = "[";
            ProposedShortcut::appendPortableJSON(direct, *shortcut, depth);
            std::string tree = "[";
            JSONWriter::appendPretty(tree, ProposedShortcut::portable(*shortcut).toJSON(), depth);
            // Compares bytes and not parsed values, so indentation at each depth, key order and
            // escapes have to match too.
            EXPECT_EQ(direct, tree);
        }
    }
}

TEST(ProposedTarget, EqualityAndHashByCaseAndPayload) {
    // The path is the same, so only the case tells the two apart.
    EXPECT_NE(ProposedTarget::file("/x"), ProposedTarget::folder("/x"));
    EXPECT_NE(ProposedTarget::file("/x"), ProposedTarget::file("/x", "a"));
    EXPECT_NE(ProposedTarget::file("/x"), ProposedTarget::file("/x", std::nullopt, bookmark("/x")));
    // Only equal values are checked for equal hashes; different values may share a hash, so
    // nothing is asked of them.
    EXPECT_EQ(std::hash<ProposedTarget>{}(ProposedTarget::file("/x", "a")),
              std::hash<ProposedTarget>{}(ProposedTarget::file("/x", "a")));
    // The members have the same id and differ in name alone, so equality has to go into the
    // members in full.
    EXPECT_NE(ProposedTarget::group({proposed(web(1, "A"))}), ProposedTarget::group({proposed(web(1, "B"))}));
}
