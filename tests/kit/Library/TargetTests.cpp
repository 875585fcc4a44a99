// Targets: kinds, payloads in the target's own object, and the kind of a
// target made from a file-system item.
#include "Library/Shortcut.hpp"

#include "kit/Library/CodingHelpers.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Fixed so that shortcuts built with it can be compared between runs and with the documents
// written out below.
const char* const memberUUID = "6BA7B810-9DAD-11D1-80B4-00C04FD430C8";
// The bytes 1, 2, 3 are "AQID" in base64, which is how this bookmark appears in the JSON texts
// below.
const Bookmark notes({1, 2, 3}, "/home/a/notes.txt");

// Members made here share one id, so two of them differ only by name.
Shortcut member(const char* name) {
    return Shortcut(ID<Shortcut>(*UUID::parse(memberUUID)), name, Target::app(AppTarget("org.gnome.Calculator")));
}

} // namespace

TEST(Target, KindsAndOpenModesInTheirOrder) {
    using K = Target::Kind;
    // These words are the value of the "kind" key in a stored target, which decides how the rest
    // of the object is read.
    expectRawCases<K>({{K::app, "app"},
                       {K::file, "file"},
                       {K::folder, "folder"},
                       {K::url, "url"},
                       {K::group, "group"},
                       {K::divider, "divider"}});
    EXPECT_EQ(fromRawValue<K>("Folder"), std::nullopt);
    // The words a shortcut without a name goes by.
    std::vector<std::string_view> words;
    // Walks the kinds in declaration order, so the expected list has to follow that order too.
    // Note that url goes by "Link", not by its raw text.
    for (K kind : allCases<K>()) words.push_back(title(kind));
    EXPECT_EQ(words, (std::vector<std::string_view>{"App", "File", "Folder", "Link", "Group", "Divider"}));

    // An unknown mode fails when read alone, but inside a web target it is dropped and the page
    // still loads, as the "later" case further down shows.
    expectRawCases<OpenMode>({{OpenMode::system, "system"}, {OpenMode::popover, "popover"}, {OpenMode::window, "window"}});
    EXPECT_EQ(title(OpenMode::system), "In a browser");
    EXPECT_EQ(title(OpenMode::popover), "In a panel");
    EXPECT_EQ(title(OpenMode::window), "In a window");
    // On its own an open mode is strict.
    expectCorrupted<OpenMode>(R"("tab")", "", "Cannot initialize OpenMode from invalid String value tab");
}

TEST(Target, KindAndQuestions) {
    EXPECT_TRUE(Target::divider().isDivider());
    EXPECT_FALSE(Target::divider().isGroup());
    EXPECT_TRUE(Target::group(GroupTarget()).isGroup());
    EXPECT_EQ(Target::folder(FileTarget(notes)).kind(), Target::Kind::folder);
    EXPECT_EQ(Target::url(URLTarget{.url = *URL::parse("https://a.example")}).kind(), Target::Kind::url);
    // The payload is reached through the accessor of its kind only.
    Target folder = Target::folder(FileTarget(notes));
    // An accessor of another kind returns a null pointer instead of failing, so callers can use it
    // both as the test for the kind and as the way to the payload.
    EXPECT_NE(folder.fileTarget(), nullptr);
    EXPECT_EQ(folder.appTarget(), nullptr);
    EXPECT_EQ(folder.groupTarget(), nullptr);
}

TEST(Target, WrittenForms) {
    struct Row {
        const char* name;
        Target target;
        std::string written;
    };
    // The payload's keys lie beside "kind" in one object, in alphabetical order. Optional parts
    // that are not set, such as bookmark and openWith, are left out. An empty member list is still
    // written, because reading a group without the members key fails.
    const Row rows[] = {
        {"divider", Target::divider(), R"({"kind":"divider"})"},
        {"app without bookmark", Target::app(AppTarget("org.gnome.Nautilus")),
         R"({"bundleID":"org.gnome.Nautilus","kind":"app"})"},
        {"app with bookmark", Target::app(AppTarget("a", notes)),
         R"({"bookmark":{"data":"AQID","displayPath":"/home/a/notes.txt"},"bundleID":"a","kind":"app"})"},
        {"file", Target::file(FileTarget(notes)),
         R"({"bookmark":{"data":"AQID","displayPath":"/home/a/notes.txt"},"kind":"file"})"},
        {"folder opened with an app", Target::folder(FileTarget(notes, "org.gnome.Nautilus")),
         R"({"bookmark":{"data":"AQID","displayPath":"/home/a/notes.txt"},"kind":"folder","openWith":"org.gnome.Nautilus"})"},
        {"empty group", Target::group(GroupTarget()), R"({"kind":"group","members":[]})"},
        {"web target", Target::url(URLTarget{.url = *URL::parse("https://a.example/")}),
         R"({"kind":"url","url":"https://a.example/"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(line(row.target), row.written);
        EXPECT_EQ(roundTrip(row.target), row.target);
    }
}

TEST(Target, GroupsRoundTripWithTheirMembers) {
    // The nested group carries the id of the shortcut beside it and holds that shortcut again.
    // Reading must neither refuse nor repair repeated ids, or the round trip would not compare
    // equal.
    Shortcut inner = member("Calculator");
    Target nested = Target::group(GroupTarget({inner, Shortcut(inner.id, "Sub", Target::group(GroupTarget({inner})))}));
    EXPECT_EQ(roundTrip(nested), nested);
    // Stops the test before the pointer is dereferenced. The size below counts direct members
    // only, so the shortcut inside "Sub" is not part of the 2.
    ASSERT_NE(nested.groupTarget(), nullptr);
    EXPECT_EQ(nested.groupTarget()->members.size(), 2u);
}

TEST(Target, ReadsPayloadsFromTheSameObject) {
    struct Row {
        const char* name;
        const char* document;
        Target expected;
        // The keys the payload does not read, kept to be written back.
        Json kept = nullptr;
    };
    // A null openWith or bookmark reads as not set and is not kept as an unknown key either. A key
    // that belongs to another kind counts as unknown here: members beside a divider is kept
    // without being checked, so 5 does no harm.
    const Row rows[] = {
        {"divider", R"({"kind": "divider"})", Target::divider()},
        {"divider keeps other keys unread", R"({"kind": "divider", "members": 5})", Target::divider(), {{"members", 5}}},
        {"empty group", R"({"kind": "group", "members": []})", Target::group(GroupTarget())},
        {"openWith null", R"({"kind": "file", "bookmark": {"data": "AQID", "displayPath": "/home/a/notes.txt"}, "openWith": null})",
         Target::file(FileTarget(notes))},
        {"bundleID beside a file is kept unread",
         R"({"kind": "file", "bundleID": "x", "bookmark": {"data": "AQID", "displayPath": "/home/a/notes.txt"}})",
         Target::file(FileTarget(notes)), {{"bundleID", "x"}}},
        {"app bookmark null", R"({"kind": "app", "bundleID": "a", "bookmark": null})", Target::app(AppTarget("a"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Copied because the rows are const and keepUnknownKeys changes the target. Rows without
        // leftovers pass null.
        Target expected = row.expected;
        expected.keepUnknownKeys(row.kept);
        EXPECT_EQ(read<Target>(row.document), expected);
    }
}

TEST(Target, UnknownKindsKeepTheirText) {
    // Kinds are matched exactly, with no trimming or folding of case, and the message repeats the
    // text as it stood, spaces included.
    for (const char* kind : {"Folder", " app", "", "bookmark", "url "}) {
        SCOPED_TRACE(kind);
        // The bundleID would satisfy an app, so the failure can only come from the kind itself.
        Json doc{{"kind", kind}, {"bundleID", "a"}};
        expectCorrupted<Target>(JSONWriter::line(doc), "kind", std::string("unknown target kind: ") + kind);
    }
}

TEST(Target, ReadFailures) {
    struct Row {
        const char* name;
        const char* document;
        DecodingError::Kind kind;
        const char* path;
    };
    using K = DecodingError::Kind;
    // The path follows one rule. A missing key is reported at the object that lacks it, so a
    // bookmark without displayPath fails at "bookmark". A null or wrongly typed value is reported
    // at its own key, such as "openWith". Array positions join the path as numbers, so the first
    // member without a name fails at "members.0".
    const Row rows[] = {
        {"no kind", R"({"bundleID": "a"})", K::keyNotFound, ""},
        {"kind a number", R"({"kind": 3})", K::typeMismatch, "kind"},
        {"kind null", R"({"kind": null})", K::valueNotFound, "kind"},
        {"app without bundleID", R"({"kind": "app"})", K::keyNotFound, ""},
        {"app bundleID a number", R"({"kind": "app", "bundleID": 7})", K::typeMismatch, "bundleID"},
        {"app bookmark a string", R"({"kind": "app", "bundleID": "a", "bookmark": "x"})", K::typeMismatch, "bookmark"},
        {"file without bookmark", R"({"kind": "file", "openWith": "a"})", K::keyNotFound, ""},
        {"folder bookmark without path", R"({"kind": "folder", "bookmark": {"data": ""}})", K::keyNotFound, "bookmark"},
        {"file openWith a number",
         R"({"kind": "file", "bookmark": {"data": "", "displayPath": "/"}, "openWith": 1})", K::typeMismatch,
         "openWith"},
        {"group without members", R"({"kind": "group"})", K::keyNotFound, ""},
        {"group members an object", R"({"kind": "group", "members": {}})", K::typeMismatch, "members"},
        {"group member without name",
         R"({"kind": "group", "members": [{"id": "6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "target": {"kind": "divider"}}]})",
         K::keyNotFound, "members.0"},
        {"url without url", R"({"kind": "url"})", K::keyNotFound, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectReadFailure<Target>(row.document, row.kind, row.path);
    }
}

TEST(Target, FilesAndFoldersAreDifferentTargets) {
    Target file = Target::file(FileTarget(notes, "org.gnome.TextEditor"));
    Target folder = Target::folder(FileTarget(notes, "org.gnome.TextEditor"));
    EXPECT_NE(file, folder);
    // Both targets hold the same payload, so the kind must feed the hash for these to differ.
    // Hashes may collide in general; the firm requirement is the next one, that equal targets hash
    // alike.
    EXPECT_NE(std::hash<Target>{}(file), std::hash<Target>{}(folder));
    EXPECT_EQ(std::hash<Target>{}(file), std::hash<Target>{}(Target::file(FileTarget(notes, "org.gnome.TextEditor"))));
}

TEST(Target, InferKindOfAFileSystemItem) {
    using K = Target::Kind;
    struct Row {
        const char* name;
        const char* extension;
        bool isDirectory;
        bool isPackage;
        // An identifier is enough to make an item an app, even a plain txt file.
        std::optional<std::string> bundleID;
        K expected;
    };
    // The order of the checks matters. The app extension, in any case, and the identifier come
    // first, so a directory named App is an app without being a package. Packages come next: the
    // rtfd row is a directory too, and testing for directories first would make it a folder
    // instead of a file. What remains is a folder if it is a directory and a file otherwise.
    const Row rows[] = {
        {"package named APP", "APP", true, true, std::nullopt, K::app},
        {"plain file with an identifier", "txt", false, false, "org.example.Tool", K::app},
        {"other package", "rtfd", true, true, std::nullopt, K::file},
        {"plain directory", "d", true, false, std::nullopt, K::folder},
        {"directory named app", "App", true, false, std::nullopt, K::app},
        {"file without extension", "", false, false, std::nullopt, K::file},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Target::inferKind(row.extension, row.isDirectory, row.isPackage, row.bundleID), row.expected);
    }
}

// A newer version's keys ride along through a rewrite; keys this build reads
// are never carried back as they were stored.
TEST(Target, KeysThisBuildDoesNotReadAreWrittenBack) {
    struct Case {
        const char* name;
        const char* stored;
        // Compared with everything the target kept, so an extra kept key fails as well. Null, not
        // an empty object, stands for nothing kept.
        Json keptKeys;
        // Keys found in the stored text that must not be in the rewritten one: a false isPrivate,
        // for example, is read and then left out because it is the default.
        std::vector<const char*> absentKeys;
    };
    // Each kind has its own set of keys it reads, so each needs a case of its own. Kept values may
    // be nested, like reader or args, and must come back whole.
    const Case cases[] = {
        {"a page", R"({"kind": "url", "url": "https://a", "reader": {"on": true}, "isPrivate": false})",
         {{"reader", {{"on", true}}}}, {"isPrivate"}},
        // The writer leaves out a private page's last address; it stays out.
        {"a private page", R"({"kind": "url", "url": "https://a", "isPrivate": true, "lastVisitedURL": "https://a/b",
                               "badge": 2})",
         {{"badge", 2}}, {"lastVisitedURL"}},
        // A choice this build cannot read is dropped, not carried.
        {"an unknown open mode", R"({"kind": "url", "url": "https://a", "openMode": "later"})", nullptr, {"openMode"}},
        {"an app", R"({"kind": "app", "bundleID": "org.a", "args": ["-x"]})", {{"args", {"-x"}}}, {}},
        {"a folder", R"({"kind": "folder", "bookmark": {"data": "AQID", "displayPath": "/a"}, "view": "grid"})",
         {{"view", "grid"}}, {}},
        {"a group", R"({"kind": "group", "members": [], "folded": true})", {{"folded", true}}, {}},
        {"a divider", R"({"kind": "divider", "style": "dashed"})", {{"style", "dashed"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Target target = read<Target>(c.stored);
        EXPECT_EQ(target.unknownKeys(), c.keptKeys);
        const Json out = target.toJSON();
        // With null there is no key to look for.
        if (c.keptKeys.is_object()) {
            for (auto it = c.keptKeys.begin(); it != c.keptKeys.end(); ++it) EXPECT_EQ(out[it.key()], it.value());
        }
        for (const char* key : c.absentKeys) EXPECT_FALSE(out.contains(key)) << key;
        // A second reading and writing must change nothing, so kept keys survive any number of
        // rewrites instead of just the first.
        EXPECT_EQ(read<Target>(JSONWriter::line(out)).toJSON(), out);
    }

    // What this build writes wins over a kept key of the same name.
    Target page = read<Target>(R"({"kind": "url", "url": "https://a", "staysOnTop": true, "x": 1})");
    // Reading never leaves url among the unknown keys, so the clash has to be set up by hand. The
    // payload's own address must win, or an edited page would fall back to its old address on the
    // next write.
    page.keepUnknownKeys(Json{{"x", 1}, {"url", "https://kept"}});
    EXPECT_EQ(page.toJSON()["url"], "https://a");
}

// Every key a target writes is one its reader takes; one missing from the
// read list would be carried back as it was stored.
TEST(Target, EveryWrittenKeyIsARead) {
    const Bookmark bookmark({1}, "/home/a/notes.txt");
    // Unset options are left out of the JSON and would go unchecked, so the optional fields are
    // filled in here. A new field of a web target belongs in this list too, with a value that gets
    // written.
    URLTarget page = URLTarget::make({.url = address("https://a.example"),
                                      .templateAddress = "https://a.example/{x}",
                                      .openMode = OpenMode::popover,
                                      .sessionID = ID<Session>::make(),
                                      .browserBundleID = "b",
                                      .userAgent = BrowserAgent::custom,
                                      .customUserAgent = "A/1",
                                      .pageAppearance = PageAppearance::forcedDark,
                                      .blocksAds = true,
                                      .popoverSize = ContentSize(390, 760),
                                      .windowSize = ContentSize(800, 600),
                                      .lastVisitedURL = address("https://a.example/b"),
                                      .staysOnTop = true,
                                      .reloadsOnOpen = true,
                                      .keepsPlaying = true,
                                      .newWindowLinks = NewWindowLinks::thisPage,
                                      .pageZoom = 1.5});
    // Both pages are needed: isPrivate is written only when true, and a private page leaves out
    // lastVisitedURL, so neither page alone shows all the keys.
    URLTarget privatePage = page;
    privatePage.isPrivate = true;
    AppTarget app("org.a");
    app.bookmark = bookmark;
    FileTarget file(bookmark);
    file.openWith = "org.b";
    // File and folder share a payload type, but their read keys are looked up by kind, so both are
    // listed.
    for (const Target& target : {Target::url(page), Target::url(privatePage), Target::app(app), Target::file(file),
                                 Target::folder(file), Target::group(GroupTarget({member("A")})), Target::divider()}) {
        const auto known = Target::readKeys(target.kind());
        const Json out = target.toJSON();
        // Only the target's own keys are checked here; those inside a bookmark or a group's
        // members are not looked at.
        for (auto it = out.begin(); it != out.end(); ++it) {
            EXPECT_NE(std::find(known.begin(), known.end(), it.key()), known.end()) << it.key();
        }
    }
}
