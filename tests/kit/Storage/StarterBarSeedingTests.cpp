/*
 * Checks that a library store is given its starter bars on a first launch and refused them once
 * its folder holds earlier files, mostly by opening a second store on what the first one flushed.
 */
#include "Links/StarterBar.hpp"

#include "LibraryStoreFixture.hpp"

using namespace vellquin;
using namespace vellquin::testing;

namespace {

std::vector<std::string> barNames(const LibraryStore& store) {
    std::vector<std::string> out;
    // Keeps the store's order, so the comparisons below also fail when the bars are swapped.
    for (const Bar& bar : store.bars()) out.push_back(bar.name);
    return out;
}

} // namespace

using StarterBarSeeding = LibraryStoreTest;

TEST_F(StarterBarSeeding, AFirstLaunchGetsWorkShowingAndPersonalBehindIt) {
    auto store = makeStore();
    ASSERT_TRUE(store->isFirstLaunch());
    EXPECT_TRUE(StarterBar::seed(*store));

    EXPECT_EQ(barNames(*store), (std::vector<std::string>{"Work", "Personal"}));
    EXPECT_EQ(store->activeBarID(), store->bars().front().id);
    EXPECT_EQ(names(store->library().shortcuts), names(StarterBar::work()));
    auto personal = store->library(store->bars().back().id);
    ASSERT_TRUE(personal);
    EXPECT_EQ(names(personal->shortcuts), names(StarterBar::personal()));

    // Everything reaches disk, and the next start is no first launch.
    store->flush();
    // Let go before the next store opens, so that one can only know what was flushed.
    store.reset();
    auto again = makeStore();
    EXPECT_FALSE(again->isFirstLaunch());
    EXPECT_FALSE(StarterBar::seed(*again));
    EXPECT_EQ(barNames(*again), (std::vector<std::string>{"Work", "Personal"}));
}

TEST_F(StarterBarSeeding, EmptiedBarsNeverGetTheStartersAgain) {
    {
        // Lives in its own block, so it is gone before library.json is deleted and cannot write it
        // back.
        auto store = makeStore();
        ASSERT_TRUE(StarterBar::seed(*store));
        // The person removes Personal and empties Work, then deletes the file.
        store->removeBar(store->bars().back().id);
        store->mutate([](Library& library) { library.shortcuts.clear(); });
        store->flush();
    }
    std::filesystem::remove(file("library.json"));
    auto store = makeStore();
    EXPECT_FALSE(store->isFirstLaunch());
    EXPECT_FALSE(StarterBar::seed(*store));
    // The missing library reads as empty, not as a reason to seed.
    EXPECT_TRUE(store->library().shortcuts.empty());
}

TEST_F(StarterBarSeeding, AnEarlierIndexFileMeansNoFirstLaunch) {
    // The only file written here: its presence alone must rule out a first launch.
    write("presets.json", BarIndex::standard());
    auto store = makeStore();
    EXPECT_FALSE(store->isFirstLaunch());
    EXPECT_FALSE(StarterBar::seed(*store));
}
