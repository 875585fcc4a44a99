// The library store: construction, load states, saving, the hold after a
// damaged file, the preview and the edit request.
#include "LibraryStoreFixture.hpp"
#include "Support/ReplacingOccurrences.hpp"

#include <sys/stat.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

// Takes the list by value and moves it into the library, so callers can pass a temporary without a
// copy.
Library libraryOf(std::vector<Shortcut> shortcuts) {
    return Library(1, std::move(shortcuts));
}

// A library file of an older build, with its accounts beside the shortcuts.
std::string legacyLibrary(const std::vector<Session>& accounts, const std::vector<Shortcut>& shortcuts = {}) {
    Json json = libraryOf(shortcuts).toJSON();
    json["sessions"] = toJSON(accounts);
    return JSONWriter::pretty(json);
}

} // namespace

TEST_F(LibraryStoreTest, AnEmptyFolderGetsTheStandardBarAndNoAccounts) {
    auto store = makeStore();
    EXPECT_TRUE(store->isFirstLaunch());
    EXPECT_EQ(store->loadState(), LibraryStore::LoadState::fresh());
    EXPECT_EQ(store->repairs(), std::vector<Violation>{});
    ASSERT_EQ(store->bars().size(), 1u);
    EXPECT_EQ(store->bars()[0].name, "Shortcuts");
    EXPECT_EQ(store->bars()[0].file, "library.json");
    EXPECT_EQ(store->activeBarID(), store->bars()[0].id);
    EXPECT_EQ(store->activeBar(), store->bars()[0]);

    // The first save is due 0.4 s after the start: nothing is written at 0.35 s, and the files
    // appear with the last 0.05 s.
    advance(*store, 0.35);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{});
    advance(*store, 0.05);
    // There is no library.json, because the empty library has not been edited. Its absence is not
    // logged as a problem either.
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"bars.json", "bars.json.last-good", "sessions.json"}));
    EXPECT_EQ(barsOnDisk(), store->bars());
    EXPECT_EQ(read<BarIndex>("bars.json")->activeID, store->bars()[0].id);
    EXPECT_EQ(sessionsOnDisk(), std::vector<Session>{});
    EXPECT_EQ(log(), std::vector<std::string>{});

    // The next start is no first launch, and finds the same bar.
    auto again = makeStore();
    EXPECT_FALSE(again->isFirstLaunch());
    EXPECT_EQ(again->bars(), store->bars());
}

TEST_F(LibraryStoreTest, AnIndexUnderItsEarlierNameIsAdopted) {
    BarIndex index = writeBars({{"Work", "library-0000000a.json"}, {"Home", "library.json"}});
    // The index is written under its present name and then renamed, so the folder looks as an
    // older build would have left it.
    fs::rename(file("bars.json"), file("presets.json"));
    auto store = makeStore();
    EXPECT_FALSE(store->isFirstLaunch());
    EXPECT_EQ(store->bars(), index.bars);
    // The index that read is kept as the last good copy at once.
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"bars.json", "bars.json.last-good"}));
    EXPECT_EQ(read<BarIndex>("bars.json.last-good"), index);
}

TEST_F(LibraryStoreTest, AnIndexNamingNoBarShowsTheFirstAndKeepsItsFileUntilTheNextIndexWrite) {
    BarIndex index = writeBars({{"Work", "library-0000000a.json"}, {"Home", "library.json"}});
    // A fresh id that none of the bars has, written back into the index so that its choice of
    // shown bar leads nowhere.
    index.activeID = ID<Bar>::make();
    write("bars.json", index);
    auto store = makeStore();
    EXPECT_EQ(store->activeBarID(), index.bars[0].id);
    advance(*store, 1);
    EXPECT_EQ(read<BarIndex>("bars.json"), index);
}

TEST_F(LibraryStoreTest, AccountsAreGatheredFromOlderLibraryFilesAndTheIdsTheyUse) {
    Session mail(ID<Session>::make(), "Mail", 5);
    Session work(ID<Session>::make(), "Work");
    // The same id as mail but another name and colour, found in the second bar's file: the first
    // copy has to win.
    Session laterCopy(mail.id, "Mail again", 1);
    ID<Session> unnamed = ID<Session>::make();
    writeBars({{"One", "library.json"}, {"Two", "library-0000000b.json"}});
    writeText(file("library.json"), legacyLibrary({mail, work}, {webShortcut("page", work.id)}));
    writeText(file("library-0000000b.json"),
              legacyLibrary({laterCopy}, {groupShortcut("G", {webShortcut("inner", unnamed)})}));

    auto store = makeStore();
    // In order of first appearance; a later copy of an id is dropped; an id
    // that only a shortcut names comes back without a name; colours spread.
    const std::vector<Session> expected{mail, Session(work.id, "Work", 0), Session(unnamed, "", 1)};
    EXPECT_EQ(store->sessions(), expected);
    EXPECT_EQ(store->loadState(), LibraryStore::LoadState::loaded());
    // The shown page names Work, which is among the gathered accounts, so the repair finds no
    // missing account.
    EXPECT_EQ(store->repairs(), std::vector<Violation>{});
    advance(*store, 0.4);
    EXPECT_EQ(sessionsOnDisk(), expected);

    // The library's next write has its own fields only.
    store->mutate([](Library& library) { library.add(appShortcut("new")); });
    store->flush();
    // The save drops the old key from the library file, so from then on the accounts file is the
    // only place of the two that has them.
    EXPECT_FALSE(JSONReader::parse(*readText(file("library.json"))).contains("sessions"));
}

TEST_F(LibraryStoreTest, AccountsUnderKeysSpelledWithEscapesAreGatheredToo) {
    Session mail(ID<Session>::make(), "Mail", 0);
    ID<Session> unnamed = ID<Session>::make();
    writeBars({{"One", "library.json"}, {"Two", "library-0000000b.json"}});
    // The shown bar has no accounts, so what is found can only come from the second bar's file.
    write("library.json", libraryOf({appShortcut("plain")}));
    // The same keys, each with one letter written as an escape.
    std::string escaped = legacyLibrary({mail}, {webShortcut("page", unnamed)});
    escaped = replacingOccurrences(escaped, "\"sessions\"", "\"se\\u0073sions\"");
    escaped = replacingOccurrences(escaped, "\"sessionID\"", "\"session\\u0049D\"");
    writeText(file("library-0000000b.json"), escaped);

    auto store = makeStore();
    // The unnamed account gets 1 because Mail, ahead of it, already has 0.
    EXPECT_EQ(store->sessions(), (std::vector<Session>{mail, Session(unnamed, "", 1)}));
}

TEST_F(LibraryStoreTest, ADamagedAccountsFileIsRebuiltNotEmptied) {
    Session mail(ID<Session>::make(), "Mail", 2);
    ID<Session> used = ID<Session>::make();
    writeBars({{"One", "library.json"}});
    // The library file still has Mail beside the shortcuts and names a second account only through
    // the page. Together they are enough to rebuild the list without the accounts file.
    writeText(file("library.json"), legacyLibrary({mail}, {webShortcut("page", used)}));
    writeText(file("sessions.json"), "{ damaged");

    auto store = makeStore();
    // Mail keeps colour 2, and the account known only by its id gets 0 and an empty name.
    EXPECT_EQ(store->sessions(), (std::vector<Session>{mail, Session(used, "", 0)}));
    // The shortcut keeps its account: it is known again.
    EXPECT_EQ(webTarget(store->library(), store->library().shortcuts[0].id).sessionID, used);
    // The damaged bytes are copied aside before the rebuilt list replaces them at the next save.
    EXPECT_EQ(readText(file("sessions.json.corrupt")), "{ damaged");
    advance(*store, 0.4);
    EXPECT_EQ(sessionsOnDisk(), store->sessions());
}

TEST_F(LibraryStoreTest, RepairsOnLoadAreLoggedKeptAndWrittenOnlyWithTheNextEdit) {
    Shortcut first = appShortcut("A");
    ID<Session> gone = ID<Session>::make();
    Shortcut web = webShortcut("W", gone);
    // Two faults in one file: a second shortcut with the id of the first, and a page whose account
    // is not in the accounts file.
    Library onDisk = libraryOf({first, sameID(first, "A again", Target::divider()), web});
    writeBars({{"One", "library.json"}});
    write("sessions.json", SessionIndex());
    write("library.json", onDisk);
    std::string bytes = *readText(file("library.json"));

    auto store = makeStore();
    // The order matters, since both the repairs and the log are compared as lists: the duplicate
    // comes first, then the missing account.
    const std::vector<Violation> expected{Violation::duplicateShortcut(first.id),
                                          Violation::danglingSession(gone, web.id)};
    EXPECT_EQ(store->repairs(), expected);
    EXPECT_EQ(store->loadState(), LibraryStore::LoadState::loaded());
    // The later duplicate is dropped whole, while the page stays and loses only its account.
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"A", "W"}));
    EXPECT_EQ(log(), (std::vector<std::string>{"repaired on load: " + expected[0].description(),
                                               "repaired on load: " + expected[1].description()}));
    advance(*store, 2);
    // Two seconds are five times the save delay, so a repair that asked for a save would have
    // changed the bytes by now.
    EXPECT_EQ(readText(file("library.json")), bytes);

    store->mutate([](Library& library) { library.add(appShortcut("B")); });
    store->flush();
    // The edit saves the library as it is in memory, so the repairs reach the file together with
    // "B".
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), (std::vector<std::string>{"A", "W", "B"}));
}

TEST_F(LibraryStoreTest, ADamagedOrNewerShownFileIsHeldUntilAFreshStart) {
    struct Row {
        const char* name;
        std::string content;
    };
    const Row rows[] = {
        {"not JSON", "{ damaged"},
        {"a newer schema", R"({"schemaVersion": 2, "shortcuts": []})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Folder and log start empty for each row. Otherwise the second row would find the
        // ".corrupt" copy and the log line of the first.
        emptySupportFolder();
        clearLog();
        writeBars({{"One", "library.json"}});
        writeText(file("library.json"), row.content);

        auto store = makeStore();
        Counter held(store->heldChanged());
        // The state carries the place of the copy and the reason. A newer schema gives the same
        // reason as text that is not JSON, although it parses.
        EXPECT_EQ(store->loadState(), LibraryStore::LoadState::unreadable(file("library.json.corrupt"), formatError));
        EXPECT_TRUE(store->isHeldAfterCorruption());
        EXPECT_EQ(store->library(), Library::empty());
        EXPECT_EQ(readText(file("library.json.corrupt")), row.content);
        EXPECT_EQ(log(), std::vector<std::string>{"library.json is unreadable: " + formatError});

        // Edits stay in memory; neither the delay nor a flush writes them.
        store->mutate([](Library& library) { library.add(appShortcut("kept in memory")); });
        // Both ways to save are tried, the delay and the flush, because either could overwrite the
        // only file that still has the user's shortcuts.
        advance(*store, 2);
        store->flush();
        EXPECT_EQ(readText(file("library.json")), row.content);
        // Holding back is not a failed save, so no error is reported.
        EXPECT_EQ(store->saveError(), std::nullopt);

        store->startFreshAfterCorruption();
        EXPECT_FALSE(store->isHeldAfterCorruption());
        EXPECT_EQ(held.count, 1);
        // The delay counts from the release, not from the edit made more than 2 s earlier: nothing
        // is written at 0.35 s, and the file is replaced at 0.4 s.
        advance(*store, 0.35);
        EXPECT_EQ(readText(file("library.json")), row.content);
        advance(*store, 0.05);
        EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"kept in memory"});
        // The load state tells how the load went, so it stays unreadable after the release.
        // Whether saving is held back has to be asked separately.
        EXPECT_EQ(store->loadState().kind, Kind::unreadable);
        EXPECT_EQ(readText(file("library.json.corrupt")), row.content);
    }
}

TEST_F(LibraryStoreTest, AFreshStartNeedsAHeldFileWhoseCopyIsInPlace) {
    writeBars({{"One", "library.json"}});
    writeText(file("library.json"), "damage");
    auto store = makeStore();
    // Without the copy, library.json has the only damaged bytes left. Letting go now would lose
    // them at the next save, so the call must change nothing.
    fs::remove(file("library.json.corrupt"));
    store->mutate([](Library& library) { library.add(appShortcut("A")); });
    store->startFreshAfterCorruption();
    EXPECT_TRUE(store->isHeldAfterCorruption());
    advance(*store, 2);
    store->flush();
    EXPECT_EQ(readText(file("library.json")), "damage");

    // Not held: nothing to release.
    fs::remove(file("library.json"));
    auto fresh = makeStore();
    Counter held(fresh->heldChanged());
    fresh->startFreshAfterCorruption();
    EXPECT_EQ(held.count, 0);
    advance(*fresh, 2);
    // The call on a store that holds nothing must not ask for a save either, or an empty
    // library.json would appear within the 2 s.
    EXPECT_FALSE(exists("library.json"));
}

TEST_F(LibraryStoreTest, AFlushWritesEverythingAtOnceAndTakesTheWriteOutcome) {
    auto store = makeStore();
    store->mutate([](Library& library) { library.add(appShortcut("A")); });
    store->flush();
    // No time has been advanced, so the flush does not wait for the delay or for the later check
    // on the outcome.
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"A"});
    EXPECT_EQ(barsOnDisk(), store->bars());
    EXPECT_TRUE(exists("sessions.json"));
    EXPECT_EQ(store->saveError(), std::nullopt);
    // A store let go with a change pending writes nothing.
    store->mutate([](Library& library) { library.add(appShortcut("B")); });
    // The edit "B" has not been flushed. Destroying the store has to cancel its waiting tasks, so
    // callers that want the edit kept must flush first.
    store.reset();
    // The executor is advanced directly, since there is no store left to pass to the helper.
    executor.advance(seconds(5));
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"A"});
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(LibraryStoreTest, AFailedWriteReachesSaveErrorAfterTheCheckAndARetryClearsIt) {
    auto store = makeStore();
    Counter changes(store->saveErrorChanged());
    // A folder standing at the file's path makes the write fail.
    fs::create_directory(file("library.json"));
    store->mutate([](Library& library) { library.add(appShortcut("A")); });
    // The write is due at 0.4 s, but its outcome is only looked at 0.6 s after the edit. At 0.55 s
    // the failure has happened and is not yet reported.
    advance(*store, 0.55);
    EXPECT_EQ(store->saveError(), std::nullopt);
    advance(*store, 0.05);
    const std::string error = "The file \u201Clibrary.json\u201D couldn\u2019t be saved.";
    EXPECT_EQ(store->saveError(), error);
    // A failed save does not touch the load state, which is still that of the empty folder at the
    // start.
    EXPECT_EQ(store->loadState(), LibraryStore::LoadState::fresh());

    // The file store tries again; once the disk takes it, saveError clears.
    fs::remove(file("library.json"));
    advance(*store, 2);
    EXPECT_EQ(names(libraryOnDisk("library.json")->shortcuts), std::vector<std::string>{"A"});
    EXPECT_EQ(store->saveError(), std::nullopt);
    // One change when the error was set and one when it was cleared.
    EXPECT_EQ(changes.count, 2);
}

TEST_F(LibraryStoreTest, EditsThatKeepComingAreWrittenOncePerDelayAndCheckedOnceAfterTheLast) {
    auto store = makeStore();
    // Gets the first save of the index and the accounts out of the way, so that the task count
    // below concerns the library alone.
    store->flush();
    int writes = 0;
    std::optional<std::string> lastSeen;
    // Edits come at 0, 0.1 and so on up to 1.9 s. The delay starts at the first unsaved edit and
    // is not restarted by later ones, so writes fall at 0.4, 0.8, 1.2, 1.6 and 2.0 s: five in all.
    // Restarting it at each edit would put off the save until they stopped.
    for (int i = 1; i <= 20; ++i) {
        store->mutate([i](Library& library) { library.add(appShortcut(std::to_string(i))); });
        advance(*store, 0.1);
        auto onDisk = readText(file("library.json"));
        // Both values are absent until the first write, so a file that does not exist yet is not
        // counted.
        if (onDisk != lastSeen) ++writes;
        lastSeen = onDisk;
    }
    EXPECT_EQ(writes, 5);
    // One check, 0.6 s after the last edit: it is the only task left.
    EXPECT_EQ(executor.pendingCount(), 1u);
    // The last edit was at 1.9 s and the clock stands at 2.0 s, so the check is due at 2.5 s,
    // exactly where this step ends.
    advance(*store, 0.5);
    EXPECT_EQ(executor.pendingCount(), 0u);
    EXPECT_EQ(libraryOnDisk("library.json")->shortcuts.size(), 20u);
}

TEST_F(LibraryStoreTest, WithoutAFolderOnlyTheGivenFileIsKept) {
    write("shown.json", libraryOf({appShortcut("A")}));
    // The flag is what isTemporary reports. Without a folder there is no index to read, so the
    // store has no bars and none is shown.
    LibraryStore store(std::make_unique<JSONStore<Library>>(file("shown.json"), 0.4, executor), true, std::nullopt,
                       executor);
    EXPECT_TRUE(store.isTemporary());
    EXPECT_FALSE(store.isFirstLaunch());
    EXPECT_EQ(store.bars(), std::vector<Bar>{});
    EXPECT_EQ(store.activeBarID(), std::nullopt);
    EXPECT_EQ(store.activeBar(), std::nullopt);
    EXPECT_EQ(store.sessions(), std::vector<Session>{});
    EXPECT_EQ(store.loadState(), LibraryStore::LoadState::loaded());
    EXPECT_EQ(names(store.library().shortcuts), std::vector<std::string>{"A"});

    store.mutate([](Library& library) { library.add(appShortcut("B")); });
    // Accounts can be added without a folder because they live in memory, but a bar needs a file
    // in a folder, so adding one gives no id.
    EXPECT_EQ(store.addSession("Mail").has_value(), true);
    EXPECT_EQ(store.addBar("Other"), std::nullopt);
    store.flush();
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"shown.json"});
    EXPECT_EQ(names(libraryOnDisk("shown.json")->shortcuts), (std::vector<std::string>{"A", "B"}));
}

TEST_F(LibraryStoreTest, AnEditRequestNotifiesOnlyWhenItChangesUnlessChangedInPlace) {
    auto store = makeStore();
    Counter changes(store->editRequestChanged());
    ID<Shortcut> id = ID<Shortcut>::make();
    DeepLinkTemplate link{.appName = "Notes", .address = "notes://{name}"};
    store->setEditRequest(LibraryStore::EditRequest(id, link, "org.example.Notes"));
    // Equal to the request already set, so the count must stay at 1.
    store->setEditRequest(LibraryStore::EditRequest(id, link, "org.example.Notes"));
    EXPECT_EQ(changes.count, 1);
    // Only the link differs, which is enough for the requests to count as different.
    store->setEditRequest(LibraryStore::EditRequest(id, std::nullopt, "org.example.Notes"));
    EXPECT_EQ(changes.count, 2);
    // The function changes nothing, yet a notice follows: the store does not compare before and
    // after when the request is edited in place.
    store->updateEditRequest([](std::optional<LibraryStore::EditRequest>&) {});
    EXPECT_EQ(changes.count, 3);
    store->setEditRequest(std::nullopt);
    EXPECT_EQ(store->editRequest(), std::nullopt);
    EXPECT_EQ(changes.count, 4);
}

TEST_F(LibraryStoreTest, APreviewShowsAnotherFileAndTakesTheEditsMeanwhile) {
    auto store = makeStore();
    store->mutate([](Library& library) { library.add(appShortcut("real")); });
    Counter libraryChanges(store->libraryChanged());
    Counter previewing(store->isPreviewingChanged());

    // Ending a preview that is not running changes nothing.
    store->endPreview();
    EXPECT_EQ(previewing.count, 0);

    // A missing file shows the fallback at once and gets it after the delay.
    store->startPreview(file("preview.json"), libraryOf({appShortcut("fallback")}));
    EXPECT_TRUE(store->isPreviewing());
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"fallback"});
    // While a preview runs, library() answers with the preview, and the real one is reached only
    // through realLibrary().
    EXPECT_EQ(names(store->realLibrary().shortcuts), std::vector<std::string>{"real"});
    EXPECT_EQ(libraryChanges.count, 1);
    advance(*store, 0.4);
    EXPECT_EQ(names(libraryOnDisk("preview.json")->shortcuts), std::vector<std::string>{"fallback"});

    // Edits go to the preview's file; ending it writes them at once.
    store->mutate([](Library& library) { library.add(appShortcut("edit")); });
    EXPECT_EQ(names(store->realLibrary().shortcuts), std::vector<std::string>{"real"});
    // No time is advanced after the edit, so ending the preview has to save it before the
    // preview's file is let go.
    store->endPreview();
    EXPECT_EQ(names(libraryOnDisk("preview.json")->shortcuts), (std::vector<std::string>{"fallback", "edit"}));
    EXPECT_FALSE(store->isPreviewing());
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"real"});
    // The start, the edit and the end count as one change each. Saving the fallback adds none.
    EXPECT_EQ(libraryChanges.count, 3);

    // A file that reads is shown repaired, and not written for it.
    ID<Session> gone = ID<Session>::make();
    // Names an account that the store does not have, so the file needs a repair when it is read.
    Shortcut web = webShortcut("web", gone);
    write("other.json", libraryOf({web}));
    std::string bytes = *readText(file("other.json"));
    store->startPreview(file("other.json"), Library::empty());
    EXPECT_EQ(webTarget(store->library(), web.id).sessionID, std::nullopt);
    // The list of repairs belongs to the real library, so the one made for the preview is not
    // added to it.
    EXPECT_EQ(store->repairs(), std::vector<Violation>{});
    store->endPreview();
    // Ending the preview saves only what was edited. The repair alone is no edit, so the bytes
    // stay the same.
    EXPECT_EQ(readText(file("other.json")), bytes);
    EXPECT_EQ(store->loadState(), LibraryStore::LoadState::fresh());
}

TEST_F(LibraryStoreTest, APreviewOfADamagedFileWritesOverItOnlyOnceItsBytesAreCopied) {
    auto store = makeStore();
    writeText(file("preview.json"), "damage");
    store->startPreview(file("preview.json"), libraryOf({appShortcut("fallback")}));
    // The fallback is due to be written, and ending the preview does so at once. By then the
    // damaged bytes must already be in the copy.
    store->endPreview();
    EXPECT_EQ(readText(file("preview.json.corrupt")), "damage");
    EXPECT_EQ(names(libraryOnDisk("preview.json")->shortcuts), std::vector<std::string>{"fallback"});

    // No copy could be made: the damaged file stays, the preview lives in memory.
    writeText(file("again.json"), "damage");
    fs::create_directory(file("again.json.corrupt"));
    // Folders take up the plain copy name and the numbered ones from 2 to 100, which leaves the
    // store no name to copy to.
    for (int n = 2; n <= 100; ++n) fs::create_directory(file("again.json.corrupt-" + std::to_string(n)));
    store->startPreview(file("again.json"), libraryOf({appShortcut("fallback")}));
    store->mutate([](Library& library) { library.add(appShortcut("edit")); });
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"fallback", "edit"}));
    // An edit through the shown bar's id is refused here, even one that does nothing, while the
    // edit without an id above was taken into the preview.
    EXPECT_FALSE(store->mutate(*store->activeBarID(), [](Library&) {}));
    store->endPreview();
    EXPECT_EQ(readText(file("again.json")), "damage");

    // A named pipe is no library: the preview lives in memory.
    ASSERT_EQ(::mkfifo(file("pipe.json").c_str(), 0600), 0);
    store->startPreview(file("pipe.json"), libraryOf({appShortcut("fallback")}));
    EXPECT_EQ(names(store->library().shortcuts), std::vector<std::string>{"fallback"});
    store->endPreview();
    // The type is looked up without opening the pipe. It is still a pipe, so neither the start nor
    // the end of the preview put a file in its place.
    EXPECT_EQ(fs::symlink_status(file("pipe.json")).type(), fs::file_type::fifo);
}
