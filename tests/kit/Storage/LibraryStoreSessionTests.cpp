// The library store's browsing accounts.
#include "LibraryStoreFixture.hpp"

using namespace vellquin;
using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

// Bars A ("library.json", shown) and B, and the accounts given.
class LibraryStoreSessionTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        index = writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
    }
    // Writes the accounts file anew and makes a store from it, so a test can call this again for
    // each row. Library files must be written before the call if the store is to find them as it
    // starts.
    std::unique_ptr<LibraryStore> storeWith(const std::vector<Session>& accounts) {
        write("sessions.json", SessionIndex(accounts));
        return makeStore();
    }
    ID<Bar> b() const { return index.bars[1].id; }

    BarIndex index;
};

} // namespace

TEST_F(LibraryStoreSessionTest, AddingAnAccountGivesItTheNextColour) {
    struct Row {
        const char* name;
        std::vector<std::optional<std::int64_t>> colours;
        std::int64_t expected;
    };
    const Row rows[] = {
        {"none yet", {}, 0},
        {"0, 1 and 2 taken", {0, 1, 2}, 3},
        {"the least used comes first", {0, 0, 1, 2, 3, 4, 5, 6, 7}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Session> accounts;
        for (auto colour : row.colours) accounts.emplace_back(ID<Session>::make(), "x", colour);
        auto store = storeWith(accounts);
        Counter changes(store->sessionsChanged());
        auto id = store->addSession("  Mail  ");
        ASSERT_TRUE(id.has_value());
        // The name is kept as given, with its blanks, and the new account goes to the end of the
        // list.
        EXPECT_EQ(store->sessions().back(), Session(*id, "  Mail  ", row.expected));
        EXPECT_EQ(changes.count, 1);
        advance(*store, 0.4);
        EXPECT_EQ(sessionsOnDisk(), store->sessions());
    }
}

TEST_F(LibraryStoreSessionTest, RenamingRecolouringAndReplacingAccounts) {
    Session mail(ID<Session>::make(), "Mail", 2);
    auto store = storeWith({mail});
    Counter changes(store->sessionsChanged());

    // The colour the account already has: no change, nothing written.
    fs::remove(file("sessions.json"));
    store->setSessionColour(mail.id, 2);
    // Ids that no account has are ignored by both setters: nothing is added, announced or written.
    store->setSessionColour(ID<Session>::make(), 4);
    store->renameSession(ID<Session>::make(), "nobody");
    advance(*store, 1);
    EXPECT_FALSE(exists("sessions.json"));
    EXPECT_EQ(changes.count, 0);

    store->setSessionColour(mail.id, 12);
    store->renameSession(mail.id, "");
    EXPECT_EQ(store->sessions(), std::vector<Session>{Session(mail.id, "", 12)});
    // The name is already empty, yet this still counts as a change: one for the colour and two for
    // the renames make 3. Setting an unchanged colour, by contrast, is silent.
    store->renameSession(mail.id, "");
    EXPECT_EQ(changes.count, 3);

    // Whole: an absent colour removes the stored one, and the next start
    // gives it one again.
    store->upsertSession(Session(mail.id, "Post"));
    Session other(ID<Session>::make(), "Other", 0);
    store->upsertSession(other);
    EXPECT_EQ(store->sessions(), (std::vector<Session>{Session(mail.id, "Post"), other}));
    EXPECT_EQ(changes.count, 5);
    store->flush();
    EXPECT_EQ(sessionsOnDisk(), store->sessions());
    auto again = makeStore();
    // Post comes first in the list and is given 0, although Other after it already has 0: colours
    // stored further down do not hold a number back.
    EXPECT_EQ(again->sessions(), (std::vector<Session>{Session(mail.id, "Post", 0), other}));
}

TEST_F(LibraryStoreSessionTest, RemovingAnAccountClearsItFromEveryBarThatReads) {
    Session mail(ID<Session>::make(), "Mail", 0);
    // Private and inside a group, so the test also covers a nested shortcut and shows that
    // clearing the account leaves the private setting alone.
    Shortcut here = webShortcut("here", mail.id, true);
    Shortcut there = webShortcut("there", mail.id);
    Shortcut elsewhere = webShortcut("elsewhere", mail.id);
    // Replaces the two-bar index from SetUp with four bars. C has no file yet, so it counts as
    // empty until the test damages it.
    write("bars.json", BarIndex({index.bars[0], index.bars[1], Bar(ID<Bar>::make(), "C", "library-0000000c.json"),
                                 Bar(ID<Bar>::make(), "D", "library-0000000d.json")},
                                index.bars[0].id));
    write("library.json", Library(1, {groupShortcut("G", {here})}));
    write("library-0000000b.json", Library(1, {there}));
    write("library-0000000d.json", Library(1, {elsewhere}));
    auto store = storeWith({mail});
    // One use each on A, B and D; the missing file of C adds nothing.
    EXPECT_EQ(store->usage(mail.id), 3);
    EXPECT_EQ(store->sessionIDsAcrossBars(), std::unordered_set<ID<Session>>{mail.id});
    // C's file turns damaged after it was read.
    writeText(file("library-0000000c.json"), "damage");
    clearLog();

    store->removeSession(mail.id);
    EXPECT_EQ(store->sessions(), std::vector<Session>{});
    // The shown bar is cleared in memory at once, but its file waits for the save delay like other
    // edits of the shown bar.
    URLTarget cleared = webTarget(store->library(), here.id);
    EXPECT_EQ(cleared.sessionID, std::nullopt);
    EXPECT_TRUE(cleared.isPrivate);
    // Every other bar that reads is written at once.
    EXPECT_EQ(webTarget(*libraryOnDisk("library-0000000b.json"), there.id).sessionID, std::nullopt);
    EXPECT_FALSE(webTarget(*libraryOnDisk("library-0000000b.json"), there.id).isPrivate);
    EXPECT_EQ(webTarget(*libraryOnDisk("library-0000000d.json"), elsewhere.id).sessionID, std::nullopt);
    // A bar that does not read keeps it, and says so.
    EXPECT_EQ(readText(file("library-0000000c.json")), "damage");
    EXPECT_EQ(log().back(), "a removed account stays on a bar that will not read: " + formatError);
    advance(*store, 0.4);
    EXPECT_EQ(webTarget(*libraryOnDisk("library.json"), here.id).sessionID, std::nullopt);
    EXPECT_EQ(sessionsOnDisk(), std::vector<Session>{});
    // C is still damaged, so the count is unknown rather than 0. Once its file is gone the bar
    // reads as empty and the count is 0.
    EXPECT_EQ(store->usage(mail.id), std::nullopt);
    fs::remove(file("library-0000000c.json"));
    EXPECT_EQ(store->usage(mail.id), 0);
    EXPECT_EQ(store->sessionIDsAcrossBars(), std::unordered_set<ID<Session>>{});

    // An id that no account has still rewrites the accounts file.
    fs::remove(file("sessions.json"));
    Counter changes(store->sessionsChanged());
    store->removeSession(ID<Session>::make());
    EXPECT_EQ(changes.count, 1);
    advance(*store, 0.4);
    EXPECT_EQ(sessionsOnDisk(), std::vector<Session>{});
    EXPECT_TRUE(exists("sessions.json"));
}

TEST_F(LibraryStoreSessionTest, CountingAcrossBarsNeedsEveryBarToRead) {
    Session mail(ID<Session>::make(), "Mail", 0);
    write("library.json", Library(1, {webShortcut("here", mail.id)}));
    auto store = storeWith({mail});
    // A missing file counts nothing.
    EXPECT_EQ(store->usage(mail.id), 1);
    EXPECT_EQ(store->sessionIDsAcrossBars(), std::unordered_set<ID<Session>>{mail.id});

    writeText(file("library-0000000b.json"), "damage");
    EXPECT_EQ(store->usage(mail.id), std::nullopt);
    EXPECT_EQ(store->sessionIDsAcrossBars(), std::nullopt);
    // Asking for the count is enough to have the damaged bytes copied aside; no edit is needed.
    EXPECT_EQ(readText(file("library-0000000b.json.corrupt")), "damage");
}

TEST_F(LibraryStoreSessionTest, WhileTheShownBarIsHeldNoAccountCountsAsUnused) {
    writeText(file("library.json"), "damage");
    auto store = storeWith({});
    // The held library is empty in memory, but its file may still name accounts. Answering with an
    // empty set would make those look unused, so there is no answer.
    EXPECT_EQ(store->sessionIDsAcrossBars(), std::nullopt);
}

TEST_F(LibraryStoreSessionTest, WithoutAFolderAccountsLiveInMemory) {
    Session mail(ID<Session>::make(), "Mail", 0);
    write("shown.json", Library(1, {webShortcut("page", mail.id)}));
    // The store gets a file store for one library and no folder. It has no bars.json or
    // sessions.json to go by, so it starts without accounts even though the page names one.
    LibraryStore store(std::make_unique<JSONStore<Library>>(file("shown.json"), 0.4, executor), false, std::nullopt,
                       executor);
    auto id = store.addSession("Mail");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(store.sessions(), std::vector<Session>{Session(*id, "Mail", 0)});
    EXPECT_EQ(store.usage(*id), 0);
    // The shown library was read repaired against no accounts.
    EXPECT_EQ(store.sessionIDsAcrossBars(), std::unordered_set<ID<Session>>{*id});
    store.flush();
    EXPECT_FALSE(exists("sessions.json"));
}
