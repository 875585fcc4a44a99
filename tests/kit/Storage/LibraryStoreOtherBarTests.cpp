// The other bars' libraries the store keeps: read once, kept current by the
// store's own writes, read again when another program changed the file.
#include "LibraryStoreFixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

// Bars A ("library.json", shown) and B.
class OtherBarTest : public LibraryStoreTest {
public:
    // Both files are on disk before the store is made, so each test starts with one shortcut on
    // each bar: "onA" on the shown bar and "onB" on the other.
    void SetUp() override {
        LibraryStoreTest::SetUp();
        index = writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
        write("library.json", Library(1, {appShortcut("onA")}));
        write("library-0000000b.json", Library(1, {appShortcut("onB")}));
        store = makeStore();
    }
    ID<Bar> b() const { return index.bars[1].id; }
    fs::path fileB() const { return file("library-0000000b.json"); }
    // The placeholder name keeps two outcomes apart: a library that reads but is empty gives an
    // empty list, while one that does not read gives "(does not read)". A removed file must give
    // the first, a damaged one the second.
    std::vector<std::string> namesOnB() {
        std::optional<Library> library = store->library(b());
        return library ? names(library->shortcuts) : std::vector<std::string>{"(does not read)"};
    }

    BarIndex index;
    std::unique_ptr<LibraryStore> store;
};

// The struct starts zeroed, so a path that cannot be looked up gives a time of zero rather than
// leftover memory.
struct timespec modifiedTime(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

// Sets the access and the modification time to the same value, down to the nanosecond. Tests call
// it after writing, because the write itself moves the modification time on.
void setModifiedTime(const fs::path& path, struct timespec when) {
    const struct timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The same number of bytes as `bytes`, written over the file in place.
std::string sameSize(const std::string& bytes, char fill) {
    return std::string(bytes.size(), fill);
}

} // namespace

TEST_F(OtherBarTest, AFileChangedByAnotherProgramIsSeenByTheNextRead) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::vector<std::string> expected;
    };
    // Written as the bar's file is now, but with "onC" for "onB": one size.
    const std::string edited = JSONStore<Library>::encode(Library(1, {appShortcut("onC")}));
    // Each row leaves fewer signs of the change than a plain rewrite would: first the size
    // differs, then only the time, then only which file stands at the path.
    const Row rows[] = {
        {"rewritten in place, another size",
         [](const fs::path& f) { writeText(f, JSONStore<Library>::encode(Library(1, {appShortcut("onD"), appShortcut("onE")}))); },
         {"onD", "onE"}},
        {"rewritten in place within the same second, one nanosecond later",
         [&](const fs::path& f) {
             struct timespec before = modifiedTime(f);
             writeText(f, edited);
             // Nanoseconds must stay within 0 to 999999999, so the last value wraps to 0. The
             // seconds are untouched, and the time still differs from the one before.
             before.tv_nsec = before.tv_nsec == 999999999 ? 0 : before.tv_nsec + 1;
             setModifiedTime(f, before);
         },
         {"onC"}},
        {"replaced by another file of the same size and time",
         [&](const fs::path& f) {
             struct timespec before = modifiedTime(f);
             // The new file gets the old time before the rename, and a rename keeps a file's
             // modification time. Size and time therefore match, and only the file's identity
             // tells the two apart.
             writeText(f.string() + ".new", edited);
             setModifiedTime(f.string() + ".new", before);
             fs::rename(f.string() + ".new", f);
         },
         {"onC"}},
        {"removed", [](const fs::path& f) { fs::remove(f); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write("library-0000000b.json", Library(1, {appShortcut("onB")}));
        // This read makes the store hold B's library. Without it the next read would go to disk
        // anyway and the row would prove nothing.
        ASSERT_EQ(namesOnB(), std::vector<std::string>{"onB"});
        // Guards the two rows that write "onC": if its encoding had another length than "onB", the
        // size alone would give the change away.
        ASSERT_EQ(edited.size(), readText(fileB())->size());
        row.change(fileB());
        EXPECT_EQ(namesOnB(), row.expected);
        // The pointer is followed without a check, so the removed row also relies on a missing
        // file giving an empty library here and not null.
        EXPECT_EQ(names(store->sharedLibrary(b())->shortcuts), row.expected);
    }
}

TEST_F(OtherBarTest, WhatTheStoreWroteIsKeptWithoutReadingItBack) {
    // No time is advanced before the file is checked, so an edit of a bar that is not shown has to
    // be on disk when mutate returns.
    ASSERT_TRUE(store->mutate(b(), [](Library& library) { library.add(appShortcut("added")); }));
    EXPECT_EQ(names(libraryOnDisk("library-0000000b.json")->shortcuts), (std::vector<std::string>{"onB", "added"}));

    // Bytes changed behind the store with the file's identity, time and size
    // kept: the store does not look at the bytes again.
    const std::string written = *readText(fileB());
    const struct timespec when = modifiedTime(fileB());
    // Blanks alone are not JSON. Had the store read them, the names would come back as "(does not
    // read)" and a ".corrupt" copy would appear, which the checks below rule out.
    writeText(fileB(), sameSize(written, ' '));
    setModifiedTime(fileB(), when);
    EXPECT_EQ(namesOnB(), (std::vector<std::string>{"onB", "added"}));
    EXPECT_FALSE(exists("library-0000000b.json.corrupt"));

    // A move writes through the same way.
    std::optional<ID<Shortcut>> moved = store->library().shortcuts.front().id;
    // Puts the real bytes back before the move, so that the file again holds "onB" and "added" for
    // the moved shortcut to join.
    writeText(fileB(), written);
    ASSERT_TRUE(store->move(*moved, b()));
    EXPECT_EQ(namesOnB(), (std::vector<std::string>{"onB", "added", "onA"}));
    EXPECT_EQ(names(libraryOnDisk("library-0000000b.json")->shortcuts), (std::vector<std::string>{"onB", "added", "onA"}));
}

TEST_F(OtherBarTest, TheLookForAccountsInUseKeepsNoBarDecoded) {
    // An empty set means that both bars were read and use no account. An absent value would mean
    // that a bar could not be read.
    EXPECT_EQ(store->sessionIDsAcrossBars(), std::unordered_set<ID<Session>>{});

    // Changed with the file's identity, time and size kept: only a bar the
    // look had kept would hide it.
    const struct timespec when = modifiedTime(fileB());
    // "onC" encodes to as many bytes as "onB", so the size stays the same. The test above shows
    // that such a change goes unseen once the store holds the bar; here it must be seen.
    writeText(fileB(), JSONStore<Library>::encode(Library(1, {appShortcut("onC")})));
    setModifiedTime(fileB(), when);
    EXPECT_EQ(namesOnB(), std::vector<std::string>{"onC"});
}

TEST_F(OtherBarTest, ABarWhoseFileTurnsUnreadableAnswersAsBefore) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> breakIt;
        // Whether a ".corrupt" copy is expected. Only the damaged row has file contents to copy; a
        // folder or a pipe has none.
        bool copied;
        std::string why;
    };
    const std::string unopened = "The file \u201Clibrary-0000000b.json\u201D couldn\u2019t be opened.";
    const Row rows[] = {
        {"damaged", [](const fs::path& f) { writeText(f, "damage"); }, true, formatError},
        {"a folder in its place",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         false, unopened},
        {"a named pipe in its place",
         [](const fs::path& f) {
             fs::remove(f);
             // Opening a pipe to read normally waits until someone writes to it, so a store that
             // simply opened this path would hang the test instead of failing it.
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         false, unopened},
    };
    Session mail(ID<Session>::make(), "Mail", 0);
    // The account exists in the store, so an absent usage count below comes from the unreadable
    // bar and not from an unknown account.
    store->upsertSession(mail);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(fileB());
        // A copy left by an earlier row would make the check on the copy pass or fail for the
        // wrong reason.
        fs::remove(file("library-0000000b.json.corrupt"));
        write("library-0000000b.json", Library(1, {appShortcut("onB")}));
        ASSERT_EQ(namesOnB(), std::vector<std::string>{"onB"});

        row.breakIt(fileB());
        EXPECT_EQ(store->library(b()), std::nullopt);
        EXPECT_EQ(store->sharedLibrary(b()), nullptr);
        EXPECT_EQ(store->usage(mail.id), std::nullopt);
        EXPECT_EQ(store->sessionIDsAcrossBars(), std::nullopt);
        // Emptied after the reads above, so that the last line in the log is the one the refused
        // edit writes.
        clearLog();
        EXPECT_FALSE(store->mutate(b(), [](Library& library) { library.add(appShortcut("refused")); }));
        EXPECT_EQ(log().back(), "not changing a shortcut on a bar that will not read: " + row.why);
        EXPECT_EQ(exists("library-0000000b.json.corrupt"), row.copied);
        if (row.copied) {
            // The refused edit must leave the damaged bytes in place, not write a library with
            // just "refused" over them.
            EXPECT_EQ(readText(fileB()), "damage");
        }

        // Asked again, it is read again.
        fs::remove_all(fileB());
        write("library-0000000b.json", Library(1, {appShortcut("mended")}));
        EXPECT_EQ(namesOnB(), std::vector<std::string>{"mended"});
    }
}

TEST_F(OtherBarTest, SharedLibrariesStayAsTheyWereWhenTheStoreMovesOn) {
    // The shown bar: one value until it changes.
    std::shared_ptr<const Library> shown = store->sharedLibrary(index.bars[0].id);
    // Shared pointers compare by address, so this checks that the same object is handed out again,
    // not merely an equal library.
    EXPECT_EQ(shown, store->sharedLibrary(index.bars[0].id));
    store->mutate([](Library& library) { library.add(appShortcut("later")); });
    // The pointer taken before the edit still lists "onA" alone, so a holder can go on reading it
    // while the store changes; the new contents need a new call.
    EXPECT_EQ(names(shown->shortcuts), std::vector<std::string>{"onA"});
    EXPECT_EQ(names(store->sharedLibrary(index.bars[0].id)->shortcuts), (std::vector<std::string>{"onA", "later"}));

    // Another bar: one value while its file is unchanged.
    std::shared_ptr<const Library> other = store->sharedLibrary(b());
    EXPECT_EQ(other, store->sharedLibrary(b()));
    ASSERT_TRUE(store->mutate(b(), [](Library& library) { library.add(appShortcut("later")); }));
    EXPECT_EQ(names(other->shortcuts), std::vector<std::string>{"onB"});
    EXPECT_EQ(names(store->sharedLibrary(b())->shortcuts), (std::vector<std::string>{"onB", "later"}));
}

TEST_F(OtherBarTest, AnotherBarIsRepairedAgainstTheAccountsAsTheyAreNow) {
    Session mail(ID<Session>::make(), "Mail", 0);
    Shortcut page = webShortcut("page", mail.id);
    // Written after the store was made, and naming an account that the store does not know yet.
    write("library-0000000b.json", Library(1, {page}));
    // No such account yet: repaired away in memory, kept in the file.
    EXPECT_EQ(webTarget(*store->library(b()), page.id).sessionID, std::nullopt);
    store->upsertSession(mail);
    // The file has not changed since the last read; only the account list has. What the store
    // keeps must therefore not have the earlier repair baked in, or the page would stay without
    // its account.
    EXPECT_EQ(webTarget(*store->library(b()), page.id).sessionID, mail.id);
    EXPECT_EQ(webTarget(*libraryOnDisk("library-0000000b.json"), page.id).sessionID, mail.id);
}

TEST_F(OtherBarTest, ShowingAndRemovingBarsLeaveNothingStale) {
    ASSERT_EQ(namesOnB(), std::vector<std::string>{"onB"});
    // Shown, B is edited through the shown store and then shown no more.
    store->activate(b());
    // No time passes between this edit and the switch back to A, so the edit has to reach later
    // reads of B without waiting for the save delay.
    store->mutate([](Library& library) { library.add(appShortcut("whileShown")); });
    store->activate(index.bars[0].id);
    EXPECT_EQ(namesOnB(), (std::vector<std::string>{"onB", "whileShown"}));

    // A removed bar's file goes, and what was kept of it with it.
    ID<Bar> c = *store->addBar("C");
    // The store picks the file name itself and puts the new bar last, so the name is taken from
    // the end of the list.
    const std::string fileC = store->bars().back().file;
    write(fileC, Library(1, {appShortcut("onC")}));
    EXPECT_EQ(names(store->library(c)->shortcuts), std::vector<std::string>{"onC"});
    store->removeBar(c);
    EXPECT_FALSE(exists(fileC));
    // A removed bar gives no library at all, unlike a bar still in the list whose file is missing,
    // which reads as empty.
    EXPECT_EQ(store->library(c), std::nullopt);
}
