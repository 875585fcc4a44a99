/*
 * Checks how a granted folder is found for a path and how the list of grants is kept on disk. The
 * rule tests come first and mostly work on a real folder tree, because paths are resolved through
 * the file system; the index tests fix the JSON form that the store reads and writes. A store
 * reads its file when it is made, announces calls to add() and remove(), and writes 0.4 seconds
 * after a change or on flush(). Time moves only when a test advances the executor, so a test must
 * advance or flush before it looks for a write on disk.
 */
#include "Storage/RootGrantIndex.hpp"
#include "Storage/RootGrantRule.hpp"
#include "Storage/RootGrantStore.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include "TemporaryFolder.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using vellquin::testing::readText;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;

Bookmark grant(const std::string& path) {
    return Bookmark(Bytes(path.begin(), path.end()), path);
}

// A home folder with some files, inside a temporary folder.
struct Tree {
    TemporaryFolder root;
    std::string home = (root / "me").string();
    Tree() {
        for (const char* folder : {"me/Projects/app", "me/Doc", "me/Documents", "other"}) {
            fs::create_directories(root / folder);
        }
        for (const char* file : {"me/Projects/app/readme.md", "me/notes.txt", "me/Documents/x", "other/secret"}) {
            writeText(root / file, "");
        }
        // Leads out of the home folder: me/link/secret looks as if it lay inside me but is really
        // other/secret.
        fs::create_directory_symlink(root / "other", root / "me" / "link");
    }
    std::string operator()(const std::string& relative) const { return (root / relative).string(); }
};
} // namespace

TEST(RootGrantRule, ExpandTrimsBlanksAndExpandsOnlyTheHomeTilde) {
    struct Row {
        const char* path;
        const char* expanded;
    };
    // Spaces, tabs and the no-break space are cut from the ends, but a newline is not, so a
    // newline before the tilde keeps it from being expanded. The tilde counts only when it is
    // alone or followed by a slash: ~/Documents is expanded, ~me/x is left untouched.
    const Row rows[] = {
        {"~", "/home/me"},
        {" \t~\u00A0", "/home/me"},
        {"~/Documents", "/home/me/Documents"},
        {"  ~/a b  ", "/home/me/a b"},
        {"~me/x", "~me/x"},
        {"/etc/~", "/etc/~"},
        {"\n~", "\n~"},
        {"relative/path", "relative/path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(RootGrantRule::expand(row.path, "/home/me"), row.expanded);
    }
}

TEST(RootGrantRule, NormalizeGivesTheRealPathOrNothing) {
    Tree t;
    struct Row {
        const char* name;
        // A std::string because one row holds a NUL. Its count of 10 is the NUL plus the nine
        // characters of /../other; cut at the NUL, the path would be the existing folder me.
        std::string path;
        std::optional<std::string> normalized;
    };
    const Row rows[] = {
        {"a plain path", t("me/notes.txt"), t("me/notes.txt")},
        {"trailing and repeated slashes", t("me") + "//Projects/", t("me/Projects")},
        {"dot and dot-dot", t("me/./Projects/../Doc"), t("me/Doc")},
        {"a link", t("me/link/secret"), t("other/secret")},
        {"the root", "/", "/"},
        {"letter case is kept", t("me/Documents"), t("me/Documents")},
        {"another case does not exist", t("ME/Documents"), std::nullopt},
        {"a path that does not exist", t("me/nothing"), std::nullopt},
        {"relative", "me/notes.txt", std::nullopt},
        {"empty", "", std::nullopt},
        {"a NUL byte", t("me") + std::string("\0/../other", 10), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RootGrantRule::normalize(row.path), row.normalized);
    }
}

TEST(RootGrantRule, TheInnermostGrantedFolderHoldingThePathWins) {
    Tree t;
    const std::vector<Bookmark> roots = {grant(t("me")), grant(t("me/Projects")), grant(t("me/Doc"))};
    struct Row {
        const char* name;
        std::vector<Bookmark> roots;
        std::string path;
        std::optional<std::string> expected;
    };
    // Whole path parts are compared: me/Documents/x starts with the text me/Doc, but the next
    // character is no slash, so Doc does not hold it. Both the path and the grants are resolved
    // first, so a link or dot-dot that leaves the folder loses the grant, and a file that does not
    // exist yet has none even inside a granted folder.
    const Row rows[] = {
        {"the inner folder", roots, "~/Projects/app/readme.md", t("me/Projects")},
        {"the outer folder", roots, t("me/notes.txt"), t("me")},
        {"the folder itself", roots, "  ~ ", t("me")},
        {"a name that only starts like a folder", {grant(t("me/Doc"))}, t("me/Documents/x"), std::nullopt},
        {"a trailing slash on the granted folder", {grant(t("me") + "/")}, t("me/notes.txt"), t("me") + "/"},
        {"the root folder holds everything", {grant("/")}, t("other/secret"), "/"},
        {"another letter case is another path", roots, t("ME/notes.txt"), std::nullopt},
        {"a link out of the folder", roots, t("me/link/secret"), std::nullopt},
        {"dot-dot out of the folder", roots, t("me/Projects/../../other/secret"), std::nullopt},
        {"dot-dot that stays inside", roots, t("me/Doc/../Projects/app"), t("me/Projects")},
        {"a path that does not exist", roots, t("me/Projects/new.txt"), std::nullopt},
        {"a relative path", roots, "me/notes.txt", std::nullopt},
        {"a granted folder that no longer exists", {grant(t("gone"))}, t("other/secret"), std::nullopt},
        {"two grants of one folder: the earlier", {grant(t("me/link")), grant(t("other"))}, t("other/secret"),
         t("me/link")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<Bookmark> found = RootGrantRule::root(row.path, row.roots, t.home);
        EXPECT_EQ(found ? std::optional(found->displayPath) : std::nullopt, row.expected);
    }
}

TEST(RootGrantRule, BroadFoldersAreTheRootHomeAndFoldersAboveHome) {
    const std::string home = "/home/person";
    // /home/per is a beginning of the home path as text but no folder above it, and /home/personal
    // goes on past it without a slash; neither is broad.
    const struct {
        const char* folder;
        bool broad;
    } cases[] = {
        {"/", true},
        {"/home", true},
        {"/home/person", true},
        {"/home/person/Documents", false},
        {"/home/personal", false},
        {"/home/per", false},
        {"/srv/data", false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(RootGrantRule::isBroad(each.folder, home), each.broad) << each.folder;
    }
    // Without a known home only the root is broad.
    EXPECT_TRUE(RootGrantRule::isBroad("/", ""));
    EXPECT_FALSE(RootGrantRule::isBroad("/home", ""));
}

TEST(RootGrantIndex, JSONFormHasTheRootsKeyAlways) {
    // Two bytes make three Base64 characters and one pad: 0x01 0xFF splits into 0, 31 and 60,
    // which are A, f and 8, giving Af8=.
    RootGrantIndex index({Bookmark({0x01, 0xFF}, "/home/me")});
    EXPECT_EQ(JSONWriter::pretty(index.toJSON()), "{\n"
                                                  "  \"roots\" : [\n"
                                                  "    {\n"
                                                  "      \"data\" : \"Af8=\",\n"
                                                  "      \"displayPath\" : \"\\/home\\/me\"\n"
                                                  "    }\n"
                                                  "  ]\n"
                                                  "}");
    EXPECT_EQ(JSONWriter::line(RootGrantIndex().toJSON()), R"({"roots":[]})");
    EXPECT_EQ(JSONReader(JSONReader::parse(JSONWriter::pretty(index.toJSON()))).as<RootGrantIndex>(), index);
}

TEST(RootGrantIndex, ReadFailsWholeOnAMissingKeyOrOneBadBookmark) {
    struct Row {
        const char* name;
        const char* json;
        std::string detail;
    };
    // The third row has a readable bookmark before the broken one, and the read still fails as a
    // whole. Dropping just the bad entry would lose a grant without a word at the next write.
    const Row rows[] = {
        {"no roots", R"({})", "No value associated with key \"roots\"."},
        {"roots null", R"({"roots": null})", "Expected a value but found null instead."},
        {"one bookmark without data", R"({"roots": [{"data": "", "displayPath": "/a"}, {"displayPath": "/b"}]})",
         "No value associated with key \"data\"."},
        {"data that is not Base64", R"({"roots": [{"data": "%%", "displayPath": "/a"}]})",
         "Encountered Data is not valid Base64."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json document = JSONReader::parse(row.json);
        try {
            JSONReader(document).as<RootGrantIndex>();
            ADD_FAILURE() << "read";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.detail(), row.detail);
        }
    }
}

namespace {
class RootGrantStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setSink([](const Log::Line&) {});
    }
    void TearDown() override { Log::setSink(nullptr); }

    // Stores made here share the folder and the counter, so a second one acts as a restart that
    // reads what is on disk.
    std::unique_ptr<RootGrantStore> makeStore() {
        auto store = std::make_unique<RootGrantStore>(SupportDirectory(folder.path(), false), 0.4, executor);
        store->rootsChanged().connect([this] { ++notified; });
        return store;
    }
    std::vector<std::string> paths(const std::vector<Bookmark>& roots) {
        std::vector<std::string> out;
        for (const Bookmark& b : roots) out.push_back(b.displayPath);
        return out;
    }
    std::vector<std::string> onDisk() {
        auto bytes = readText(folder / "grants.json");
        if (!bytes) return {"no file"};
        return paths(JSONReader(JSONReader::parse(*bytes)).as<RootGrantIndex>().roots);
    }

    Tree tree;
    TemporaryFolder folder;
    ManualExecutor executor;
    int notified = 0;
};
} // namespace

TEST_F(RootGrantStoreTest, AddingReplacesAnEarlierGrantOfTheSameFolderAndKeepsThePathOrder) {
    auto store = makeStore();
    store->add(grant(tree("me/c")));
    store->add(grant(tree("me/a")));
    store->add(grant(tree("me/B")));
    // Resolves to the same folder as the next line's path, so that call replaces this bookmark and
    // byte 7 remains: five calls and five notices, but four grants.
    store->add(Bookmark({9}, tree("me") + "/./Projects/"));
    store->add(Bookmark({7}, tree("me/Projects")));
    EXPECT_EQ(notified, 5);
    // The order ignores letter case; by plain byte order B and Projects would come before a. The
    // folders a, B and c are not in the tree, so a grant is kept even where its path cannot be
    // resolved.
    EXPECT_EQ(paths(store->roots()),
              (std::vector<std::string>{tree("me/a"), tree("me/B"), tree("me/c"), tree("me/Projects")}));
    EXPECT_EQ(store->roots().back().data, Bytes{7});

    // No time has passed since the adds, so 0.39 is still short of the 0.4 delay and the next 0.01
    // completes it.
    executor.advance(seconds(0.39));
    EXPECT_EQ(onDisk(), std::vector<std::string>{"no file"});
    executor.advance(seconds(0.01));
    store->flush();
    EXPECT_EQ(onDisk(), paths(store->roots()));

    // Read back in the stored order, not sorted again.
    writeText(folder / "grants.json", JSONWriter::pretty(RootGrantIndex({grant("/z"), grant("/a")}).toJSON()));
    EXPECT_EQ(paths(makeStore()->roots()), (std::vector<std::string>{"/z", "/a"}));
}

TEST_F(RootGrantStoreTest, RemovingMatchesTheExactTextAndWritesOnlyWhenSomethingWent) {
    auto store = makeStore();
    store->add(grant("/Users/me"));
    store->flush();
    notified = 0;

    // Neither text equals /Users/me, one by letter case and one by its slash, so nothing is
    // removed. Both calls are announced all the same: a notice does not prove that the list
    // changed.
    store->remove("/users/me");
    store->remove("/Users/me/");
    EXPECT_EQ(notified, 2);
    // Planted behind the store's back: had the misses scheduled a write, it would put /Users/me
    // back in the file.
    writeText(folder / "grants.json", R"({"roots": []})");
    executor.advance(seconds(1));
    store->flush();
    EXPECT_EQ(onDisk(), std::vector<std::string>{});

    store->remove("/Users/me");
    EXPECT_EQ(store->roots(), std::vector<Bookmark>{});
    writeText(folder / "grants.json", JSONWriter::pretty(RootGrantIndex({grant("/x")}).toJSON()));
    store->flush();
    EXPECT_EQ(onDisk(), std::vector<std::string>{});
}

TEST_F(RootGrantStoreTest, ADamagedFileGivesNoGrantsAndIsReplacedByTheNextChange) {
    writeText(folder / "grants.json", R"({"roots": [{"displayPath": "/a"}]})");
    auto store = makeStore();
    EXPECT_EQ(store->roots(), std::vector<Bookmark>{});
    EXPECT_TRUE(fs::exists(folder / "grants.json.corrupt"));

    store->add(grant("/b"));
    store->flush();
    EXPECT_EQ(onDisk(), std::vector<std::string>{"/b"});
}

TEST_F(RootGrantStoreTest, ANamedPipeGivesNoGrantsAndIsNeverWrittenOver) {
    // A pipe is a failed read, not damage, so there is no copy aside, and the grant added below
    // stays out of the file.
    ASSERT_EQ(::mkfifo((folder / "grants.json").c_str(), 0600), 0);
    auto store = makeStore();
    EXPECT_EQ(store->roots(), std::vector<Bookmark>{});
    store->add(grant("/b"));
    store->flush();
    EXPECT_EQ(fs::symlink_status(folder / "grants.json").type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(folder / "grants.json.corrupt"));
}

TEST_F(RootGrantStoreTest, OpeningRemovesTheTemporariesOfWritesCutShortEarlier) {
    writeText(folder / ".grants.json.a1B2c3", "{");
    fs::last_write_time(folder / ".grants.json.a1B2c3", fs::file_time_type::clock::now() - std::chrono::hours(1));
    writeText(folder / ".grants.json.d4E5f6", "{");
    // The store is dropped at the end of this line with nothing added to it, so opening alone
    // clears the hour-old leftover.
    makeStore();
    EXPECT_FALSE(fs::exists(folder / ".grants.json.a1B2c3"));
    EXPECT_TRUE(fs::exists(folder / ".grants.json.d4E5f6"));
}

TEST_F(RootGrantStoreTest, WithoutASupportFolderGrantsLiveInMemoryOnly) {
    // With no folder there is no file to read or write, yet root() still answers from the list in
    // memory.
    RootGrantStore store(std::nullopt, 0.4, executor);
    store.add(grant(tree("me")));
    store.flush();
    executor.advance(seconds(1));
    EXPECT_EQ(paths(store.roots()), std::vector<std::string>{tree("me")});
    EXPECT_EQ(store.root(tree("me/notes.txt"), tree.home), grant(tree("me")));
    EXPECT_EQ(executor.pendingCount(), 0u);
}
