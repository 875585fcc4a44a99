// Writes the folder does not take: every change is kept and said as not
// saved until its file holds it, or refused with nothing changed, never
// shown as done and lost at the next start.
#include "LibraryStoreFixture.hpp"

#include "Storage/JSONStoreCore.hpp"
#include "support/RefusingFolder.hpp"

#include <cerrno>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

std::string notSaved(const std::string& name) {
    return "The file \u201C" + name + "\u201D couldn\u2019t be saved.";
}

// Bars A ("library.json", shown) and B, with an accounts file.
class LibraryStoreUnsavedTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        index = writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
        write("sessions.json", SessionIndex());
        write("library.json", Library::empty());
        write("library-0000000b.json", Library::empty());
    }
    // A folder in the file's place: every write of it fails.
    void block(const std::string& name) {
        fs::remove(file(name));
        fs::create_directory(file(name));
    }
    void unblock(const std::string& name) { fs::remove(file(name)); }
    ID<Bar> a() const { return index.bars[0].id; }
    ID<Bar> b() const { return index.bars[1].id; }

    BarIndex index;
};

std::vector<std::string> barNames(const std::vector<Bar>& bars) {
    std::vector<std::string> out;
    for (const Bar& bar : bars) out.push_back(bar.name);
    return out;
}

} // namespace

TEST(JSONStoreWriteFailure, SaysTheDiskOrTheFolderInAPersonsWords) {
    const std::pair<int, std::string> rows[] = {
        {ENOSPC, "The file \u201Cbars.json\u201D couldn\u2019t be saved because the disk is full."},
        {EDQUOT, "The file \u201Cbars.json\u201D couldn\u2019t be saved because the disk is full."},
        {EROFS, "The file \u201Cbars.json\u201D couldn\u2019t be saved because its folder can\u2019t be written."},
        {EACCES, "The file \u201Cbars.json\u201D couldn\u2019t be saved because its folder can\u2019t be written."},
        // An immutable folder.
        {EPERM, "The file \u201Cbars.json\u201D couldn\u2019t be saved because its folder can\u2019t be written."},
        {EIO, "The file \u201Cbars.json\u201D couldn\u2019t be saved."},
    };
    for (const auto& [code, text] : rows) {
        SCOPED_TRACE(code);
        EXPECT_EQ(JSONStoreCore::writeFailure("bars.json", std::error_code(code, std::generic_category())), text);
    }
    // An immutable file in a folder that can be written is the file's doing.
    const std::string locked =
        "The file \u201Cbars.json\u201D couldn\u2019t be saved because the file itself is locked against changes "
        "(immutable).";
    EXPECT_EQ(JSONStoreCore::writeFailure("bars.json", std::error_code(EPERM, std::generic_category()), true), locked);
    EXPECT_EQ(JSONStoreCore::writeFailure("bars.json", std::error_code(ENOSPC, std::generic_category()), true),
              "The file \u201Cbars.json\u201D couldn\u2019t be saved because the disk is full.");
}

// A store whose file is marked immutable says so, not that its folder
// cannot be written; the folder made immutable says the folder. Needs
// root, as the tests run.
TEST_F(LibraryStoreUnsavedTest, AnImmutableFileIsToldApartFromItsFolder) {
    const std::filesystem::path own = folder / "immutable";
    for (const bool fileItself : {true, false}) {
        SCOPED_TRACE(fileItself ? "the file" : "the folder");
        std::filesystem::create_directories(own);
        const std::filesystem::path file = own / "bars.json";
        writeText(file, "{}");
        const std::filesystem::path marked = fileItself ? file : own;
        if (!RefusingFolder::markImmutable(marked, true)) GTEST_SKIP() << "this user cannot mark a file immutable";
        {
            JSONStore<BarIndex> store(file, 0, executor);
            store.save(BarIndex());
            store.flush();
            EXPECT_EQ(store.lastSaveError(),
                      fileItself ? "The file \u201Cbars.json\u201D couldn\u2019t be saved because the file itself is "
                                   "locked against changes (immutable)."
                                 : "The file \u201Cbars.json\u201D couldn\u2019t be saved because its folder "
                                   "can\u2019t be written.");
        }
        RefusingFolder::markImmutable(marked, false);
        std::filesystem::remove_all(own);
    }
}

TEST_F(LibraryStoreUnsavedTest, AChangeWhoseFileFailsIsKeptSaidAndWrittenOnceItCanBe) {
    struct Row {
        const char* change;
        std::string file;
        std::function<void(LibraryStore&, ID<Bar> other)> make;
        // Whether a store holds the change: the one that made it, and one
        // made again from the folder (a restart).
        std::function<bool(LibraryStore&)> holds;
    };
    const Row rows[] = {
        {"a shortcut added to the shown bar", "library.json",
         [](LibraryStore& store, ID<Bar>) { store.mutate([](Library& library) { library.add(appShortcut("X")); }); },
         [](LibraryStore& store) { return names(store.library().shortcuts) == std::vector<std::string>{"X"}; }},
        {"a bar added", "bars.json", [](LibraryStore& store, ID<Bar>) { store.addBar("New"); },
         [](LibraryStore& store) { return barNames(store.bars()) == std::vector<std::string>{"A", "B", "New"}; }},
        {"a bar renamed", "bars.json", [](LibraryStore& store, ID<Bar> other) { store.renameBar(other, "Renamed"); },
         [](LibraryStore& store) { return barNames(store.bars()) == std::vector<std::string>{"A", "Renamed"}; }},
        {"an account added", "sessions.json", [](LibraryStore& store, ID<Bar>) { store.addSession("Work"); },
         [](LibraryStore& store) { return store.sessions().size() == 1 && store.sessions()[0].name == "Work"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        SetUp();
        auto store = makeStore();
        Counter told(store->unsavedChanged());
        block(row.file);
        row.make(*store, b());
        advance(*store, 2);
        // Shown as made, said as not saved, and not on disk.
        EXPECT_TRUE(row.holds(*store));
        EXPECT_EQ(store->unsaved(), std::vector<std::string>{notSaved(row.file)});
        EXPECT_TRUE(fs::is_directory(file(row.file)));

        // Try Again while the folder still refuses: nothing changes.
        store->retryWrites();
        EXPECT_EQ(store->unsaved(), std::vector<std::string>{notSaved(row.file)});
        EXPECT_TRUE(row.holds(*store));

        // Written by the store's own retry once the file can be.
        unblock(row.file);
        advance(*store, 5);
        EXPECT_TRUE(store->unsaved().empty());
        EXPECT_EQ(told.count, 2);
        EXPECT_TRUE(row.holds(*makeStore()));
        store.reset();
        emptySupportFolder();
    }
}

TEST_F(LibraryStoreUnsavedTest, TryAgainWritesAtOnceAndFlushingIndexesTellsTheirFailure) {
    auto store = makeStore();
    block("bars.json");
    store->addBar("New");
    EXPECT_EQ(store->flushIndexes(), notSaved("bars.json"));
    EXPECT_EQ(store->unsaved(), std::vector<std::string>{notSaved("bars.json")});
    unblock("bars.json");
    store->retryWrites();
    EXPECT_TRUE(store->unsaved().empty());
    EXPECT_EQ(barNames(barsOnDisk()), (std::vector<std::string>{"A", "B", "New"}));
    EXPECT_EQ(store->flushIndexes(), std::nullopt);
}

TEST_F(LibraryStoreUnsavedTest, ABarRemovalTheIndexDoesNotTakeIsRefusedWithItsFileKept) {
    auto store = makeStore();
    store->mutate(b(), [](Library& library) { library.add(appShortcut("On B")); });
    std::vector<std::string> refused;
    store->writeRefused().connect([&](const std::string& why) { refused.push_back(why); });
    block("bars.json");
    EXPECT_FALSE(store->removeBar(b()));
    EXPECT_EQ(barNames(store->bars()), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names(libraryOnDisk("library-0000000b.json")->shortcuts), std::vector<std::string>{"On B"});
    EXPECT_EQ(refused, std::vector<std::string>{notSaved("bars.json")});
    EXPECT_EQ(store->takeRefusedWrite(), notSaved("bars.json"));
    EXPECT_EQ(store->takeRefusedWrite(), std::nullopt);

    // Once the index can be written, the removal goes through.
    unblock("bars.json");
    EXPECT_TRUE(store->removeBar(b()));
    EXPECT_EQ(barNames(barsOnDisk()), std::vector<std::string>{"A"});
    EXPECT_FALSE(exists("library-0000000b.json"));
}

TEST_F(LibraryStoreUnsavedTest, AnotherBarsChangeItsFileRefusesIsNotMadeAndSaysWhy) {
    auto store = makeStore();
    // Read as there is nothing there, written nowhere: a link to a place
    // inside a plain file.
    writeText(file("plain"), "");
    fs::remove(file("library-0000000b.json"));
    fs::create_symlink(file("plain") / "library-0000000b.json", file("library-0000000b.json"));
    EXPECT_FALSE(store->mutate(b(), [](Library& library) { library.add(appShortcut("X")); }));
    EXPECT_EQ(store->takeRefusedWrite(), notSaved("library-0000000b.json"));
    EXPECT_EQ(store->library(b()), Library::empty());
}

TEST_F(LibraryStoreUnsavedTest, ABarLeftWhileItsWriteFailsKeepsItsChangeUntilWritten) {
    auto store = makeStore();
    block("library.json");
    store->mutate([](Library& library) { library.add(appShortcut("Kept")); });
    store->activate(b());
    // Still pending, and seen by readers of the other bar.
    EXPECT_EQ(store->unsaved(), std::vector<std::string>{notSaved("library.json")});
    EXPECT_EQ(names(store->library(a())->shortcuts), std::vector<std::string>{"Kept"});
    // Another change of that bar waits for the first: it is not written
    // over it.
    EXPECT_FALSE(store->mutate(a(), [](Library& library) { library.add(appShortcut("Later")); }));

    // Shown again from what was kept, not from the file.
    store->activate(a());
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"Kept"});
    store->activate(b());

    unblock("library.json");
    store->retryWrites();
    EXPECT_TRUE(store->unsaved().empty());
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"Kept"});
    // Read from its file again once it holds the change.
    EXPECT_TRUE(store->mutate(a(), [](Library& library) { library.add(appShortcut("Later")); }));
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), (std::vector<std::string>{"Kept", "Later"}));
}
