#pragma once
// The one owner of the library while the app runs: the bar index, the shown
// bar's library and the browsing accounts, and the only writer of their
// files in the support folder ("bars.json", one library file per bar,
// "sessions.json"; see SupportDirectory.hpp and LibraryFiles.hpp).
//
// Confined to the main thread (in tests, the test thread): every member runs
// there, and the executor it is given must run its tasks there too (the save
// check below). Only the file stores' writes run elsewhere, on their own
// workers, behind their own locks.
//
// Memory holds the index, the accounts, the shown bar's library (and a
// running preview's), and the other bars' libraries as their files last
// read. Another bar's file is read again only when its identity (device,
// inode), modification time or size differs from when the store last read or
// wrote it, so a file edited by another program is still seen; a file that
// does not read is not kept and is read again each time. An operation on
// another bar writes a change through a file store made for the call before
// it returns, and keeps what it wrote. The shown bar's file has one file
// store, which writes the whole value atomically 0.4 s after the first save
// of a burst (writeDelay).
//
// Opening a folder removes the temporaries of the store's own writes that a
// kill cut short before this process started (see AtomicFile).
//
// saveError: after each save of the shown library the store waits the write
// delay plus saveCheckDelay and copies the file store's last write error;
// while that shows an error it looks again every second, so a retry that
// succeeds clears it. flush() copies it at once. unsaved() is the same for
// every file the store keeps writing (the shown bar's, a preview's, the
// index, its last good copy, the accounts, and a bar left while its write
// was failing): a write that fails keeps its change, in memory and pending,
// and the file store tries it again (see JSONStoreCore) until it is on disk.
//
// The hold after a damaged file: when the shown bar's file exists but does
// not read (damaged, written by a newer build, not readable at all, or a
// file name the store never makes), the store starts from an empty library
// and writes nothing to that file. startFreshAfterCorruption() releases the
// hold, but only when the damaged bytes have been copied aside; a file that
// could not be read at all, or whose name is not the system's, stays held
// until another bar is shown.
//
// The hold on the bar index: when "bars.json" is there but cannot be read
// at all (over the size cap, unreadable, a folder, a named pipe, a link to a
// device), the bars are found from the library files in the folder, the
// file is never written, and the index is not changed: adding, renaming,
// reordering and removing bars are refused (false, nothing changed), so
// nothing is shown as done that a restart would lose. Showing another bar
// works for this run.
//
// Reading at start: at the app's start, a folder whose files run past
// readAtOnceBytes is read off the main loop, on a worker of the store's own, and taken in through
// the executor; until then the store is loading: it shows an empty library
// and no bars, writes nothing, and every change asked of it (any edit, bar
// or account change, preview or flush) first waits for the read and takes
// it in, so a change is made to the library as read and nothing read is
// written over. Work that only reads (an assistant's call, a document)
// waits through whenLoaded instead. A smaller folder is read at once, as
// the store is made.
//
// Observation: each observed property has a signal. Setting a whole value
// equal to the current one notifies nobody; changes made in place in bars,
// sessions or editRequest notify every time.

#include "Library/Bar.hpp"
#include "Library/BarIndex.hpp"
#include "Links/DeepLinkTemplate.hpp"
#include "Library/Library.hpp"
#include "Library/Session.hpp"
#include "Library/SessionIndex.hpp"
#include "Library/Violation.hpp"
#include "Storage/JSONStore.hpp"
#include "Storage/SupportDirectory.hpp"
#include "Support/Executor.hpp"
#include "Support/Observable.hpp"
#include "Support/SerialQueue.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vellquin {

class LibraryStore {
public:
    // What the last load of the shown bar's file found.
    struct LoadState {
        enum class Kind { unreadable, fresh, loaded };
        Kind kind = Kind::fresh;
        // For unreadable: the copy set aside (absent when none was made) and
        // the failure for a person.
        std::optional<std::filesystem::path> backup;
        std::string error;

        static LoadState unreadable(std::optional<std::filesystem::path> backup, std::string error) {
            return {Kind::unreadable, std::move(backup), std::move(error)};
        }
        static LoadState fresh() { return {Kind::fresh, std::nullopt, {}}; }
        static LoadState loaded() { return {Kind::loaded, std::nullopt, {}}; }
        bool isUnreadable() const { return kind == Kind::unreadable; }

        friend bool operator==(const LoadState&, const LoadState&) = default;
    };

    // A request to open a shortcut in the Manager's editor.
    struct EditRequest {
        ID<Shortcut> id;
        // The link template to fill in (`template` in the other programs'
        // terms; a keyword here).
        std::optional<DeepLinkTemplate> linkTemplate;
        // The app a copied link came from.
        std::optional<std::string> appHint;

        EditRequest(ID<Shortcut> id, std::optional<DeepLinkTemplate> linkTemplate, std::optional<std::string> appHint)
            : id(id), linkTemplate(std::move(linkTemplate)), appHint(std::move(appHint)) {}

        friend bool operator==(const EditRequest&, const EditRequest&) = default;
    };

    // An edit of a library, run at once, at most once, and not kept.
    using Edit = std::function<void(Library&)>;

    // The app's delay between the first save of a burst and its write.
    static constexpr double writeDelay = 0.4;
    // How long after a write was due saveError takes its outcome.
    static constexpr double saveCheckDelay = 0.2;

    // The app's store: the index, the accounts and the shown bar's library
    // from the folder, with the app's write delay.
    // A folder whose files together reach `readInBackgroundFrom` is read off
    // the main loop (see above); the app's start passes readAtOnceBytes,
    // other callers read every folder at once.
    static constexpr std::uintmax_t readAtOnceBytes = 1024 * 1024;
    static std::unique_ptr<LibraryStore> standard(
        const SupportDirectory& directory, Executor& executor,
        std::uintmax_t readInBackgroundFrom = std::numeric_limits<std::uintmax_t>::max());

    // Shows the library of `store`. With a folder it also reads (and, where
    // missing or damaged, rebuilds) the bar index and the accounts there;
    // without one it keeps no bars and no accounts and writes neither file.
    // Every file store it makes uses the write delay of `store`.
    LibraryStore(std::unique_ptr<JSONStore<Library>> store, bool isTemporary,
                 std::optional<SupportDirectory> directory, Executor& executor);
    // Writes nothing: flush() first to keep pending changes.
    ~LibraryStore();
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    // --- State (LibraryStore.cpp)

    // The preview's library while a preview runs, else realLibrary().
    const Library& library() const { return isPreviewing() ? previewLibrary_.value() : realLibrary_.value(); }
    const Library& realLibrary() const { return realLibrary_.value(); }
    const LoadState& loadState() const { return loadState_.value(); }
    bool isPreviewing() const { return isPreviewing_.value(); }
    // What was repaired when the shown bar's file was last read.
    const std::vector<Violation>& repairs() const { return repairs_.value(); }
    const std::optional<std::string>& saveError() const { return saveError_.value(); }
    // The writes that failed and are pending, one text each naming its file
    // and why; empty once everything asked is on disk.
    const std::vector<std::string>& unsaved() const { return unsaved_.value(); }
    // Why the last write refused with nothing changed (another bar's, a
    // shortcut moved, a bar removed) failed, once: absent after it is taken.
    std::optional<std::string> takeRefusedWrite() { return std::exchange(lastRefusedWrite_, std::nullopt); }
    // The support folder is the fallback in the temporary folder.
    bool isTemporary() const { return isTemporary_; }
    // The loaded file did not read and its hold has not been released.
    bool isHeldAfterCorruption() const { return loadState().isUnreadable() && !released_; }
    // "bars.json" is there but could not be read: the index is held (above).
    bool isIndexHeld() const { return indexHeldError_.has_value(); }
    // Why it could not be read, for a person; absent when not held.
    const std::optional<std::string>& indexHeldError() const { return indexHeldError_; }
    // The bars shown under a name made from their file, not their own: the
    // index was rebuilt from the folder and no last good copy named them.
    const std::vector<std::string>& barsNamedByFile() const { return barsNamedByFile_; }
    // Neither "bars.json" nor "presets.json" was in the folder when the
    // store was made (false without a folder).
    bool isFirstLaunch() const { return firstLaunch_; }

    const std::optional<EditRequest>& editRequest() const { return editRequest_.value(); }
    void setEditRequest(std::optional<EditRequest> request) { editRequest_.set(std::move(request)); }
    // Changes the request in place; notifies every time.
    void updateEditRequest(const std::function<void(std::optional<EditRequest>&)>& edit) { editRequest_.update(edit); }

    sigc::signal<void()>& libraryChanged() { return libraryChanged_; }
    sigc::signal<void()>& realLibraryChanged() { return realLibrary_.changed(); }
    sigc::signal<void()>& loadStateChanged() { return loadState_.changed(); }
    sigc::signal<void()>& isPreviewingChanged() { return isPreviewing_.changed(); }
    sigc::signal<void()>& repairsChanged() { return repairs_.changed(); }
    sigc::signal<void()>& saveErrorChanged() { return saveError_.changed(); }
    sigc::signal<void()>& unsavedChanged() { return unsaved_.changed(); }
    // Told with lastRefusedWrite() as a write is refused.
    sigc::signal<void(const std::string&)>& writeRefused() { return writeRefused_; }
    sigc::signal<void()>& editRequestChanged() { return editRequest_.changed(); }
    // Told when loadState changes and when a hold is released.
    sigc::signal<void()>& heldChanged() { return heldChanged_; }

    // Writes every pending change now: a preview's file, "bars.json",
    // "sessions.json", then the shown bar's file unless it is held.
    void flush();
    // At quit, when the executor runs nothing more: flush(), then the shown
    // bar's writes that are over tell their `written` now rather than on a
    // later turn (a decided change's answer waits on it).
    void flushAtQuit();
    // Tries every pending write again now (a person's Try Again) and takes
    // the outcome into unsaved() and saveError().
    void retryWrites();
    // Writes the index, its last good copy and the accounts now, on this
    // thread (small files, unlike a bar's): the first failure, none when
    // they are on disk or have nothing pending.
    std::optional<std::string> flushIndexes();
    // The same on the files' own workers: `done` is told on the executor
    // with the first failure once all are written (at quit, by
    // flushAtQuit). Nothing is told if the store goes first.
    void flushIndexes(std::function<void(std::optional<std::string> error)> done);
    // Waits for the writes the file stores' workers have already been handed
    // (a delayed write that has fired), writing nothing itself. For tests
    // and benchmarks, which move a fake clock past a write's time.
    void waitForWrites();
    // Shows the library in `file` in place of the shown bar's, repaired in
    // memory; a missing or damaged file shows `fallback` and gets it
    // written (a damaged one only once its bytes are copied aside). Edits
    // through mutate(edit) go to that file.
    void startPreview(const std::filesystem::path& file, Library fallback);
    // Writes the preview's pending edits and shows the real library again.
    void endPreview();
    // Releases the hold after a damaged file: the library in memory is
    // written over it. Does nothing unless held with the copy aside in place.
    void startFreshAfterCorruption();

    // --- Reading at start (LibraryStoreReading.cpp)

    // The folder is still being read (see above).
    bool isLoading() const { return loading_; }
    // Told once, when the read has been taken in.
    sigc::signal<void()>& loadingChanged() { return loadingChanged_; }
    // Runs `then` now when the store is not loading, else right after the
    // read has been taken in.
    void whenLoaded(std::function<void()> then);
    // Waits for the read and takes it in now; nothing while not loading.
    void finishLoading();
    // Waits for the read's worker only: the read is taken in by the task it
    // posted to the executor. For tests.
    void waitForRead();

    // --- Bars and their contents (LibraryStoreBars.cpp)

    const std::vector<Bar>& bars() const { return bars_.value(); }
    const std::optional<ID<Bar>>& activeBarID() const { return activeBarID_.value(); }
    // The first bar with activeBarID.
    std::optional<Bar> activeBar() const;
    sigc::signal<void()>& barsChanged() { return bars_.changed(); }
    sigc::signal<void()>& activeBarIDChanged() { return activeBarID_.changed(); }

    // Edits the shown library (the preview's while one runs); an edit that
    // changes nothing notifies nobody and writes nothing.
    void mutate(const Edit& edit);
    // Edits the showing bar's own library, also while a preview shows, as
    // mutate(edit) does when none does.
    void mutateReal(const Edit& edit);
    // Edits any bar's library. For the shown bar: as mutate(edit), then the
    // file is written before the call returns; false, with nothing changed,
    // while the bar is held or when the write fails. For another bar: its
    // file is read as it is, edited and written at once; false when there is
    // no folder, a preview runs, no bar has the id, or its file does not
    // read or is not written.
    bool mutate(ID<Bar> bar, const Edit& edit);
    // As mutate(bar, edit), but the shown bar's file is written off the
    // main thread: the change shows at once, and `written` is told on the
    // executor once the write is over: true, also when the write failed,
    // since the change is kept and the store tries the write again
    // (saveError, already set when told, and unsaved). Anything else is
    // told before it returns, as mutate(bar, edit) answers. Nothing is told
    // if the store goes first.
    void mutate(ID<Bar> bar, const Edit& edit, std::function<void(bool written)> written);
    // Shows `value`, made elsewhere from `base` (what sharedLibrary gave for
    // the shown bar), as the shown library, written as mutate(bar, edit,
    // written) writes it, with `shared` (the same value) for the write and
    // the readers. False, with nothing changed or told, when the shown
    // library is no longer `base` (changed since, another bar shown, a
    // preview), is held, or is still being read.
    bool replaceShown(const std::shared_ptr<const Library>& base, Library value,
                      std::shared_ptr<const Library> shared, std::function<void(bool written)> written);
    // Any bar's library, repaired in memory; the shown one without a read.
    // Absent without a folder, for an unknown id, or when the file does not
    // read. A missing file gives an empty library.
    std::optional<Library> library(ID<Bar> bar);
    // As library(bar), shared with the store rather than copied: the value
    // stays as it is while the store moves on to newer ones. Null where
    // library(bar) is absent.
    std::shared_ptr<const Library> sharedLibrary(ID<Bar> bar);
    // sharedLibrary(bar) with its shortcut count (groups' members included),
    // counted once per value the store holds.
    struct SharedBar {
        std::shared_ptr<const Library> library;
        std::size_t shortcutCount = 0;
    };
    SharedBar sharedBar(ID<Bar> bar);
    // Moves a shortcut of the shown bar (with everything inside it) to the
    // end of another bar: the other bar's file is written first, then the
    // shortcut leaves the shown library. False, with nothing changed, when
    // the other bar already holds the shortcut or anything inside it, or
    // for the refusals of mutate(bar, edit).
    bool move(ID<Shortcut> shortcutID, ID<Bar> toBar);
    // Shows another bar: ends a preview, flushes, and loads its file.
    void activate(ID<Bar> bar);
    // Appends a bar with a new file name; its file is made by its first
    // write. Absent without a folder or while the index is held.
    std::optional<ID<Bar>> addBar(std::string name);
    // The name is kept exactly as given. False when nothing was renamed:
    // no such bar, or the index is held.
    bool renameBar(ID<Bar> bar, std::string name);
    // Reorders the bars as moveOffsets does (a destination below 0 is 0);
    // false while the index is held.
    bool moveBars(const std::set<std::size_t>& fromOffsets, std::int64_t toOffset);
    // Removes a bar and hands its file to trashFile (deleted when that is
    // unset or fails: a file left behind would fill the next bar given its
    // name); the last bar always stays, and a shown bar is first replaced by
    // the first (or second) bar. False when nothing was removed (also while
    // the index is held).
    bool removeBar(ID<Bar> bar);
    // Puts a removed bar's file where a slip can be undone (the desktop's
    // trash); true when the file went there.
    std::function<bool(const std::string& path)> trashFile;

    // --- Browsing accounts (LibraryStoreSessions.cpp)

    const std::vector<Session>& sessions() const { return sessions_.value(); }
    sigc::signal<void()>& sessionsChanged() { return sessions_.changed(); }
    std::unordered_set<ID<Session>> knownSessionIDs() const;

    // Every account id that anything may still use: the accounts, and every
    // id that a web target of any bar names (other bars read as they are;
    // one not kept already is let go after). Absent when some bar's file
    // does not read or the shown one is held.
    std::optional<std::unordered_set<ID<Session>>> sessionIDsAcrossBars();
    // Appends an account with the next colour; the name is kept as given.
    std::optional<ID<Session>> addSession(std::string name);
    // How many shortcuts of all bars browse with the account; absent when
    // some bar's library cannot be read.
    std::optional<std::int64_t> usage(ID<Session> id);
    void setSessionColour(ID<Session> id, std::int64_t colour);
    // Replaces the account with that id whole, or appends it.
    void upsertSession(Session account);
    void renameSession(ID<Session> id, std::string name);
    // Removes the account and clears it from the web targets of every bar:
    // the shown one as mutate(edit) does, every other bar whose file reads
    // written at once. A bar whose file does not read keeps it, logged.
    void removeSession(ID<Session> id);

private:
    struct IndexLoad;
    struct SessionsRead;
    struct ShownRead;
    struct FolderRead;
    struct ReadSlot;
    LibraryStore(std::unique_ptr<JSONStore<Library>> store, bool isTemporary,
                 std::optional<SupportDirectory> directory, Executor& executor, std::optional<IndexLoad> index);
    // A loading store whose read starts on its worker.
    LibraryStore(const SupportDirectory& directory, Executor& executor);
    void connectObservers();

    // The reads, on any thread: they touch no state of a store.
    static IndexLoad loadIndex(const SupportDirectory& directory, double interval, Executor& executor);
    static SessionsRead readSessions(const SupportDirectory& directory, const std::vector<Bar>& bars,
                                     double interval, Executor& executor);
    static ShownRead readShown(JSONStore<Library>* store, const std::unordered_set<ID<Session>>& known);
    static FolderRead readFolder(const SupportDirectory& directory, double interval, Executor& executor);
    static std::uintmax_t folderBytes(const SupportDirectory& directory);
    // Taking what was read into the observed state, on the main thread.
    void adoptIndex(IndexLoad index, std::string& shownFile);
    void adoptSessions(SessionsRead read);
    void adoptShown(ShownRead read, const std::string& fileName, bool logRepairs);
    void takeInRead();
    // Loads the shown bar's file from store_ into the observed state.
    void loadShown(const std::string& fileName, bool logRepairs);
    void save();
    // The same with the shown library's value shared, not copied.
    void save(std::shared_ptr<const Library> shown);
    void saveIndex();
    void saveSessions();
    void startSaveCheck(double delay);
    // Takes the file stores' last write errors into saveError and unsaved.
    void takeWriteErrors();
    void refuseWrite(const std::string& error);
    void setReleased(bool released);
    // A file store on the bar's file, absent when its name is not usable
    // (see LibraryFiles) or there is no folder.
    std::unique_ptr<JSONStore<Library>> storeFor(const Bar& bar) const;

    // What tells a file apart from the one read before: a file replaced
    // (every write renames a new one over it), edited in place or removed.
    struct FileStamp {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t size = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    // Absent when the file cannot be looked at (the read then says why).
    static std::optional<FileStamp> stampOf(const std::filesystem::path& file);
    // Another bar's library as the store last read or wrote its file.
    struct KeptBar {
        // Absent when the file could not be looked at: never current.
        std::optional<FileStamp> stamp;
        // Exactly as the file holds it (empty when there is none).
        std::shared_ptr<const Library> asFiled;
        // Repaired against the accounts; made when first asked for, dropped
        // when the accounts change.
        std::shared_ptr<const Library> repaired;
        std::size_t repairedCount = 0;
    };
    // The kept library of another bar, read again when its file changed;
    // null when there is no folder, the name is not usable or the file does
    // not read, and then `why` (when given) says which, for a person.
    KeptBar* keptBar(const Bar& bar, std::string* why = nullptr);
    // The bar's library as its file holds it now (empty when there is
    // none); null when it does not read, `why` as keptBar's.
    std::shared_ptr<const Library> readBarFile(const Bar& bar, std::string* why = nullptr);
    // Why a bar's file name is not one to read or write.
    static std::string unusableFileError(const std::string& name);
    // As keptBar(bar)->asFiled, but a bar not kept already is read and let
    // go: a look at every bar (the accounts in use) keeps none decoded.
    std::shared_ptr<const Library> otherBarUnkept(const Bar& bar);
    // As keptBar(bar).asFiled, logging the refusal and why when it is null.
    std::shared_ptr<const Library> readOtherBar(const Bar& bar, const char* refusal);
    // Writes it at once and keeps it; false, after the failure is logged,
    // when it failed.
    bool writeOtherBar(const Bar& bar, Library library, const char* failure);
    // The same on the file's own worker: readers see the change at once,
    // `written` is told on the executor once it is on disk, or with false
    // once the write failed and the change is taken back.
    void writeOtherBar(const Bar& bar, Library library, const char* failure, std::function<void(bool)> written);
    // mutate(bar, edit, written) for a bar not shown.
    void mutateOther(ID<Bar> bar, const Edit& edit, std::function<void(bool)> written);
    const Bar* findBar(ID<Bar> id) const;
    bool isActive(ID<Bar> id) const { return activeBarID() && *activeBarID() == id; }
    bool mutateShown(const Edit& edit);
    // The shown library becomes `changed` at once; its write is told to
    // `written` as mutate(bar, edit, written) says.
    void installShown(Library changed, std::shared_ptr<const Library> shared, std::function<void(bool)> written);

    Executor& executor_;
    const bool isTemporary_;
    const std::optional<SupportDirectory> directory_;
    // The write delay of every file store the store makes.
    const double interval_;
    bool firstLaunch_ = false;

    // Absent while the shown bar's file name is not usable.
    std::unique_ptr<JSONStore<Library>> store_;
    std::unique_ptr<JSONStore<BarIndex>> barStore_;
    std::unique_ptr<JSONStore<BarIndex>> lastGoodIndex_;
    std::vector<std::string> barsNamedByFile_;
    std::unique_ptr<JSONStore<SessionIndex>> sessionStore_;
    std::unique_ptr<JSONStore<Library>> previewStore_;
    // A bar's store left pending when another bar was shown while its write
    // kept failing, with the value it holds, by file name: kept writing,
    // shown again from here, let go once on disk.
    struct Unwritten {
        std::unique_ptr<JSONStore<Library>> store;
        std::shared_ptr<const Library> value;
    };
    std::unordered_map<std::string, Unwritten> unwrittenBars_;
    // Other bars' changes being written on their stores' workers, by file
    // name: read from here until the write is over.
    std::unordered_map<std::string, Unwritten> writingBars_;
    // The change newer than the bar's file, if any: being written or left.
    const Unwritten* newerThanItsFile(const std::string& file) const;
    // Waits for the writes of the file (null: every file) under way and
    // tells them now.
    void settleWriting(const std::string* file);
    std::optional<std::string> lastRefusedWrite_;
    // False when the file could not be read at all: it is then never written.
    bool indexWritable_ = false;
    std::optional<std::string> indexHeldError_;
    bool sessionsWritable_ = false;
    // The keys a newer version wrote into "bars.json" and "sessions.json"
    // that this build does not read, written back with every save.
    BarIndex indexKeys_;
    SessionIndex sessionKeys_;
    bool released_ = false;
    std::optional<Scheduled> saveCheck_;
    // The other bars' libraries, by file name.
    std::unordered_map<std::string, KeptBar> keptBars_;
    // library() shared; made when first asked for, dropped when it changes.
    std::shared_ptr<const Library> sharedShown_;
    std::size_t sharedShownCount_ = 0;
    // Lets a save check that outlives the store do nothing.
    Lifetime alive_;
    bool loading_ = false;
    std::vector<std::function<void()>> afterLoad_;
    std::shared_ptr<ReadSlot> readSlot_;
    // Declared after what its task's handback needs: destroyed first, it
    // waits for a read under way.
    std::unique_ptr<SerialQueue> reader_;

    Observable<Library> realLibrary_;
    Observable<LoadState> loadState_;
    Observable<bool> isPreviewing_{false};
    Observable<Library> previewLibrary_;
    Observable<std::vector<Violation>> repairs_;
    Observable<std::optional<std::string>> saveError_;
    Observable<std::vector<std::string>> unsaved_;
    sigc::signal<void(const std::string&)> writeRefused_;
    Observable<std::optional<EditRequest>> editRequest_;
    Observable<std::vector<Bar>> bars_;
    Observable<std::optional<ID<Bar>>> activeBarID_;
    Observable<std::vector<Session>> sessions_;
    sigc::signal<void()> libraryChanged_;
    sigc::signal<void()> heldChanged_;
    sigc::signal<void()> loadingChanged_;
};

} // namespace vellquin
