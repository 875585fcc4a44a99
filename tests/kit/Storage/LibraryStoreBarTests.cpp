// The library store's bars and their contents.
#include "LibraryStoreFixture.hpp"
#include "Storage/AtomicFile.hpp"

#include <cerrno>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

// Uses the mutate without a bar id: the edit shows at once and is written after the delay. The
// overload that takes an id has the edit on disk by the time it returns.
void addNamed(LibraryStore& store, const std::string& name) {
    store.mutate([&](Library& library) { library.add(appShortcut(name)); });
}

// Bars A ("library.json", shown), B and C, with no accounts file needed.
class LibraryStoreBarTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        // Writes only the index. None of the three library files exists until a test or the store
        // makes it, so bars start out missing, not empty.
        index = writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}, {"C", "library-0000000c.json"}});
        write("sessions.json", SessionIndex());
    }
    // The ids come from the fixture's own copy of the index, so they go on naming the same bars
    // after a store has reordered or removed its own.
    ID<Bar> a() const { return index.bars[0].id; }
    ID<Bar> b() const { return index.bars[1].id; }
    ID<Bar> c() const { return index.bars[2].id; }

    BarIndex index;
};

} // namespace

TEST_F(LibraryStoreBarTest, AnEditThatChangesNothingNotifiesNothingAndWritesNothing) {
    auto store = makeStore();
    Counter changes(store->libraryChanged());
    store->mutate([](Library&) {});
    EXPECT_TRUE(store->mutate(b(), [](Library&) {}));
    // Well past the 0.4 s after which a delayed write would reach the disk, so the files are
    // absent because nothing was queued.
    advance(*store, 2);
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(exists("library.json"));
    EXPECT_FALSE(exists("library-0000000b.json"));
}

TEST_F(LibraryStoreBarTest, AnEditOfTheShownBarThroughItsIdIsOnDiskWhenItReturns) {
    auto store = makeStore();
    Counter changes(store->libraryChanged());
    EXPECT_TRUE(store->mutate(a(), [](Library& library) { library.add(appShortcut("X")); }));
    // Read without advancing time or waiting for a worker, which is what shows that the write
    // happened inside the call.
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"X"});
    EXPECT_EQ(changes.count, 1);

    // When the write fails the edit is taken back.
    fs::remove(file("library.json"));
    // A folder at the file's place makes the write fail. This overload can then take the edit
    // back, because it learns the outcome before it returns.
    fs::create_directory(file("library.json"));
    EXPECT_FALSE(store->mutate(a(), [](Library& library) { library.add(appShortcut("Y")); }));
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"X"});
    EXPECT_EQ(store->saveError(), "The file \u201Clibrary.json\u201D couldn\u2019t be saved.");
}

TEST_F(LibraryStoreBarTest, AnEditOfTheShownBarWrittenOffTheMainThreadIsToldOnceOnDisk) {
    auto store = makeStore();
    Counter changes(store->libraryChanged());
    std::vector<bool> told;
    // With a callback the call does not wait for the disk: the edit is shown now, the file is
    // written on a worker, and the callback runs on a later turn of the executor.
    store->mutate(a(), [](Library& library) { library.add(appShortcut("X")); },
                  [&](bool written) { told.push_back(written); });
    // Shown at once, in one change; told on a later turn, with the file
    // written by then.
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"X"});
    EXPECT_EQ(changes.count, 1);
    // Holds even if the worker has already finished, since the callback needs a turn of the
    // executor, and none runs before runPending.
    EXPECT_TRUE(told.empty());
    store->waitForWrites();
    executor.runPending();
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"X"});

    // A write that fails keeps the edit, says why by the time it tells,
    // and the store tries again.
    fs::remove(file("library.json"));
    fs::create_directory(file("library.json"));
    store->mutate(a(), [](Library& library) { library.add(appShortcut("Y")); },
                  [&](bool written) {
                      told.push_back(written);
                      EXPECT_EQ(store->saveError(), "The file \u201Clibrary.json\u201D couldn\u2019t be saved.");
                  });
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"X", "Y"}));
    store->waitForWrites();
    executor.runPending();
    // The second true says that the edit stands, not that it is on disk. A refused write of the
    // shown bar stays waiting, and saveError and unsaved carry the reason.
    EXPECT_EQ(told, (std::vector<bool>{true, true}));
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(store->unsaved(), std::vector<std::string>{"The file \u201Clibrary.json\u201D couldn\u2019t be saved."});
    fs::remove(file("library.json"));
    // No new edit is made here. The store's own retry has to bring both names to disk and clear
    // the error.
    advance(*store, 3);
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(store->saveError(), std::nullopt);
    EXPECT_TRUE(store->unsaved().empty());

    // Another bar's change is read back at once, written off the main
    // thread too, and told once on disk.
    store->mutate(b(), [](Library& library) { library.add(appShortcut("B")); },
                  [&](bool written) { told.push_back(written); });
    EXPECT_EQ(told.size(), 2u);
    // The edit can be read back before its callback has run, so callers need not wait for the
    // write to see it.
    EXPECT_EQ(names(store->library(b())->shortcuts), std::vector<std::string>{"B"});
    store->waitForWrites();
    executor.runPending();
    EXPECT_EQ(told, (std::vector<bool>{true, true, true}));
    const std::optional<Library> other = libraryOnDisk("library-0000000b.json");
    ASSERT_TRUE(other);
    EXPECT_EQ(names(other->shortcuts), std::vector<std::string>{"B"});

    // One the disk refuses is taken back and told so.
    AtomicFile::setSync([](int) {
        errno = EIO;
        return -1;
    });
    store->mutate(b(), [](Library& library) { library.add(appShortcut("C")); },
                  [&](bool written) { told.push_back(written); });
    store->waitForWrites();
    executor.runPending();
    // Taken off only after waitForWrites, because the write runs on a worker. The replacement is
    // set for the whole process and would otherwise break later tests.
    AtomicFile::setSync(nullptr);
    // Here a failed write does give false: the edit of a bar that is not shown is taken back, so B
    // still holds just its earlier shortcut.
    EXPECT_EQ(told.back(), false);
    EXPECT_EQ(store->takeRefusedWrite(), "The file \u201Clibrary-0000000b.json\u201D couldn\u2019t be saved.");
    EXPECT_EQ(names(store->library(b())->shortcuts), std::vector<std::string>{"B"});
}

TEST_F(LibraryStoreBarTest, AHeldShownBarRefusesEditsThroughItsIdButKeepsPlainOnes) {
    writeText(file("library.json"), "damage");
    auto store = makeStore();
    // This overload promises an edit on disk, which a held bar cannot give because its damaged
    // file must not be written over; so it refuses and changes nothing in memory either.
    EXPECT_FALSE(store->mutate(a(), [](Library& library) { library.add(appShortcut("X")); }));
    EXPECT_EQ(store->library(), Library::empty());
    // The plain overload makes no such promise. The edit lives in memory, and even the flush below
    // leaves the damaged file as it is.
    addNamed(*store, "kept");
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"kept"});
    store->flush();
    EXPECT_EQ(readText(file("library.json")), "damage");
}

TEST_F(LibraryStoreBarTest, EditsDuringAPreviewGoToThePreviewOnly) {
    auto store = makeStore();
    store->startPreview(file("preview.json"), Library::empty());
    // The shown bar's id leads to the preview while one is running, and the edit is written at
    // once, to the preview's file. The real library stays empty.
    EXPECT_TRUE(store->mutate(a(), [](Library& library) { library.add(appShortcut("P")); }));
    EXPECT_EQ(names(libraryOnDisk("preview.json")->shortcuts), std::vector<std::string>{"P"});
    EXPECT_EQ(store->realLibrary(), Library::empty());
    // Other bars take no edits during a preview, so trying things out cannot change a real file.
    EXPECT_FALSE(store->mutate(b(), [](Library& library) { library.add(appShortcut("X")); }));
    EXPECT_FALSE(exists("library-0000000b.json"));
    EXPECT_EQ(store->library(a()), store->library());
}

TEST_F(LibraryStoreBarTest, AnotherBarIsEditedAsReadAndReadRepaired) {
    auto store = makeStore();
    Counter bars(store->barsChanged());
    // A missing file is made, holding the edit.
    EXPECT_TRUE(store->mutate(b(), [](Library& library) { library.add(appShortcut("X")); }));
    EXPECT_EQ(names(libraryOnDisk("library-0000000b.json")->shortcuts), std::vector<std::string>{"X"});

    // An account that no longer exists is written back as it was...
    ID<Session> gone = ID<Session>::make();
    Shortcut web = webShortcut("W", gone);
    write("library-0000000c.json", Library(1, {web}));
    // The edit is applied to the file as read, not to the repaired form. Otherwise adding "Y"
    // would silently erase the link that "W" has to its account.
    EXPECT_TRUE(store->mutate(c(), [](Library& library) { library.add(appShortcut("Y")); }));
    EXPECT_EQ(webTarget(*libraryOnDisk("library-0000000c.json"), web.id).sessionID, gone);
    // ...and read without it, the file untouched.
    std::string bytes = *readText(file("library-0000000c.json"));
    auto read = store->library(c());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(webTarget(*read, web.id).sessionID, std::nullopt);
    EXPECT_EQ(readText(file("library-0000000c.json")), bytes);
    // Repairing a bar that is not shown is a private matter of that read: no signal is sent, and
    // repairs() does not list it.
    EXPECT_EQ(bars.count, 0);
    EXPECT_EQ(store->repairs(), std::vector<Violation>{});
}

TEST_F(LibraryStoreBarTest, ReadingABar) {
    auto store = makeStore();
    // Not on disk yet. Reading the shown bar by its id must give the library in memory, with this
    // edit in it.
    addNamed(*store, "shown");
    writeText(file("library-0000000c.json"), "damage");
    EXPECT_EQ(store->library(a()), store->library());
    // A missing file reads as an empty library, while a damaged one and an unknown id read as
    // nothing. Callers can therefore tell an empty bar from one they must not touch.
    EXPECT_EQ(store->library(b()), Library::empty());
    EXPECT_EQ(store->library(c()), std::nullopt);
    EXPECT_EQ(readText(file("library-0000000c.json.corrupt")), "damage");
    EXPECT_EQ(store->library(ID<Bar>::make()), std::nullopt);
    EXPECT_FALSE(store->mutate(c(), [](Library& library) { library.add(appShortcut("X")); }));
    EXPECT_EQ(readText(file("library-0000000c.json")), "damage");
    EXPECT_EQ(log().back(), "not changing a shortcut on a bar that will not read: " + formatError);
}

TEST_F(LibraryStoreBarTest, MovingAShortcutToAnotherBar) {
    auto store = makeStore();
    Shortcut member = appShortcut("member");
    Shortcut inner = appShortcut("inner");
    // Two levels deep: G holds "member" and the group H, which holds "inner". shape writes this as
    // "G[member H[inner]]".
    Shortcut group = groupShortcut("G", {member, groupShortcut("H", {inner})});
    store->mutate([&](Library& library) { library.add(group); });
    write("library-0000000b.json", Library(1, {appShortcut("there")}));

    // A group member arrives at the end of the top level.
    EXPECT_TRUE(store->move(member.id, b()));
    EXPECT_EQ(shape(libraryOnDisk("library-0000000b.json")->shortcuts), "there member");
    EXPECT_EQ(shape(store->library().shortcuts), "G[H[inner]]");
    // A group brings its members.
    EXPECT_TRUE(store->move(group.id, c()));
    EXPECT_EQ(shape(libraryOnDisk("library-0000000c.json")->shortcuts), "G[H[inner]]");
    EXPECT_EQ(store->library(), Library::empty());
    // The shown bar's file follows after the delay.
    advance(*store, 0.4);
    EXPECT_EQ(libraryOnDisk("library.json"), Library::empty());
}

TEST_F(LibraryStoreBarTest, AMoveThatCannotBeMadeChangesNothing) {
    struct Row {
        const char* name;
        std::function<void(LibraryStoreBarTest&, LibraryStore&)> prepare;
        std::function<bool(LibraryStoreBarTest&, LibraryStore&, ID<Shortcut>)> move;
        // No text means that the refusal must leave the log empty, not merely that the text is
        // left unchecked.
        std::optional<std::string> logged;
    };
    const Row rows[] = {
        {"into the shown bar", [](auto&, auto&) {}, [](auto& t, auto& s, auto id) { return s.move(id, t.a()); },
         std::nullopt},
        {"to no bar", [](auto&, auto&) {}, [](auto&, auto& s, auto id) { return s.move(id, ID<Bar>::make()); },
         std::nullopt},
        {"a shortcut the shown bar does not hold", [](auto&, auto&) {},
         [](auto& t, auto& s, auto) { return s.move(ID<Shortcut>::make(), t.b()); }, std::nullopt},
        {"during a preview",
         [](auto& t, auto& s) {
             t.write("preview.json", Library::empty());
             s.startPreview(t.file("preview.json"), Library::empty());
         },
         [](auto& t, auto& s, auto id) { return s.move(id, t.b()); }, std::nullopt},
        {"into a bar that will not read", [](auto& t, auto&) { writeText(t.file("library-0000000b.json"), "damage"); },
         [](auto& t, auto& s, auto id) { return s.move(id, t.b()); },
         "not moving a shortcut into a bar that will not read: " + formatError},
        {"into a bar that already holds it (an earlier move stopped halfway)",
         [](auto& t, auto& s) { t.write("library-0000000b.json", s.library()); },
         [](auto& t, auto& s, auto id) { return s.move(id, t.b()); },
         "not moving a shortcut into a bar that already holds it"},
        {"into a bar that already holds a member of it",
         [](auto& t, auto& s) { t.write("library-0000000b.json", Library(1, s.library().shortcuts[0].target.groupTarget()->members)); },
         [](auto& t, auto& s, auto id) { return s.move(id, t.b()); },
         "not moving a shortcut into a bar that already holds it"},
        {"into a bar whose file cannot be read at all",
         [](auto& t, auto&) { fs::create_directory(t.file("library-0000000b.json")); },
         [](auto& t, auto& s, auto id) { return s.move(id, t.b()); },
         "not moving a shortcut into a bar that will not read: The file \u201Clibrary-0000000b.json\u201D couldn\u2019t be opened."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Keeps the index and the sessions from SetUp and clears the rest, including the folder
        // that the last row puts in a library file's place.
        for (const std::string& name : filesInFolder()) {
            if (name != "bars.json" && name != "sessions.json") fs::remove_all(file(name));
        }
        clearLog();
        Shortcut group = groupShortcut("G", {appShortcut("member")});
        write("library.json", Library(1, {group}));
        auto store = makeStore();
        // Runs after the store has loaded library.json, so a row's damage affects the receiving
        // bar only and the shown bar keeps its group.
        row.prepare(*this, *store);
        // Every file as it was (a damaged file's copy aside is the load's).
        auto before = snapshot();
        // Drops what loading and preparing have logged, so that the last line can only come from
        // the move.
        clearLog();

        EXPECT_FALSE(row.move(*this, *store, group.id));
        // Asks for the real library because in the preview row library() would give the preview.
        EXPECT_EQ(shape(store->realLibrary().shortcuts), "G[member]");
        store->endPreview();
        // Gives a write queued by mistake the time to reach the disk before the files are
        // compared.
        advance(*store, 2);
        EXPECT_EQ(snapshot(false), before);
        EXPECT_EQ(log().empty() ? std::nullopt : std::optional(log().back()), row.logged);
    }
}

TEST_F(LibraryStoreBarTest, SwitchingBars) {
    auto store = makeStore();
    Counter loadStates(store->loadStateChanged());
    addNamed(*store, "on A");
    // The shown bar again: nothing is read, flushed or written.
    store->activate(a());
    EXPECT_FALSE(exists("library.json"));

    // Another bar: pending writes first, then its own file.
    write("library-0000000b.json", Library(1, {appShortcut("on B")}));
    store->startPreview(file("preview.json"), Library::empty());
    addNamed(*store, "in preview");
    // Switching ends the preview and first writes what is waiting on both sides: "in preview" to
    // the preview's file and "on A" to the real one.
    store->activate(b());
    EXPECT_FALSE(store->isPreviewing());
    EXPECT_EQ(names(libraryOnDisk("preview.json")->shortcuts), std::vector<std::string>{"in preview"});
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"on A"});
    EXPECT_EQ(store->activeBarID(), b());
    EXPECT_EQ(store->activeBar()->name, "B");
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"on B"});
    EXPECT_EQ(store->loadState(), LibraryStore::LoadState::loaded());
    // The choice of bar is saved with the usual delay, unlike the two libraries, which were
    // written during the switch.
    advance(*store, 0.4);
    EXPECT_EQ(read<BarIndex>("bars.json")->activeID, b());

    // A missing file is fresh; a damaged one is copied aside and held.
    store->activate(c());
    EXPECT_EQ(store->loadState(), LibraryStore::LoadState::fresh());
    writeText(file("library.json"), "damage");
    store->activate(a());
    EXPECT_EQ(store->loadState(), LibraryStore::LoadState::unreadable(file("library.json.corrupt"), formatError));
    EXPECT_EQ(store->library(), Library::empty());
    EXPECT_TRUE(store->isHeldAfterCorruption());
    // One change for each real switch: loaded for B, fresh for C, unreadable for A. Choosing A
    // while it was already shown added none.
    EXPECT_EQ(loadStates.count, 3);
}

TEST_F(LibraryStoreBarTest, SwitchingShowsTheNewBarsRepairsAndEndsARelease) {
    writeText(file("library.json"), "damage");
    auto store = makeStore();
    // Lifts the hold on the damaged bar. The test then shows that this holds for that one load and
    // not for every later visit to the bar.
    store->startFreshAfterCorruption();
    EXPECT_FALSE(store->isHeldAfterCorruption());
    Shortcut first = appShortcut("X");
    // Two shortcuts with the same id, which the load has to repair and report as one duplicate.
    write("library-0000000b.json", Library(1, {first, sameID(first, "X again", Target::divider())}));
    clearLog();
    store->activate(b());
    EXPECT_EQ(store->repairs(), std::vector<Violation>{Violation::duplicateShortcut(first.id)});
    EXPECT_EQ(log(), std::vector<std::string>{});
    writeText(file("library.json"), "damage again");
    store->activate(a());
    EXPECT_TRUE(store->isHeldAfterCorruption());
    // The list still shows B's repair: an unreadable file gives no library to repair, and loading
    // it does not clear the list.
    EXPECT_EQ(store->repairs(), std::vector<Violation>{Violation::duplicateShortcut(first.id)});
    // The first damage already has the plain ".corrupt" name and the bytes differ, so this copy
    // gets the number 2.
    EXPECT_EQ(readText(file("library.json.corrupt-2")), "damage again");
}

TEST_F(LibraryStoreBarTest, RemovingBars) {
    struct Row {
        const char* name;
        // All three numbers are positions in the index before the removal. In the first row bar 1
        // shows afterwards, although it then stands at position 0, so the check compares ids.
        int shown;
        int removed;
        int shownAfter;
    };
    const Row rows[] = {
        {"the shown first bar: the second shows", 0, 0, 1},
        {"another bar: the shown one stays", 0, 1, 0},
        {"the shown last bar: the first shows", 2, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emptySupportFolder();
        index.activeID = index.bars[static_cast<std::size_t>(row.shown)].id;
        write("bars.json", index);
        // Each library holds one shortcut named after its bar, so the trashed file shows whose
        // content it was.
        for (const Bar& bar : index.bars) write(bar.file, Library(1, {appShortcut(bar.name)}));
        writeText(file(index.bars[static_cast<std::size_t>(row.removed)].file + ".corrupt"), "an old copy");
        auto store = makeStore();
        Counter bars(store->barsChanged());
        // The desktop's trash, standing in: the file moves there.
        std::vector<std::string> trashed;
        store->trashFile = [&](const std::string& path) {
            trashed.push_back(path);
            std::filesystem::rename(path, folder / "trashed.json");
            return true;
        };

        store->removeBar(index.bars[static_cast<std::size_t>(row.removed)].id);
        EXPECT_EQ(store->activeBarID(), index.bars[static_cast<std::size_t>(row.shownAfter)].id);
        EXPECT_EQ(store->bars().size(), 2u);
        // One signal in every row, also when removing the shown bar switches to another one at the
        // same time.
        EXPECT_EQ(bars.count, 1);
        const Bar& removed = index.bars[static_cast<std::size_t>(row.removed)];
        EXPECT_FALSE(exists(removed.file));
        EXPECT_EQ(trashed, std::vector<std::string>{file(removed.file).string()});
        EXPECT_EQ(names(Library::fromBytes(*readText(folder / "trashed.json")).shortcuts),
                  std::vector<std::string>{removed.name});
        // Only the library file goes to the trash; a copy put aside from earlier damage is left
        // for the user.
        EXPECT_TRUE(exists(removed.file + ".corrupt"));
        advance(*store, 0.4);
        EXPECT_EQ(barsOnDisk(), store->bars());
    }
}

TEST_F(LibraryStoreBarTest, ARemovedBarsFileTheTrashDoesNotTakeIsDeletedAndAFolderInItsPlaceStays) {
    writeBars({{"A", "library.json"}, {"B", "library-0000000b.json"}, {"C", "library-0000000c.json"}});
    write("library.json", Library::empty());
    write("library-0000000b.json", Library(1, {appShortcut("onB")}));
    // A folder at the place of C's file. The store did not make it, so removing the bar must leave
    // it alone.
    std::filesystem::create_directory(file("library-0000000c.json"));
    auto store = makeStore();
    int asked = 0;
    store->trashFile = [&](const std::string&) {
        ++asked;
        return false;
    };
    store->removeBar(store->bars()[1].id);
    EXPECT_FALSE(exists("library-0000000b.json")) << "left behind, it would fill the next bar given its name";
    // Position 1 again, but now it is C: the list moved up when B was removed.
    store->removeBar(store->bars()[1].id);
    EXPECT_TRUE(std::filesystem::is_directory(file("library-0000000c.json")));
    // The trash was asked for B's file alone; the folder was not even offered to it.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(store->bars().size(), 1u);
}

TEST_F(LibraryStoreBarTest, TheLastBarAndUnknownBarsStay) {
    // Replaces the index of three bars from SetUp before a store reads it.
    writeBars({{"Only", "library.json"}});
    write("library.json", Library::empty());
    auto store = makeStore();
    Counter bars(store->barsChanged());
    store->removeBar(store->bars()[0].id);
    store->removeBar(ID<Bar>::make());
    store->renameBar(ID<Bar>::make(), "nobody");
    EXPECT_EQ(store->bars().size(), 1u);
    EXPECT_TRUE(exists("library.json"));
    EXPECT_EQ(bars.count, 0);
}

TEST_F(LibraryStoreBarTest, AddingRenamingAndReorderingBars) {
    auto store = makeStore();
    Counter bars(store->barsChanged());
    auto first = store->addBar("Same");
    auto second = store->addBar("Same");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    ASSERT_EQ(store->bars().size(), 5u);
    EXPECT_EQ(store->bars()[3].id, *first);
    EXPECT_EQ(store->bars()[4].id, *second);
    // Two bars may share a name but never a file, or an edit of one would show up in the other.
    EXPECT_NE(store->bars()[3].file, store->bars()[4].file);
    EXPECT_TRUE(LibraryFiles::isSystemName(store->bars()[3].file));
    EXPECT_EQ(store->activeBarID(), a());
    EXPECT_EQ(store->library(*first), Library::empty());
    EXPECT_EQ(bars.count, 2);

    store->renameBar(b(), "  spaced  ");
    EXPECT_EQ(store->bars()[1].name, "  spaced  ");
    store->renameBar(b(), "  spaced  ");
    store->renameBar(c(), "");
    EXPECT_EQ(store->bars()[2].name, "");
    // Two signals from adding and one for each of the three renames, including the one that
    // repeats the same name. Names are taken as given: spaces are kept and an empty name is
    // allowed.
    EXPECT_EQ(bars.count, 5);
    advance(*store, 0.4);
    EXPECT_EQ(barsOnDisk(), store->bars());

    // An order that stays as it was writes nothing.
    fs::remove(file("bars.json"));
    // The destination counts gaps in the list before the move, so putting the first bar before
    // position 1 leaves it where it is.
    store->moveBars({0}, 1);
    advance(*store, 1);
    EXPECT_FALSE(exists("bars.json"));
    EXPECT_EQ(bars.count, 5);
    // A destination below the start leaves the first bar first, so it sends no signal. The next
    // call, with 5 as the end of the list, is the one that takes the count from 5 to 6.
    store->moveBars({0}, -3);
    store->moveBars({0}, 5);
    EXPECT_EQ(store->bars().back().id, a());
    EXPECT_EQ(store->activeBarID(), a());
    EXPECT_EQ(bars.count, 6);
    advance(*store, 0.4);
    EXPECT_EQ(barsOnDisk(), store->bars());
}

// A bar's "file" that the store did not make is listed but never used as a
// path: not read, written, copied or deleted.
TEST_F(LibraryStoreBarTest, ABarWhoseFileNameIsNotTheStoresIsNeverTouched) {
    struct Row {
        const char* name;
        std::string file;
    };
    const Row rows[] = {
        {"outside the folder", "../outside.json"},
        {"another of the store's files", "sessions.json"},
        {"upper-case digits", "library-0000000B.json"},
        {"a path inside the folder", "sub/library-0000000d.json"},
        {"a file another bar lists", "library-0000000c.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emptySupportFolder();
        fs::create_directories(file("sub"));
        // The name goes into the index exactly as the row gives it, as if the file had been edited
        // by hand.
        BarIndex odd = writeBars({{"A", "library.json"}, {"Odd", row.file}, {"C", "library-0000000c.json"}});
        write("sessions.json", SessionIndex());
        // sessions.json has to stay valid because the store reads it as well, so that row compares
        // the file's own bytes instead.
        if (row.file != "sessions.json") writeText(file(row.file), "{ not mine");
        std::string sessionsBytes = *readText(file("sessions.json"));
        ID<Bar> oddID = odd.bars[1].id;
        auto store = makeStore();
        addNamed(*store, "X");

        EXPECT_EQ(store->library(oddID), std::nullopt);
        EXPECT_FALSE(store->mutate(oddID, [](Library& library) { library.add(appShortcut("Y")); }));
        EXPECT_FALSE(store->move(store->library().shortcuts[0].id, oddID));
        // With one bar that cannot be read, questions across all bars get no answer at all, since
        // a partial one could pass for "not used anywhere".
        EXPECT_EQ(store->usage(ID<Session>::make()), std::nullopt);
        EXPECT_EQ(store->sessionIDsAcrossBars(), std::nullopt);

        store->activate(oddID);
        EXPECT_EQ(store->loadState(),
                  LibraryStore::LoadState::unreadable(
                      std::nullopt, "The file \u201C" + row.file + "\u201D isn\u2019t a library file this app made."));
        // Goes into memory only. The odd bar is held while shown, so this edit must reach neither
        // the named file nor any other.
        addNamed(*store, "Z");
        // Would lift the hold from a damaged file of the store's own. Here the name itself is the
        // reason, so the bar stays held and the flush writes nothing.
        store->startFreshAfterCorruption();
        EXPECT_TRUE(store->isHeldAfterCorruption());
        store->flush();
        store->activate(a());
        // Removing the bar takes it off the list but must leave the file it names in place.
        store->removeBar(oddID);
        store->flush();

        EXPECT_EQ(readText(file(row.file)), row.file == "sessions.json" ? sessionsBytes : "{ not mine");
        EXPECT_FALSE(exists(row.file + ".corrupt"));
        // "X" was written when the store switched away from A. "Z", added while the odd bar was
        // shown, must not have slipped into A's file.
        EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"X"});
    }
}
