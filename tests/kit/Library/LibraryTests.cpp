// Library documents and shortcuts: schema versions, strict and lenient keys,
// the icon opacity and dividers.
#include "Library/Library.hpp"

#include "kit/Library/CodingHelpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// One constant id lets the tests compare whole lines of written JSON, which a fresh id in each run
// would not allow.
ID<Shortcut> shortcutID() {
    return ID<Shortcut>(*UUID::parse(firstID));
}

// A shortcut object with the given extra keys.
std::string shortcutWith(const std::string& keys) {
    // The keys are pasted in as raw JSON members. The comma is added only if there are some,
    // because a trailing comma would make the document invalid.
    return std::string(R"({"id": ")") + firstID + R"(", "name": "Files", "target": {"kind": "app", "bundleID": "org.gnome.Nautilus"})" +
           (keys.empty() ? "" : ", " + keys) + "}";
}

// The value that the JSON of shortcutWith("") describes. The opacity passes through the
// constructor and is therefore clamped; a test that needs an unclamped value must assign the field
// afterwards.
Shortcut files(std::optional<double> opacity = std::nullopt) {
    return Shortcut(shortcutID(), "Files", Target::app(AppTarget("org.gnome.Nautilus")), std::nullopt, std::nullopt,
                    opacity);
}

} // namespace

// Missing keys and keys set to null mean the same: the current version and no shortcuts. Writing
// is not as sparse and puts out both keys even for an empty library.
TEST(Library, EmptyDocument) {
    Library library = read<Library>("{}");
    EXPECT_EQ(library, Library::empty());
    EXPECT_EQ(library.schemaVersion, 1);
    EXPECT_TRUE(library.shortcuts.empty());
    EXPECT_EQ(line(library), R"({"schemaVersion":1,"shortcuts":[]})");
    EXPECT_EQ(read<Library>(R"({"schemaVersion": null, "shortcuts": null})"), Library::empty());
}

// A newer format may store shortcuts in a form this build cannot read, so the version has to be
// judged first, wherever it stands in the text. Otherwise the broken shortcuts would hide the real
// reason. 2.0 is a whole number and counts as 2.
TEST(Library, NewerSchemaIsRefusedBeforeTheShortcuts) {
    for (const char* document : {R"({"schemaVersion": 2, "shortcuts": "broken"})", R"({"shortcuts": 5, "schemaVersion": 2.0})"}) {
        SCOPED_TRACE(document);
        expectCorrupted<Library>(document, "schemaVersion",
                                 "written by a newer Vellquin (schema 2, this build reads up to 1)");
        auto error = readFailure<Library>(document);
        ASSERT_TRUE(error);
        // What a person sees is the general description, not the detail.
        EXPECT_STREQ(error->what(), "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    }
    // The largest 64-bit integer must appear digit for digit; a detour through double would round
    // it.
    EXPECT_EQ(readFailure<Library>(R"({"schemaVersion": 9223372036854775807})")->detail(),
              "written by a newer Vellquin (schema 9223372036854775807, this build reads up to 1)");
}

// A low version is neither refused nor raised to the current one, and writing gives it back
// unchanged. Negative numbers are treated like any other older version.
TEST(Library, OlderSchemaVersionsAreKept) {
    for (std::int64_t version : {std::int64_t{0}, std::int64_t{-5}, std::numeric_limits<std::int64_t>::min()}) {
        SCOPED_TRACE(version);
        Json doc{{"schemaVersion", version}};
        Library library = read<Library>(JSONWriter::line(doc));
        EXPECT_EQ(library.schemaVersion, version);
        EXPECT_EQ(roundTrip(library).schemaVersion, version);
    }
    // The version is strict about its form: text, fractions and numbers beyond the 64-bit range
    // fail instead of being converted. -1e300 fails too, though it is lower than all the accepted
    // versions. An object in place of the shortcut list is also an error.
    for (const char* document : {R"({"schemaVersion": "1"})", R"({"schemaVersion": 1.5})", R"({"schemaVersion": 1e300})",
                                 R"({"schemaVersion": -1e300})", R"({"shortcuts": {}})"}) {
        SCOPED_TRACE(document);
        EXPECT_TRUE(readFailure<Library>(document));
    }
}

// The range is 0.05 to 1, so 0 is read as 0.05 and 7 as 1. A value of the wrong type is dropped
// and the shortcut is still read, unlike the strict keys, which fail the whole document.
TEST(Shortcut, IconOpacityIsClampedWhenReadOrConstructed) {
    struct Row {
        const char* name;
        const char* keys;
        std::optional<double> opacity;
    };
    const Row rows[] = {
        {"zero", R"("iconOpacity": 0)", 0.05},
        {"seven", R"("iconOpacity": 7)", 1.0},
        {"in range", R"("iconOpacity": 0.3)", 0.3},
        {"a string", R"("iconOpacity": "0.5")", std::nullopt},
        {"null", R"("iconOpacity": null)", std::nullopt},
        {"missing", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read<Shortcut>(shortcutWith(row.keys)).iconOpacity, row.opacity);
    }

    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(files(0.01).iconOpacity, 0.05);
    // NaN compares false with both bounds, so a plain clamp could let it through. It is given the
    // lower bound, as minus infinity is.
    EXPECT_EQ(files(std::nan("")).iconOpacity, 0.05);
    EXPECT_EQ(files(inf).iconOpacity, 1.0);
    EXPECT_EQ(files(-inf).iconOpacity, 0.05);
    EXPECT_EQ(files().iconOpacity, std::nullopt);

    // Assigning stores the value as it is; it is written so and clamped when read.
    Shortcut assigned = files(0.5);
    assigned.iconOpacity = 0.01;
    EXPECT_EQ(assigned.iconOpacity, 0.01);
    EXPECT_EQ(line(assigned).find(R"("iconOpacity":0.01)") != std::string::npos, true);
    EXPECT_EQ(roundTrip(assigned).iconOpacity, 0.05);
}

// JSON has no form for NaN or infinity, so writing one as stored would make a document that cannot
// be read back. These values are clamped at writing, and one bad opacity does not keep the library
// from being saved.
TEST(Shortcut, NonFiniteOpacityIsWrittenAsTheClampGivesIt) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double stored;
        double written;
    };
    for (const Row& row : {Row{"NaN", std::nan(""), 0.05}, Row{"infinity", inf, 1.0}, Row{"minus infinity", -inf, 0.05}}) {
        SCOPED_TRACE(row.name);
        Shortcut s = files();
        // Assigned after construction, since the constructor would already have clamped the value
        // and the writer would not see it.
        s.iconOpacity = row.stored;
        Library library(1, {s});
        std::string text;
        ASSERT_NO_THROW(text = JSONWriter::pretty(toJSON(library)));
        EXPECT_EQ(read<Library>(text).shortcuts.at(0).iconOpacity, row.written);
    }
    // Finite values are written as stored, however far out of range.
    Shortcut far = files();
    far.iconOpacity = -1e300;
    EXPECT_NE(line(far).find(R"("iconOpacity":-1e+300)"), std::string::npos);
}

// An icon, tint or opacity that cannot be used is left empty while the rest of the shortcut is
// kept. A faulty decoration should not cost the user the shortcut.
TEST(Shortcut, IconChoicesAreLenient) {
    Shortcut s = read<Shortcut>(shortcutWith(
        R"("icon": {"kind": "image", "value": "file:///home/a/i.png"}, "iconTint": {"kind": "sepia"}, "iconOpacity": [1])"));
    EXPECT_EQ(s.icon, std::nullopt);
    EXPECT_EQ(s.iconTint, std::nullopt);
    EXPECT_EQ(s.iconOpacity, std::nullopt);
    EXPECT_EQ(s.name, "Files");
    EXPECT_TRUE(s.isInMenuBar);

    // Each of these keys is judged on its own: the bad icon does not take the good tint and
    // opacity with it. A null for isInMenuBar is not an error and gives the default, true.
    Shortcut kept = read<Shortcut>(shortcutWith(
        R"("icon": 5, "iconTint": {"kind": "colour", "value": "#00FF00"}, "iconOpacity": 0.5, "isInMenuBar": null)"));
    EXPECT_EQ(kept.icon, std::nullopt);
    EXPECT_EQ(kept.iconTint, IconTint::colour("#00FF00"));
    EXPECT_EQ(kept.iconOpacity, 0.5);
    EXPECT_TRUE(kept.isInMenuBar);
}

TEST(Shortcut, WrittenForm) {
    // Keys are written in alphabetical order. Empty optionals are left out, so icon, iconTint and
    // iconOpacity are absent here, while isInMenuBar is written even at its default.
    EXPECT_EQ(line(files()), std::string(R"({"id":")") + firstID +
                                 R"(","isInMenuBar":true,"name":"Files","target":{"bundleID":"org.gnome.Nautilus","kind":"app"}})");
    Shortcut decorated(shortcutID(), "Files", Target::divider(), IconOverride::symbol("folder"), IconTint::monochrome(),
                       0.75, false);
    EXPECT_EQ(line(decorated), std::string(R"({"icon":{"kind":"symbol","value":"folder"},"iconOpacity":0.75,)") +
                                   R"("iconTint":{"kind":"monochrome"},"id":")" + firstID +
                                   R"(","isInMenuBar":false,"name":"Files","target":{"kind":"divider"}})");
    EXPECT_EQ(roundTrip(decorated), decorated);
}

// An error in a strict key at any depth fails the reading of the whole document, so no shortcut is
// silently lost on the next save. The path leads to the faulty place through the indexes of each
// list.
TEST(Shortcut, StrictKeysFailTheWholeLibrary) {
    // The innermost shortcut is the one without a name, inside two groups. Each group adds
    // target.members and an index to the path.
    const std::string deepNameless = std::string(R"({"shortcuts": [{"id": ")") + firstID +
                                     R"(", "name": "G", "target": {"kind": "group", "members": [{"id": ")" + firstID +
                                     R"(", "name": "H", "target": {"kind": "group", "members": [{"id": ")" + firstID +
                                     R"(", "target": {"kind": "divider"}}]}}]}}]})";
    struct Row {
        const char* name;
        std::string document;
        DecodingError::Kind kind;
        // A missing key is reported at the object that lacks it, as "shortcuts.0", and a wrong
        // value at the key itself, as "shortcuts.0.name".
        const char* path;
    };
    using K = DecodingError::Kind;
    const Row rows[] = {
        {"isInMenuBar a string", R"({"shortcuts": [)" + shortcutWith(R"("isInMenuBar": "yes")") + "]}", K::typeMismatch,
         "shortcuts.0.isInMenuBar"},
        {"no name deep in groups", deepNameless, K::keyNotFound, "shortcuts.0.target.members.0.target.members.0"},
        {"no id", R"({"shortcuts": [{"name": "A", "target": {"kind": "divider"}}]})", K::keyNotFound, "shortcuts.0"},
        {"bad id", R"({"shortcuts": [{"id": "x", "name": "A", "target": {"kind": "divider"}}]})", K::dataCorrupted,
         "shortcuts.0.id"},
        {"no target", std::string(R"({"shortcuts": [{"id": ")") + firstID + R"(", "name": "A"}]})", K::keyNotFound,
         "shortcuts.0"},
        // id, name and target are read in that order.
        {"bad name and bad target", std::string(R"({"shortcuts": [{"id": ")") + firstID +
                                        R"(", "target": {"kind": "Folder"}, "name": 3}]})",
         K::typeMismatch, "shortcuts.0.name"},
        {"shortcut not an object", R"({"shortcuts": [3]})", K::typeMismatch, "shortcuts.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectReadFailure<Library>(row.document, row.kind, row.path);
    }
}

// The name is stored as typed; trimming happens when dividerTitle() is asked for. Two dividers
// with the same name are still different shortcuts, since each call makes a new id.
TEST(Shortcut, Dividers) {
    Shortcut divider = Shortcut::divider("  Work  ");
    EXPECT_TRUE(divider.isDivider());
    EXPECT_EQ(divider.name, "  Work  ");
    EXPECT_EQ(divider.dividerTitle(), "Work");
    EXPECT_TRUE(divider.isInMenuBar);
    EXPECT_EQ(divider.icon, std::nullopt);
    EXPECT_EQ(divider.iconTint, std::nullopt);
    EXPECT_EQ(divider.iconOpacity, std::nullopt);
    EXPECT_NE(Shortcut::divider("A").id, Shortcut::divider("A").id);

    struct Row {
        const char* name;
        Shortcut shortcut;
        std::optional<std::string> title;
    };
    // Trimming covers spaces, tabs, no-break spaces and the em space, but not line breaks. If
    // nothing is left there is no title. A group has none either, however it is named.
    const Row rows[] = {
        {"spaces only", Shortcut::divider("   "), std::nullopt},
        {"empty", Shortcut::divider(""), std::nullopt},
        {"tabs and no-break spaces", Shortcut::divider("\t\u00A0Home\u2003"), "Home"},
        {"line breaks are kept", Shortcut::divider("\nHome\n"), "\nHome\n"},
        {"group", Shortcut(shortcutID(), "Group", Target::group(GroupTarget())), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.shortcut.dividerTitle(), row.title);
        // A heading is exactly a divider whose name is not blank.
        if (row.shortcut.isDivider()) {
            // Checked for dividers alone: the name of the group row is not blank, and yet it has
            // no title.
            EXPECT_EQ(Shortcut::isBlankName(row.shortcut.name), !row.title.has_value());
        }
    }
    EXPECT_TRUE(Shortcut(shortcutID(), "G", Target::group(GroupTarget())).isGroup());
}

TEST(Library, TreeRoundTripsAndEquality) {
    Shortcut web(ID<Shortcut>::make(), "Mail",
                 Target::url(URLTarget::make({.url = *URL::parse("https://mail.example"), .pageZoom = 1.5})),
                 IconOverride::emoji("✉"), std::nullopt, 0.5);
    Shortcut folder(ID<Shortcut>::make(), "Docs", Target::folder(FileTarget(Bookmark({9}, "/home/a/Docs"))));
    Shortcut group(ID<Shortcut>::make(), "Work", Target::group(GroupTarget({web, Shortcut::divider("—"), folder})),
                   std::nullopt, IconTint::colour("#112233"), std::nullopt, false);
    // web stands both in the group and at the top level with the same id. Reading leaves such
    // repeats in place; removing them is the work of repair().
    Library library(1, {group, Shortcut::divider(""), web});
    Library back = roundTrip(library);
    EXPECT_EQ(back, library);
    EXPECT_EQ(std::hash<Library>{}(back), std::hash<Library>{}(library));

    Library changed = library;
    // The change is made three levels down in a copy, at index 2 of the group, where Docs is.
    // Equality has to go through the whole tree to notice it.
    changed.shortcuts[0].target.groupTarget()->members[2].name = "Documents";
    EXPECT_NE(changed, library);
    // The order of the shortcuts and the schema version are part of equality, not just the set of
    // shortcuts.
    Library reordered(1, {library.shortcuts[1], library.shortcuts[0], library.shortcuts[2]});
    EXPECT_NE(reordered, library);
    EXPECT_NE(Library(0, library.shortcuts), library);
}
