// The change document: its JSON form, defaults, the newer-format refusal,
// the caps on documents from outside, and the flattened shortcuts.
#include "Proposal/Proposal.hpp"

#include "kit/Library/CodingHelpers.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Reads change documents with Proposal::decode() and writes them back, comparing the exact text on
// success and the error's kind, path or sentence on failure. decodeFailure() hands a DecodingError
// back as a value, or nothing when the document reads, so the tables can check it row by row; an
// exception of another type passes through and fails the test. Two policies run through the cases:
// a bad icon field is dropped by itself, while other bad values fail the whole document. The last
// tests cover limits on size, nesting and text length.
std::optional<DecodingError> decodeFailure(std::string_view bytes) {
    try {
        Proposal::decode(bytes);
    } catch (const DecodingError& e) {
        return e;
    }
    return std::nullopt;
}

// Uses the one-line writer and not encoded(), whose output escapes forward slashes, so the
// expected texts can show addresses plainly.
std::string oneLine(const Proposal& p) {
    return JSONWriter::line(p.toJSON());
}

} // namespace

TEST(Proposal, Constants) {
    // The version tests below depend on this number. Raising it would change the formatVersion
    // written by default and make format 2 readable, so their rows would have to move with it.
    EXPECT_EQ(Proposal::currentFormatVersion, 1);
    EXPECT_EQ(Proposal::fileExtension, "vellquin");
    EXPECT_EQ(Proposal::fileType, "com.tessaloven.vellquin.document");
}

TEST(Proposal, EmptyDocumentReadsWithDefaultsAndWritesOnlyTheRequiredLists) {
    Proposal p = Proposal::decode("{}");
    EXPECT_EQ(p, Proposal());
    EXPECT_EQ(p.formatVersion, 1);
    EXPECT_FALSE(p.source);
    EXPECT_FALSE(p.title);
    // These three keys are written even when there is nothing in them; the optional lists and
    // texts are left out.
    EXPECT_EQ(oneLine(p), R"({"bars":[],"formatVersion":1,"sessions":[]})");
}

TEST(Proposal, FormatVersions) {
    // A newer document is refused before anything else is read.
    for (const char* doc : {R"({"formatVersion": 2, "bars": 5})", R"({"formatVersion": 2})"}) {
        SCOPED_TRACE(doc);
        auto error = decodeFailure(doc);
        // Stops the test here when the document reads after all, since the lines below look inside
        // the error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(codingPathText(error->codingPath()), "formatVersion");
        EXPECT_EQ(error->detail(), "written by a newer Vellquin (format 2, this build reads up to 1)");
    }
    // Older or odd versions stay as read.
    for (int version : {0, -3}) {
        Proposal p = Proposal::decode(R"({"formatVersion": )" + std::to_string(version) + "}");
        EXPECT_EQ(p.formatVersion, version);
        // Writing keeps the 0 or -3 that was read; saving such a document does not raise it to the
        // current version.
        EXPECT_EQ(oneLine(p), R"({"bars":[],"formatVersion":)" + std::to_string(version) + R"(,"sessions":[]})");
    }
}

TEST(Proposal, EmptyOrNullListsAreNeverWritten) {
    // Mixes empty lists with nulls on purpose: both end as the default value, so the result equals
    // a fresh Proposal and the difference is lost on writing.
    Proposal p = Proposal::decode(
        R"({"removeBars": [], "renameBars": null, "removeSessions": [], "moves": null, "source": null})");
    EXPECT_EQ(p, Proposal());
    EXPECT_EQ(oneLine(p), R"({"bars":[],"formatVersion":1,"sessions":[]})");
}

TEST(Proposal, FullDocumentWrittenFormAndRoundTrip) {
    // Sets each top-level field to something other than its default, so one that the writer or the
    // reader forgets shows up in the text or in the round trip.
    Proposal p;
    p.source = "Assistant";
    p.title = "Tidy up";
    p.sessions = {Session(id<Session>(1), "Work", 3)};
    // isInMenuBar is false because a missing key reads as true; with true, a lost key would go
    // unnoticed in the round trip.
    ProposedShortcut entry(id(2), "Docs", ProposedTarget::url(page("https://docs.example/a")), IconOverride::emoji("D"),
                           IconTint::monochrome(), 0.5, false, Placement::inGroup(id(3), 4));
    // The first bar has removals and the second has none. In the text below the second keeps an
    // empty shortcuts list but has no removals key.
    p.bars = {ProposedBar(BarDestination::existing(id<Bar>(4)), {entry}, {id(5)}),
              ProposedBar(BarDestination::newBar("Later"), {}, {})};
    p.removeBars = {id<Bar>(6)};
    p.renameBars = {BarRename(id<Bar>(7), "Home")};
    p.removeSessions = {id<Session>(8)};
    // The second move has no source bar, so it is written without a from key. Its empty bar name
    // is still written, because a new destination cannot be read back without a name.
    p.moves = {ShortcutMove(id(9), id<Bar>(4), BarDestination::active()),
               ShortcutMove(id(10), std::nullopt, BarDestination::newBar(""))};

    // Keys stand in alphabetical order at each level, while lists keep the order they were given.
    // The helper's ids carry their number in decimal at the end: id(10) ends in 10, not 0a.
    EXPECT_EQ(oneLine(p),
              R"({"bars":[{"destination":{"id":"00000000-0000-4000-8000-000000000004","kind":"existing"},)"
              R"("removals":["00000000-0000-4000-8000-000000000005"],)"
              R"("shortcuts":[{"icon":{"kind":"emoji","value":"D"},"iconOpacity":0.5,"iconTint":{"kind":"monochrome"},)"
              R"("id":"00000000-0000-4000-8000-000000000002","isInMenuBar":false,"name":"Docs",)"
              R"("placement":{"group":"00000000-0000-4000-8000-000000000003","kind":"group","position":4},)"
              R"("target":{"kind":"url","url":"https://docs.example/a"}}]},)"
              R"({"destination":{"kind":"new","name":"Later"},"shortcuts":[]}],)"
              R"("formatVersion":1,)"
              R"("moves":[{"from":"00000000-0000-4000-8000-000000000004","id":"00000000-0000-4000-8000-000000000009","to":{"kind":"active"}},)"
              R"({"id":"00000000-0000-4000-8000-000000000010","to":{"kind":"new","name":""}}],)"
              R"("removeBars":["00000000-0000-4000-8000-000000000006"],)"
              R"("removeSessions":["00000000-0000-4000-8000-000000000008"],)"
              R"("renameBars":[{"id":"00000000-0000-4000-8000-000000000007","name":"Home"}],)"
              R"("sessions":[{"colour":3,"id":"00000000-0000-4000-8000-000000000001","name":"Work"}],)"
              R"("source":"Assistant","title":"Tidy up"})");

    std::string bytes = p.encoded();
    // The document writer escapes forward slashes.
    EXPECT_NE(bytes.find(R"(https:\/\/docs.example\/a)"), std::string::npos);
    // Reading has to undo the escaped slashes, or the address in the first shortcut would no
    // longer match.
    Proposal back = Proposal::decode(bytes);
    EXPECT_EQ(back, p);
    // Values that compare equal must hash equal, or lookups in unordered containers would miss
    // them.
    EXPECT_EQ(std::hash<Proposal>{}(back), std::hash<Proposal>{}(p));
}

TEST(Proposal, ProposedShortcutDefaults) {
    // The target is the one key a shortcut cannot leave out: this entry reads with nothing else,
    // and the "no target" row further down fails.
    const char* doc = R"({"bars": [{"shortcuts": [{"target": {"kind": "divider"}}]}]})";
    Proposal first = Proposal::decode(doc);
    // The same bytes are read a second time because a generated id can only be told from a fixed
    // one by comparing two reads.
    Proposal second = Proposal::decode(doc);
    ASSERT_EQ(first.bars.size(), 1u);
    // Without a destination the bar is the one showing.
    EXPECT_EQ(first.bars[0].destination, BarDestination::active());
    // The ASSERT above covers bars[0]; at(0) throws if the shortcuts list is empty, where an index
    // would be undefined behaviour.
    const ProposedShortcut& entry = first.bars[0].shortcuts.at(0);
    EXPECT_EQ(entry.name, "");
    EXPECT_TRUE(entry.isInMenuBar);
    EXPECT_TRUE(entry.isDivider());
    EXPECT_FALSE(entry.placement);
    // A fresh id on every read.
    EXPECT_NE(entry.id, second.bars[0].shortcuts.at(0).id);
}

TEST(Proposal, IconFieldsAreLenient) {
    struct Row {
        const char* name;
        const char* fields;
        std::optional<double> opacity;
        bool hasIcon;
    };
    // A number outside the range is pulled to its nearest end, 7 to 1.0 and 0 to 0.05, while a
    // value of the wrong type or an unknown kind reads as absent. The last row shows that a bad
    // tint does not take the good icon beside it along.
    const Row rows[] = {
        {"opacity above one", R"("iconOpacity": 7)", 1.0, false},
        {"opacity zero", R"("iconOpacity": 0)", 0.05, false},
        {"opacity a string", R"("iconOpacity": "half")", std::nullopt, false},
        {"icon of no kind", R"("icon": {"kind": "planet", "value": "x"})", std::nullopt, false},
        {"tint a number and a good icon", R"("iconTint": 5, "icon": {"kind": "symbol", "value": "star"})",
         std::nullopt, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's fields go in last, right before the closing brackets, so a row must not end in
        // a comma.
        std::string doc = std::string(R"({"bars": [{"shortcuts": [{"name": "A", "target": {"kind": "app", "bundleID": "a"}, )") +
                          row.fields + "}]}]}";
        Proposal p = Proposal::decode(doc);
        const ProposedShortcut& entry = p.bars.at(0).shortcuts.at(0);
        EXPECT_EQ(entry.iconOpacity, row.opacity);
        EXPECT_EQ(entry.icon.has_value(), row.hasIcon);
        EXPECT_FALSE(entry.iconTint);
        // The rest of the entry still reads, which is what sets these fields apart from the strict
        // ones in the next test.
        EXPECT_EQ(entry.name, "A");
    }
}

TEST(Proposal, StrictValuesFailTheWholeDocument) {
    using K = DecodingError::Kind;
    struct Row {
        const char* name;
        const char* document;
        K kind;
        const char* path;
    };
    // The kind tells what went wrong: typeMismatch for the wrong JSON type, dataCorrupted for the
    // right type with an unusable value, such as "x" for an id, and keyNotFound for an absent key.
    // A missing key is reported at the object that lacks it, so a shortcut without a target gives
    // bars.0.shortcuts.0 with no target at the end. Faults of the document itself have an empty
    // path.
    const Row rows[] = {
        {"isInMenuBar a string", R"({"bars": [{"shortcuts": [{"target": {"kind": "divider"}, "isInMenuBar": "yes"}]}]})",
         K::typeMismatch, "bars.0.shortcuts.0.isInMenuBar"},
        {"id not a UUID", R"({"bars": [{"shortcuts": [{"id": "x", "target": {"kind": "divider"}}]}]})",
         K::dataCorrupted, "bars.0.shortcuts.0.id"},
        {"name a number", R"({"bars": [{"shortcuts": [{"name": 1, "target": {"kind": "divider"}}]}]})",
         K::typeMismatch, "bars.0.shortcuts.0.name"},
        {"no target", R"({"bars": [{"shortcuts": [{"name": "A"}]}]})", K::keyNotFound, "bars.0.shortcuts.0"},
        {"group placement without group",
         R"({"bars": [{"shortcuts": [{"target": {"kind": "divider"}, "placement": {"kind": "group"}}]}]})",
         K::keyNotFound, "bars.0.shortcuts.0.placement"},
        {"placement of no kind", R"({"bars": [{"shortcuts": [{"target": {"kind": "divider"}, "placement": {"kind": "side"}}]}]})",
         K::dataCorrupted, "bars.0.shortcuts.0.placement.kind"},
        {"placement position a text",
         R"({"bars": [{"shortcuts": [{"target": {"kind": "divider"}, "placement": {"kind": "top", "position": "1"}}]}]})",
         K::typeMismatch, "bars.0.shortcuts.0.placement.position"},
        {"destination of no kind", R"({"bars": [{"destination": {"kind": "old"}}]})", K::dataCorrupted,
         "bars.0.destination.kind"},
        {"existing without id", R"({"bars": [{"destination": {"kind": "existing"}}]})", K::keyNotFound,
         "bars.0.destination"},
        {"new without name", R"({"bars": [{"destination": {"kind": "new"}}]})", K::keyNotFound, "bars.0.destination"},
        {"bad removal", R"({"bars": [{"removals": ["x"]}]})", K::dataCorrupted, "bars.0.removals.0"},
        {"bars an object", R"({"bars": {}})", K::typeMismatch, "bars"},
        {"rename without name", R"({"renameBars": [{"id": "00000000-0000-4000-8000-000000000001"}]})", K::keyNotFound,
         "renameBars.0"},
        {"move without to", R"({"moves": [{"id": "00000000-0000-4000-8000-000000000001"}]})", K::keyNotFound, "moves.0"},
        {"session without name", R"({"sessions": [{"id": "00000000-0000-4000-8000-000000000001"}]})", K::keyNotFound,
         "sessions.0"},
        {"not an object", R"([])", K::typeMismatch, ""},
        {"not JSON", R"({"bars": )", K::dataCorrupted, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto error = decodeFailure(row.document);
        // ASSERT leaves the whole test, not just this turn of the loop, so the rows after a
        // document that wrongly reads are not checked in that run.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), row.kind);
        EXPECT_EQ(codingPathText(error->codingPath()), row.path);
    }
}

TEST(Proposal, PlacementsAndDestinations) {
    EXPECT_EQ(read<Placement>(R"({"kind": "top"})"), Placement::top());
    // Positions are not checked against a range on reading; -2 is kept as it stands.
    EXPECT_EQ(read<Placement>(R"({"kind": "top", "position": -2})"), Placement::top(-2));
    // A null position means the same as no position.
    EXPECT_EQ(read<Placement>(R"({"kind": "group", "group": "00000000-0000-4000-8000-000000000001", "position": null})"),
              Placement::inGroup(id(1)));
    // Without a position the key is left out, not written as null.
    EXPECT_EQ(line(Placement::top()), R"({"kind":"top"})");
    EXPECT_EQ(Placement::inGroup(id(1), 3).groupID(), id(1));
    EXPECT_EQ(Placement::inGroup(id(1), 3).position(), 3);
    EXPECT_FALSE(Placement::top(3).groupID());
    EXPECT_NE(Placement::top(1), Placement::top(2));

    EXPECT_EQ(line(BarDestination::active()), R"({"kind":"active"})");
    // An empty name is a valid new bar; only a missing name key is refused, as the strict rows
    // above show.
    EXPECT_EQ(read<BarDestination>(R"({"kind": "new", "name": ""})"), BarDestination::newBar(""));
    EXPECT_TRUE(BarDestination::newBar("x").isNew());
    EXPECT_FALSE(BarDestination::existing(id<Bar>(1)).isNew());
    // The third case is written "new", but new is a reserved word in C++, so the enumerator has to
    // be called newBar.
    expectRawCases<BarDestination::Kind>({{BarDestination::Kind::active, "active"},
                                          {BarDestination::Kind::existing, "existing"},
                                          {BarDestination::Kind::newBar, "new"}});
    expectRawCases<Placement::Kind>({{Placement::Kind::top, "top"}, {Placement::Kind::group, "group"}});
}

TEST(Proposal, AllShortcutsArePreOrderBarByBar) {
    Proposal p;
    p.bars = {ProposedBar(BarDestination::active(),
                          {proposedGroup(1, "G", {proposed(web(2, "A")), proposed(web(3, "B"))}), proposed(web(4, "C"))}),
              ProposedBar(BarDestination::active(), {proposedGroup(5, "H", {proposedGroup(6, "I", {proposed(web(7, "J"))})})})};
    std::vector<std::string> names;
    for (const ProposedShortcut& s : p.allShortcuts()) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"G", "A", "B", "C", "H", "I", "J"}));
}

TEST(Proposal, LibraryShortcutInDocumentShape) {
    Shortcut s = web(1, "Mail", "https://mail.example/");
    s.icon = IconOverride::symbol("envelope");
    s.iconOpacity = 7; // assigned unchecked
    s.isInMenuBar = false;
    // The placement is passed beside the shortcut, as it is not taken from the shortcut itself.
    ProposedShortcut p(s, Placement::top(2));
    EXPECT_EQ(p.id, s.id);
    EXPECT_EQ(p.name, "Mail");
    EXPECT_EQ(p.icon, s.icon);
    // Assigning the field directly let 7 through, so the conversion has to bring it back into
    // range, here to 1.0.
    EXPECT_EQ(p.iconOpacity, 1.0);
    EXPECT_FALSE(p.isInMenuBar);
    EXPECT_EQ(p.placement, Placement::top(2));
    EXPECT_EQ(p.target, ProposedTarget::url(page("https://mail.example/")));
}

TEST(Proposal, DocumentsFromOutsideHaveCaps) {
    struct Row {
        const char* name;
        std::string bytes;
        const char* detail;
    };
    // At 20,000 bytes this stays far below the size cap, so only the nesting check can refuse it.
    std::string deep = std::string(10000, '[') + std::string(10000, ']');
    // The braces, key and quotes add 13 bytes to a title that alone fills the cap. The title is
    // also far past its own 500 characters, so the expected sentence shows that the size is
    // checked first.
    std::string large = R"({"title": ")" + std::string(Proposal::maxDocumentSize, 'a') + R"("})";
    const Row rows[] = {
        {"nested ten thousand deep", deep, "The document nests more than 512 levels deep, too deep to be a proposal."},
        {"over the size cap", large, "The document is larger than 32 MB, too large to be a proposal."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto error = decodeFailure(row.bytes);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), DecodingError::Kind::dataCorrupted);
        // Both caps concern the document as a whole, so the error points at no field.
        EXPECT_EQ(codingPathText(error->codingPath()), "");
        EXPECT_EQ(error->detail(), row.detail);
    }
    // Groups nested a hundred deep still read.
    ProposedShortcut nested = proposed(web(1, "leaf"));
    // Runs from 2 to 101 and wraps the leaf in 100 groups. Each group costs three JSON levels, its
    // object, its target and its member list; with four levels around them and two for the leaf
    // that makes 306, within the 512 allowed.
    for (int n = 2; n < 102; ++n) nested = proposedGroup(n, "G", {nested});
    Proposal p;
    p.bars = {ProposedBar(BarDestination::active(), {nested})};
    EXPECT_EQ(Proposal::decode(p.encoded()), p);
}

// A text a document carries past its field's bound is refused where it
// stands, the sentence naming the field and the bound; one at the bound,
// counted in characters however many bytes they take, reads.
TEST(Proposal, TextsPastTheirBoundsAreRefusedNamingTheFieldAndTheBound) {
    // Hides the id() helper inside this test, where the rows need the id as text to splice into a
    // document.
    const std::string id = "00000000-0000-4000-8000-000000000001";
    // One character more than allowed, the shortest text that must fail, so a check that is off by
    // one shows up as a document that reads.
    auto over = [](std::size_t bound) { return std::string(bound + 1, 'a'); };
    auto shortcut = [](const std::string& fields) {
        return R"({"bars": [{"shortcuts": [)" + fields + "]}]}";
    };
    // The address beside the long text is a valid one, so the key under test is the only thing to
    // refuse.
    auto link = [&](const std::string& key, const std::string& value) {
        return shortcut(R"({"target": {"kind": "url", "url": "https://a.example/", ")" + key + R"(": ")" + value +
                        R"("}})");
    };
    struct Row {
        std::string document;
        std::string detail;
    };
    const Row rows[] = {
        {shortcut(R"({"name": ")" + std::string(10 << 20, 'n') + R"(", "target": {"kind": "divider"}})"),
         "bars.0.shortcuts.0.name is 10485760 characters long; at most 500 are allowed."},
        {shortcut(R"({"target": {"kind": "url", "url": "https://a.example/)" + over(8192) + R"("}})"),
         "bars.0.shortcuts.0.target.url is 8211 characters long; at most 8192 are allowed."},
        {link("template", over(8192)), "bars.0.shortcuts.0.target.template is 8193 characters long; at most 8192 are allowed."},
        {link("customUserAgent", over(1024)),
         "bars.0.shortcuts.0.target.customUserAgent is 1025 characters long; at most 1024 are allowed."},
        {shortcut(R"({"target": {"kind": "file", "path": "/)" + over(4096) + R"("}})"),
         "bars.0.shortcuts.0.target.path is 4098 characters long; at most 4096 are allowed."},
        {shortcut(R"({"target": {"kind": "app", "bundleID": ")" + over(255) + R"("}})"),
         "bars.0.shortcuts.0.target.bundleID is 256 characters long; at most 255 are allowed."},
        {shortcut(R"({"target": {"kind": "group", "members": [{"name": ")" + over(500) +
                  R"(", "target": {"kind": "divider"}}]}})"),
         "bars.0.shortcuts.0.target.members.0.name is 501 characters long; at most 500 are allowed."},
        {shortcut(R"({"icon": {"kind": "emoji", "value": ")" + over(100) + R"("}, "target": {"kind": "divider"}})"),
         "bars.0.shortcuts.0.icon.value is 101 characters long; at most 100 are allowed."},
        {R"({"title": ")" + over(500) + R"("})", "title is 501 characters long; at most 500 are allowed."},
        {R"({"source": ")" + over(500) + R"("})", "source is 501 characters long; at most 500 are allowed."},
        {R"({"sessions": [{"id": ")" + id + R"(", "name": ")" + over(500) + R"("}]})",
         "sessions.0.name is 501 characters long; at most 500 are allowed."},
        {R"({"bars": [{"destination": {"kind": "new", "name": ")" + over(500) + R"("}}]})",
         "bars.0.destination.name is 501 characters long; at most 500 are allowed."},
        {R"({"renameBars": [{"id": ")" + id + R"(", "name": ")" + over(500) + R"("}]})",
         "renameBars.0.name is 501 characters long; at most 500 are allowed."},
        {R"({"moves": [{"id": ")" + id + R"(", "to": {"kind": "active"}, "name": ")" + over(500) + R"("}]})",
         "moves.0.name is 501 characters long; at most 500 are allowed."},
        {R"({"bars": [{"removals": [")" + id + R"("], "removalNames": {")" + id + R"(": ")" + over(500) + R"("}}]})",
         "bars.0.removalNames." + id + " is 501 characters long; at most 500 are allowed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.detail);
        auto error = decodeFailure(row.document);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), DecodingError::Kind::dataCorrupted);
        // The path is checked as part of this sentence, which opens with it, and not through
        // codingPath() as in the tables above.
        EXPECT_EQ(error->detail(), row.detail);
    }
    // 500 characters of two bytes each, and a picture's address of 8 KB.
    std::string name;
    // Gives 500 characters in 1000 bytes, so a bound that counted bytes would refuse this name.
    for (int i = 0; i < 500; ++i) name += "\u00e9";
    // The picture's address is 18 + 8000 = 8018 characters long, where an emoji's value may have
    // 100 at most: the bound on an icon's value depends on the icon's kind.
    const Proposal read = Proposal::decode(shortcut(R"({"name": ")" + name + R"(", "icon": {"kind": "image", "value": "https://a.example/)" +
                                                    std::string(8000, 'i') + R"("}, "target": {"kind": "divider"}})"));
    EXPECT_EQ(read.bars.at(0).shortcuts.at(0).name, name);
    // A bad icon can be dropped without an error, so a document that reads is not proof enough;
    // the icon has to be there.
    EXPECT_TRUE(read.bars.at(0).shortcuts.at(0).icon);
}
