// The library store's construction, load states, saving, the hold after a
// damaged file and the preview. Bars: LibraryStoreBars.cpp; accounts:
// LibraryStoreSessions.cpp.
#include "Storage/LibraryStore.hpp"

#include "Storage/LibraryStoreReads.hpp"
#include "Storage/AtomicFile.hpp"
#include "Storage/LibraryFiles.hpp"
#include "Support/Log.hpp"

#include <sys/stat.h>

namespace vellquin {

namespace {

using LibraryLoad = JSONStore<Library>::LoadResult;

// While a write keeps failing, saveError is looked at again this often, so
// that a retry that succeeds clears it.
constexpr double recheckInterval = 1.0;

} // namespace

// adoptShown uses this as the load error when no file store was made for the shown bar, because
// its name failed LibraryFiles::isUsable.
std::string LibraryStore::unusableFileError(const std::string& name) {
    return "The file \u201C" + name + "\u201D isn\u2019t a library file this app made.";
}

namespace {

// symlink_status does not follow links, so a dangling link counts as something there. A path that
// cannot be examined yields a type other than not_found, so it counts as present too.
bool nothingAt(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() == std::filesystem::file_type::not_found;
}

// lstat looks at the entry itself, so a link to a regular file gives false, as does a path that is
// missing or cannot be examined.
bool isRegularFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// Reads the index and its last good copy, then takes one of two ways out: an index that reads and
// has bars is used as it is, and any other outcome rebuilds it from the folder. Nothing is saved
// here; needsWrite and copyBehind tell adoptIndex what to write.
LibraryStore::IndexLoad LibraryStore::loadIndex(const SupportDirectory& directory, double interval, Executor& executor) {
    IndexLoad out;
    AtomicFile::removeLeftovers(directory.path(), [](std::string_view name) {
        return name == BarIndex::fileName || name == LibraryFiles::lastGoodIndexName || name == SessionIndex::fileName ||
               LibraryFiles::isSystemName(name);
    });
    // Asked before an earlier name is adopted and before any index is written, while the folder
    // still shows what the start found.
    out.firstLaunch = nothingAt(directory.file(BarIndex::fileName)) && nothingAt(directory.file(BarIndex::earlierFileName));
    BarIndex::adoptAnEarlierName(directory.path());
    out.store = std::make_unique<JSONStore<BarIndex>>(directory.file(BarIndex::fileName), interval, executor);
    auto result = out.store->load();
    using Kind = JSONStore<BarIndex>::LoadResult::Kind;
    out.lastGood =
        std::make_unique<JSONStore<BarIndex>>(directory.file(LibraryFiles::lastGoodIndexName), interval, executor);
    auto kept = out.lastGood->load();
    std::optional<BarIndex> lastGood;
    // A copy without bars is treated as no copy: it could name nothing in a rebuild, and it then
    // counts as behind a good index.
    if (kept.kind == Kind::value && !kept.value->bars.empty()) lastGood = std::move(kept.value);
    // An index that reads but lists no bars goes the rebuilding way as well, so library files
    // still in the folder are found again.
    if (result.kind == Kind::value && !result.value->bars.empty()) {
        out.index = std::move(*result.value);
        // Copied at once when the copy is behind (the first start with it, an
        // edit by another program), so that the bars' names are kept before
        // anything changes; never over a copy that could not be read.
        // Written by the store that takes the read in: a store gone while
        // reading leaves the folder as it was.
        out.copyBehind = lastGood != out.index && kept.kind != Kind::inaccessible;
        return out;
    }
    // Missing, damaged, empty or unreadable: the library files in the folder
    // still say which bars there are, and the last good copy what they were
    // called.
    LibraryFiles::FolderIndex found = LibraryFiles::indexFromFolder(directory.path(), lastGood ? &*lastGood : nullptr);
    out.index = std::move(found.index);
    out.namedByFile = std::move(found.namedByFile);
    // Only an inaccessible file forbids writing. One that is missing, damaged or without bars is
    // replaced by the rebuilt index, hence needsWrite below.
    out.writable = result.kind != Kind::inaccessible;
    if (!out.writable) out.error = result.error;
    out.needsWrite = out.writable;
    return out;
}

std::unique_ptr<LibraryStore> LibraryStore::standard(const SupportDirectory& directory, Executor& executor,
                                                     std::uintmax_t readInBackgroundFrom) {
    // The default limit is the maximum value and is tested first, so such callers never pay for
    // adding up the folder. The limit itself counts as large: with readAtOnceBytes, 1,048,575
    // bytes are read at once and 1,048,576 in the background.
    if (readInBackgroundFrom != std::numeric_limits<std::uintmax_t>::max() &&
        folderBytes(directory) >= readInBackgroundFrom) {
        return std::unique_ptr<LibraryStore>(new LibraryStore(directory, executor));
    }
    // The index is read before the store is built because it alone says which file the shown bar
    // uses. The constructor then takes this index in and does not read it a second time.
    IndexLoad index = loadIndex(directory, writeDelay, executor);
    const Bar& shown = index.index.active();
    std::unique_ptr<JSONStore<Library>> store;
    // With an unusable name the store stays null, which readShown passes on as no result and
    // adoptShown turns into the unreadable state.
    if (LibraryFiles::isUsable(index.index.bars, shown)) {
        store = std::make_unique<JSONStore<Library>>(directory.file(shown.file), writeDelay, executor);
    }
    return std::unique_ptr<LibraryStore>(
        new LibraryStore(std::move(store), directory.isTemporary(), directory, executor, std::move(index)));
}

// Passing no index makes the private constructor read it from the folder, if there is one.
LibraryStore::LibraryStore(std::unique_ptr<JSONStore<Library>> store, bool isTemporary,
                           std::optional<SupportDirectory> directory, Executor& executor)
    : LibraryStore(std::move(store), isTemporary, std::move(directory), executor, std::nullopt) {}

// interval_ takes its value from the store parameter before store_ moves it away. Members are
// initialised in the order they are declared, so declaring store_ ahead of interval_ would leave
// every store with the default delay.
LibraryStore::LibraryStore(std::unique_ptr<JSONStore<Library>> store, bool isTemporary,
                           std::optional<SupportDirectory> directory, Executor& executor,
                           std::optional<IndexLoad> index)
    : executor_(executor),
      isTemporary_(isTemporary),
      directory_(std::move(directory)),
      interval_(store ? store->interval() : writeDelay),
      store_(std::move(store)) {
    connectObservers();
    // A store that was passed in decides the shown file. Otherwise the name is empty here and
    // adoptIndex fills it in from the active bar.
    std::string shownFile = store_ ? store_->path().filename().string() : std::string();
    if (directory_) {
        if (!index) index = loadIndex(*directory_, interval_, executor_);
        adoptIndex(std::move(*index), shownFile);
        // The accounts come after the index, since gathering them needs the bars, and before the
        // shown library, since its repair needs the known account ids.
        adoptSessions(readSessions(*directory_, bars(), interval_, executor_));
    }
    loadShown(shownFile, true);
}

// Derives libraryChanged from the real library, the preview's and the preview flag, passing on
// only changes to the library that library() returns at that moment.
void LibraryStore::connectObservers() {
    // First, so that no one told of a change is handed the old value.
    libraryChanged_.connect([this] { sharedShown_.reset(); });
    // Repaired copies depend on which accounts exist, so they are dropped and made again on
    // demand; the values as filed stay valid.
    sessions_.changed().connect([this] {
        for (auto& [name, kept] : keptBars_) kept.repaired.reset();
    });
    isPreviewing_.changed().connect([this] { libraryChanged_.emit(); });
    realLibrary_.changed().connect([this] {
        if (!isPreviewing()) libraryChanged_.emit();
    });
    previewLibrary_.changed().connect([this] {
        if (isPreviewing()) libraryChanged_.emit();
    });
    loadState_.changed().connect([this] { heldChanged_.emit(); });
}

LibraryStore::~LibraryStore() {
    if (saveCheck_) saveCheck_->cancel();
}

// Takes ownership of both index stores and writes what loadIndex left to write. A rebuilt index
// goes through both stores as ordinary delayed saves, while a copy that is merely behind is
// written before this returns; if that fails, it is logged and the start goes on.
void LibraryStore::adoptIndex(IndexLoad index, std::string& shownFile) {
    firstLaunch_ = index.firstLaunch;
    barStore_ = std::move(index.store);
    lastGoodIndex_ = std::move(index.lastGood);
    barsNamedByFile_ = std::move(index.namedByFile);
    indexWritable_ = index.writable;
    if (!indexWritable_) indexHeldError_ = index.error;
    indexKeys_.unknownKeys = index.index.unknownKeys;
    indexKeys_.unknownBarKeys = index.index.unknownBarKeys;
    if (index.needsWrite) {
        barStore_->save(index.index);
        lastGoodIndex_->save(index.index);
    } else if (index.copyBehind) {
        const std::filesystem::path& copy = lastGoodIndex_->path();
        if (std::error_code error = AtomicFile::write(copy, JSONStore<BarIndex>::encode(index.index))) {
            Log::store().error("cannot write " + copy.filename().string() + ": " + error.message());
        }
    }
    // What is needed from the active bar is taken before the bars are moved out of the index.
    const Bar& active = index.index.active();
    if (!store_) shownFile = active.file;
    activeBarID_.set(active.id);
    bars_.set(std::move(index.index.bars));
}

LibraryStore::SessionsRead LibraryStore::readSessions(const SupportDirectory& directory, const std::vector<Bar>& bars,
                                                      double interval, Executor& executor) {
    SessionsRead out;
    out.store = std::make_unique<JSONStore<SessionIndex>>(directory.file(SessionIndex::fileName), interval, executor);
    auto result = out.store->load();
    using Kind = JSONStore<SessionIndex>::LoadResult::Kind;
    if (result.kind == Kind::value) {
        out.accounts = std::move(result.value->sessions);
        out.keys.unknownKeys = std::move(result.value->unknownKeys);
        out.keys.unknownSessionKeys = std::move(result.value->unknownSessionKeys);
    } else {
        // Never an empty list over accounts that the bars still use.
        out.accounts = LibraryFiles::gatherSessions(bars, directory.path());
        out.changed = true;
    }
    out.writable = result.kind != Kind::inaccessible;
    // A changed colour marks the list for saving even when the file read well.
    if (Session::spreadColours(out.accounts)) out.changed = true;
    return out;
}

void LibraryStore::adoptSessions(SessionsRead read) {
    sessionStore_ = std::move(read.store);
    sessionKeys_.unknownKeys = std::move(read.keys.unknownKeys);
    sessionKeys_.unknownSessionKeys = std::move(read.keys.unknownSessionKeys);
    sessionsWritable_ = read.writable;
    sessions_.set(std::move(read.accounts));
    // Saved last, once the accounts, the unknown keys and the writable flag are all in place.
    if (read.changed) saveSessions();
}

// A missing store gives no result at all, which differs from a missing file. The repair changes
// the value in memory and returns what it changed.
LibraryStore::ShownRead LibraryStore::readShown(JSONStore<Library>* store, const std::unordered_set<ID<Session>>& known) {
    ShownRead out;
    if (!store) return out;
    out.result = store->load();
    if (out.result->kind == LibraryLoad::Kind::value) out.repairs = out.result->value->repair(known);
    return out;
}

void LibraryStore::loadShown(const std::string& fileName, bool logRepairs) {
    adoptShown(readShown(store_.get(), knownSessionIDs()), fileName, logRepairs);
}

// Each outcome sets the library before the load state, so a listener told through heldChanged
// already finds the library that belongs to that state.
void LibraryStore::adoptShown(ShownRead read, const std::string& fileName, bool logRepairs) {
    if (!read.result) {
        std::string error = unusableFileError(fileName);
        Log::store().error(fileName + " is unreadable: " + error);
        realLibrary_.set(Library::empty());
        loadState_.set(LoadState::unreadable(std::nullopt, std::move(error)));
        return;
    }
    LibraryLoad& result = *read.result;
    switch (result.kind) {
    case LibraryLoad::Kind::value: {
        if (logRepairs) {
            for (const Violation& violation : read.repairs) Log::store().error("repaired on load: " + violation.description());
        }
        repairs_.set(std::move(read.repairs));
        realLibrary_.set(std::move(*result.value));
        loadState_.set(LoadState::loaded());
        break;
    }
    case LibraryLoad::Kind::missing:
        realLibrary_.set(Library::empty());
        // Fresh is not a hold: the next save creates the file.
        loadState_.set(LoadState::fresh());
        break;
    case LibraryLoad::Kind::unreadable:
        realLibrary_.set(Library::empty());
        loadState_.set(LoadState::unreadable(std::move(result.backup), std::move(result.error)));
        break;
    case LibraryLoad::Kind::inaccessible:
        // No damage, and nothing copied: held, and never released.
        realLibrary_.set(Library::empty());
        // Without a backup path startFreshAfterCorruption returns early, which keeps the hold in
        // place.
        loadState_.set(LoadState::unreadable(std::nullopt, std::move(result.error)));
        break;
    }
}

// Hands over the real library even while a preview shows. The check is timed after the write: with
// the app's delay, 0.4 + 0.2 = 0.6 s after this call.
void LibraryStore::save() {
    if (isHeldAfterCorruption() || !store_) return;
    store_->save(realLibrary());
    startSaveCheck(store_->interval() + saveCheckDelay);
}

void LibraryStore::save(std::shared_ptr<const Library> shown) {
    if (isHeldAfterCorruption() || !store_) return;
    store_->save(std::move(shown));
    startSaveCheck(store_->interval() + saveCheckDelay);
}

// Keeps at most one check pending. A new save pushes it back: saves at 0 and 0.3 s leave one check
// at 0.9 s. It repeats every second while an error remains and then stops by itself.
void LibraryStore::startSaveCheck(double delay) {
    if (saveCheck_) saveCheck_->cancel();
    saveCheck_ = executor_.postAfter(alive_, seconds(delay), [this] {
        // Cleared first, so that the handle stands only for a check still to come; the flushes
        // start one only when it is empty.
        saveCheck_.reset();
        takeWriteErrors();
        if (saveError() || !unsaved().empty()) startSaveCheck(recheckInterval);
    });
}

// Gathers the last error of each store that may write. Stores of a held file are left out, since
// nothing is being written there that could be pending.
void LibraryStore::takeWriteErrors() {
    std::optional<std::string> shown;
    if (store_ && !isHeldAfterCorruption()) shown = store_->lastSaveError();
    saveError_.set(shown);
    std::vector<std::string> errors;
    if (shown) errors.push_back(*shown);
    auto add = [&errors](const auto* store) {
        if (!store) return;
        if (std::optional<std::string> error = store->lastSaveError()) errors.push_back(std::move(*error));
    };
    add(previewStore_.get());
    if (indexWritable_) {
        add(barStore_.get());
        add(lastGoodIndex_.get());
    }
    if (sessionsWritable_) add(sessionStore_.get());
    for (auto left = unwrittenBars_.begin(); left != unwrittenBars_.end();) {
        if (std::optional<std::string> error = left->second.store->lastSaveError()) {
            errors.push_back(std::move(*error));
            ++left;
            continue;
        }
        // On disk now: read from its file again like any other bar.
        keptBars_.erase(left->first);
        left = unwrittenBars_.erase(left);
    }
    unsaved_.set(std::move(errors));
}

// The text is stored before the signal goes out, so a listener can already take it with
// takeRefusedWrite().
void LibraryStore::refuseWrite(const std::string& error) {
    lastRefusedWrite_ = error;
    writeRefused_.emit(error);
}

void LibraryStore::retryWrites() {
    flush();
}

std::optional<std::string> LibraryStore::flushIndexes() {
    finishLoading();
    std::optional<std::string> first;
    auto write = [&first](auto* store) {
        if (!store) return;
        store->flush();
        if (std::optional<std::string> error = store->lastSaveError(); error && !first) first = std::move(error);
    };
    if (indexWritable_) {
        write(barStore_.get());
        write(lastGoodIndex_.get());
    }
    if (sessionsWritable_) write(sessionStore_.get());
    takeWriteErrors();
    // A check already pending is left alone, so repeated flushes do not keep postponing it.
    if (!unsaved().empty() && !saveCheck_) startSaveCheck(recheckInterval);
    return first;
}

void LibraryStore::flushIndexes(std::function<void(std::optional<std::string>)> done) {
    finishLoading();
    struct Waiting {
        // Starts at one for this call itself, so done cannot run before every store has been
        // asked. With three stores the count rises to 4, the closing end() takes it to 3, and the
        // last write to finish brings it to 0.
        std::size_t left = 1;
        std::optional<std::string> first;
        std::function<void(std::optional<std::string>)> done;
    };
    auto waiting = std::make_shared<Waiting>();
    waiting->done = std::move(done);
    // Here the first failure is the first one reported back, whichever store it came from. The
    // shared state is captured by value and so outlives this call.
    const auto end = [this, waiting](std::optional<std::string> error) {
        if (error && !waiting->first) waiting->first = std::move(error);
        if (--waiting->left != 0) return;
        takeWriteErrors();
        if (!unsaved().empty() && !saveCheck_) startSaveCheck(recheckInterval);
        waiting->done(std::move(waiting->first));
    };
    // On each store's worker, in the order flushIndexes() writes them.
    const auto write = [this, &waiting, &end](auto* store) {
        if (!store) return;
        ++waiting->left;
        store->flushThen(alive_.token(), end);
    };
    if (indexWritable_) {
        write(barStore_.get());
        write(lastGoodIndex_.get());
    }
    if (sessionsWritable_) write(sessionStore_.get());
    // Gives back the call's own count. When no store was asked, this runs done before the function
    // returns.
    end(std::nullopt);
}

// Builds the whole index anew from the observed bars and puts the unknown keys back, or a save
// would drop them. The last good copy is saved first because the second save moves the index away.
void LibraryStore::saveIndex() {
    if (!barStore_ || !indexWritable_ || !activeBarID()) return;
    BarIndex index(bars(), *activeBarID());
    index.unknownKeys = indexKeys_.unknownKeys;
    index.unknownBarKeys = indexKeys_.unknownBarKeys;
    if (lastGoodIndex_) lastGoodIndex_->save(index);
    barStore_->save(std::move(index));
    startSaveCheck(interval_ + saveCheckDelay);
}

void LibraryStore::flush() {
    // Comes first because taking in a read under way may supply the very stores flushed below.
    finishLoading();
    if (previewStore_) previewStore_->flush();
    if (barStore_ && indexWritable_) barStore_->flush();
    if (lastGoodIndex_ && indexWritable_) lastGoodIndex_->flush();
    if (sessionStore_ && sessionsWritable_) sessionStore_->flush();
    for (auto& [name, left] : unwrittenBars_) left.store->flush();
    // Null means every file: changes to other bars still on their workers are waited for and told
    // here.
    settleWriting(nullptr);
    if (!isHeldAfterCorruption() && store_) store_->flush();
    takeWriteErrors();
    if ((saveError() || !unsaved().empty()) && !saveCheck_) startSaveCheck(recheckInterval);
}

// With the executor no longer running tasks, callbacks waiting for a later turn would never be
// told, so each store is made to tell them here.
void LibraryStore::flushAtQuit() {
    flush();
    for (auto* store : {barStore_.get(), lastGoodIndex_.get()}) {
        if (store) store->tellFinishedWrites();
    }
    if (sessionStore_) sessionStore_->tellFinishedWrites();
    if (store_) store_->tellFinishedWrites();
}

// Leaves saveError and unsaved as they were; the outcome shows at the next save check or flush.
void LibraryStore::waitForWrites() {
    for (auto* store : {previewStore_.get(), store_.get()}) {
        if (store) store->waitForWrites();
    }
    for (auto& [name, left] : unwrittenBars_) left.store->waitForWrites();
    for (auto& [name, writing] : writingBars_) writing.store->waitForWrites();
    if (barStore_) barStore_->waitForWrites();
    if (lastGoodIndex_) lastGoodIndex_->waitForWrites();
    if (sessionStore_) sessionStore_->waitForWrites();
}

// The load state stays unreadable after a release, so its own signal would not fire and
// heldChanged has to be emitted here.
void LibraryStore::setReleased(bool released) {
    if (released_ == released) return;
    released_ = released;
    heldChanged_.emit();
}

void LibraryStore::startFreshAfterCorruption() {
    finishLoading();
    if (!isHeldAfterCorruption()) return;
    // Only over bytes that survive in their copy.
    const std::optional<std::filesystem::path>& backup = loadState().backup;
    // The copy is looked at again now, as it may have been removed since the load. A link in its
    // place does not count.
    if (!backup || !isRegularFile(*backup)) return;
    // Released before saving, because save() returns at once while the hold lasts.
    setReleased(true);
    save();
}

void LibraryStore::startPreview(const std::filesystem::path& file, Library fallback) {
    finishLoading();
    // An earlier preview's edits reach its file first.
    if (previewStore_) previewStore_->flush();
    auto store = std::make_unique<JSONStore<Library>>(file, interval_, executor_);
    LibraryLoad result = store->load();
    Library shown;
    switch (result.kind) {
    case LibraryLoad::Kind::value:
        shown = std::move(*result.value);
        // Repairs stay in memory: the preview's file is not saved just for being opened.
        shown.repair(knownSessionIDs());
        break;
    case LibraryLoad::Kind::missing:
        shown = std::move(fallback);
        store->save(shown);
        break;
    case LibraryLoad::Kind::unreadable:
        shown = std::move(fallback);
        // Written over the damage only when its bytes were copied aside;
        // otherwise the preview is edited in memory only.
        if (result.backup) {
            store->save(shown);
        } else {
            store.reset();
        }
        break;
    case LibraryLoad::Kind::inaccessible:
        shown = std::move(fallback);
        store.reset();
        break;
    }
    previewStore_ = std::move(store);
    // Set before the flag, so that starting a preview announces the library once, when the flag
    // turns. If a preview is already running, this line announces it and the flag stays equal.
    previewLibrary_.set(std::move(shown));
    isPreviewing_.set(true);
}

void LibraryStore::endPreview() {
    if (!isPreviewing()) return;
    if (previewStore_) previewStore_->flush();
    previewStore_.reset();
    // Turned off before the preview's library is emptied, so listeners go straight to the real
    // library and are never shown the empty one.
    isPreviewing_.set(false);
    previewLibrary_.set(Library::empty());
}

} // namespace vellquin
