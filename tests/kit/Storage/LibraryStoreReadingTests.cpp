// The library store's start on a large folder: read off the main loop, and
// what is asked of it before the read is taken in.
#include "LibraryStoreFixture.hpp"

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Bars A (shown, holding "one" and "two") and B, with an account file.
class LibraryStoreReadingTest : public LibraryStoreTest {
public:
    // Only A gets a library file. B is in the index without one, so it reads as an empty bar, and
    // neither bar needs a repair on load.
    void SetUp() override {
        LibraryStoreTest::SetUp();
        index = writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}});
        write("sessions.json", SessionIndex());
        Library shown = Library::empty();
        shown.add(appShortcut("one"));
        shown.add(appShortcut("two"));
        write("library.json", shown);
    }
    // Every folder counts as large.
    std::unique_ptr<LibraryStore> makeReadingStore() { return LibraryStore::standard(directory(), executor, 0); }

    BarIndex index;
};

} // namespace

TEST_F(LibraryStoreReadingTest, ALargeFolderIsTakenInThroughTheExecutorOnly) {
    auto store = makeReadingStore();
    // Until the read is taken in, the store answers as if it had nothing: no bars and an empty
    // library. Callers that need the real contents have to wait for whenLoaded.
    EXPECT_TRUE(store->isLoading());
    EXPECT_TRUE(store->bars().empty());
    EXPECT_EQ(store->library(), Library::empty());
    Counter loaded(store->loadingChanged());
    Counter libraryChanges(store->libraryChanged());
    bool ran = false;
    store->whenLoaded([&] { ran = true; });

    // Read, but not taken in until the main loop's turn.
    store->waitForRead();
    EXPECT_TRUE(store->isLoading());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(store->bars().empty());

    executor.runPending();
    EXPECT_FALSE(store->isLoading());
    EXPECT_TRUE(ran);
    // The counters were attached before the handback, so one each means that the whole folder
    // arrives as a single change rather than bar by bar.
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(libraryChanges.count, 1);
    EXPECT_EQ(store->bars(), index.bars);
    EXPECT_EQ(store->activeBarID(), index.bars[0].id);
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(store->loadState().kind, Kind::loaded);

    // Later, whenLoaded runs at once.
    bool again = false;
    store->whenLoaded([&] { again = true; });
    EXPECT_TRUE(again);
}

TEST_F(LibraryStoreReadingTest, ChangesAskedWhileLoadingAreMadeToTheLibraryAsRead) {
    // The folder's bytes before a store has touched them. Each case below empties the folder and
    // writes these back, so no case sees what the one before it saved.
    const auto before = snapshot();
    struct Case {
        const char* what;
        std::function<void(LibraryStore&)> change;
        std::vector<std::string> shown;
        std::vector<std::string> bars;
    };
    const std::vector<Case> cases = {
        {"an edit of the shown bar",
         [](LibraryStore& store) { store.mutate([](Library& library) { library.add(appShortcut("three")); }); },
         {"one", "two", "three"},
         {"A", "B"}},
        {"an edit through the bar's id",
         [&](LibraryStore& store) {
             // The id comes from the fixture's index, because the store's own list of bars is
             // still empty at this point.
             EXPECT_TRUE(store.mutate(index.bars[0].id, [](Library& library) { library.add(appShortcut("three")); }));
         },
         {"one", "two", "three"},
         {"A", "B"}},
        {"a new bar", [](LibraryStore& store) { EXPECT_TRUE(store.addBar("C")); }, {"one", "two"}, {"A", "B", "C"}},
        {"a flush at quit", [](LibraryStore& store) { store.flush(); }, {"one", "two"}, {"A", "B"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        emptySupportFolder();
        for (const auto& [name, bytes] : before) writeText(file(name), bytes);
        auto store = makeReadingStore();
        ASSERT_TRUE(store->isLoading());
        bool ran = false;
        store->whenLoaded([&] { ran = true; });
        test.change(*store);
        // The executor has not run yet, so the change itself must have finished the load,
        // including the whenLoaded callbacks. Had the edit gone to the empty library instead,
        // "one" and "two" would be lost at the next save.
        EXPECT_FALSE(store->isLoading());
        EXPECT_TRUE(ran);
        // The read's own handback finds it taken in and changes nothing.
        executor.runPending();
        // Writes out what is still waiting for the save delay, so that the files can be compared
        // with the store straight away.
        store->flush();
        EXPECT_EQ(names(store->library().shortcuts), test.shown);
        EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), test.shown);
        std::vector<std::string> barNames;
        for (const Bar& bar : barsOnDisk()) barNames.push_back(bar.name);
        EXPECT_EQ(barNames, test.bars);
        EXPECT_EQ(store->bars().size(), test.bars.size());
    }
}

TEST_F(LibraryStoreReadingTest, AStoreGoneWhileReadingLeavesTheFolderAsItWas) {
    const auto before = snapshot();
    // The store is destroyed as soon as it is made, while its read may still be under way and its
    // handback may be waiting in the executor.
    makeReadingStore().reset();
    // The handback of a store that is gone does nothing.
    executor.runPending();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(LibraryStoreReadingTest, AFolderUnderTheAppsThresholdIsReadAsTheStoreIsMade) {
    // The limit alone decides how the folder is read: with 0, as in the other tests, this same
    // folder goes through the executor; with the app's limit it is small enough to be read at
    // once.
    auto store = LibraryStore::standard(directory(), executor, LibraryStore::readAtOnceBytes);
    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"one", "two"}));
    // Nothing is queued: there is no handback to wait for, and a folder that read without repairs
    // causes no write.
    EXPECT_EQ(executor.pendingCount(), 0u);
}
