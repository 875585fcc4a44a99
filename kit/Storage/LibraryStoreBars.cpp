// The library store's bars and their contents: edits of the shown bar and
// of any bar, reading and moving across bars, switching, and the bar list.
#include "Library/MoveOffsets.hpp"
#include "Storage/LibraryFiles.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/Log.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>

namespace vellquin {

namespace {
using LibraryLoad = JSONStore<Library>::LoadResult;
} // namespace

std::optional<Bar> LibraryStore::activeBar() const {
    if (!activeBarID()) return std::nullopt;
    if (const Bar* bar = findBar(*activeBarID())) return *bar;
    return std::nullopt;
}

const Bar* LibraryStore::findBar(ID<Bar> id) const {
    auto found = std::find_if(bars().begin(), bars().end(), [&](const Bar& bar) { return bar.id == id; });
    return found == bars().end() ? nullptr : &*found;
}

std::unique_ptr<JSONStore<Library>> LibraryStore::storeFor(const Bar& bar) const {
    if (!directory_ || !LibraryFiles::isUsable(bars(), bar)) return nullptr;
    return std::make_unique<JSONStore<Library>>(directory_->file(bar.file), interval_, executor_);
}

void LibraryStore::mutate(const Edit& edit) {
    finishLoading();
    if (isPreviewing()) {
        Library copy = previewLibrary_.value();
        edit(copy);
        if (!previewLibrary_.set(std::move(copy))) return;
        if (previewStore_) {
            previewStore_->save(previewLibrary_.value());
            startSaveCheck(interval_ + saveCheckDelay);
        }
        return;
    }
    mutateReal(edit);
}

void LibraryStore::mutateReal(const Edit& edit) {
    finishLoading();
    Library copy = realLibrary();
    edit(copy);
    if (!realLibrary_.set(std::move(copy))) return;
    save();
}

// On disk before it returns true: a shortcut moved in two steps (added here,
// then removed from another bar) is never only in memory.
bool LibraryStore::mutateShown(const Edit& edit) {
    if (isPreviewing()) {
        if (!previewStore_) return false;
        Library before = previewLibrary_.value();
        mutate(edit);
        previewStore_->flush();
        std::optional<std::string> error = previewStore_->lastSaveError();
        if (!error) return true;
        if (previewLibrary_.set(std::move(before))) previewStore_->save(previewLibrary_.value());
        refuseWrite(*error);
        return false;
    }
    if (isHeldAfterCorruption() || !store_) return false;
    Library before = realLibrary();
    mutate(edit);
    store_->flush();
    std::optional<std::string> error = store_->lastSaveError();
    if (!error) {
        takeWriteErrors();
        return true;
    }
    // Taken back, not kept: the caller writes another bar on this answer.
    if (realLibrary_.set(std::move(before))) save();
    takeWriteErrors();
    refuseWrite(*error);
    return false;
}

bool LibraryStore::mutate(ID<Bar> bar, const Edit& edit) {
    finishLoading();
    if (isActive(bar)) return mutateShown(edit);
    if (!directory_ || isPreviewing()) return false;
    const Bar* found = findBar(bar);
    if (found == nullptr) return false;
    auto other = readOtherBar(*found, "not changing a shortcut on a bar that will not read");
    if (!other) return false;
    Library copy = *other;
    edit(copy);
    if (copy == *other) return true;
    return writeOtherBar(*found, std::move(copy), "the change was not written to the other bar");
}

void LibraryStore::mutate(ID<Bar> bar, const Edit& edit, std::function<void(bool)> written) {
    finishLoading();
    if (isPreviewing()) {
        written(mutate(bar, edit));
        return;
    }
    if (!isActive(bar)) {
        mutateOther(bar, edit, std::move(written));
        return;
    }
    if (isHeldAfterCorruption() || !store_) {
        written(false);
        return;
    }
    Library changed = realLibrary();
    edit(changed);
    if (changed == realLibrary()) {
        written(true);
        return;
    }
    // One copy serves the write and the next reader of the shared value (an
    // assistant's call, a review), which would make one of its own.
    auto shared = std::make_shared<const Library>(changed);
    installShown(std::move(changed), std::move(shared), std::move(written));
}

void LibraryStore::mutateOther(ID<Bar> bar, const Edit& edit, std::function<void(bool)> written) {
    const Bar* found = directory_ ? findBar(bar) : nullptr;
    if (found == nullptr) {
        written(false);
        return;
    }
    auto other = readOtherBar(*found, "not changing a shortcut on a bar that will not read");
    if (!other) {
        written(false);
        return;
    }
    Library copy = *other;
    edit(copy);
    if (copy == *other) {
        written(true);
        return;
    }
    writeOtherBar(*found, std::move(copy), "the change was not written to the other bar", std::move(written));
}

bool LibraryStore::replaceShown(const std::shared_ptr<const Library>& base, Library value,
                                std::shared_ptr<const Library> shared, std::function<void(bool)> written) {
    if (isLoading() || isPreviewing() || isHeldAfterCorruption() || !store_ || !base || sharedShown_ != base) {
        return false;
    }
    installShown(std::move(value), std::move(shared), std::move(written));
    return true;
}

void LibraryStore::installShown(Library changed, std::shared_ptr<const Library> shared,
                                std::function<void(bool)> written) {
    // The value it replaces is kept, not copied, to take the change back if
    // the write fails.
    auto before = std::make_shared<Library>(std::move(changed));
    realLibrary_.update([&](Library& value) { std::swap(value, *before); });
    sharedShown_ = shared;
    sharedShownCount_ = shared->shortcutCount();
    save(std::move(shared));
    // A write that fails keeps the change, shown and pending, and says so
    // in saveError and unsaved: taken back, it was lost without a word.
    store_->flushThen(alive_.token(), [this, before = std::move(before), written = std::move(written)](
                                          std::optional<std::string>) mutable {
        takeWriteErrors();
        // The bar as it was goes on the writer's thread.
        if (store_) store_->release(std::move(before));
        written(true);
    });
}

std::optional<LibraryStore::FileStamp> LibraryStore::stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileStamp{};
        return std::nullopt;
    }
    return FileStamp{true,
                     static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec),
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec),
                     static_cast<std::int64_t>(info.st_size)};
}

LibraryStore::KeptBar* LibraryStore::keptBar(const Bar& bar, std::string* why) {
    if (!directory_ || !LibraryFiles::isUsable(bars(), bar)) {
        if (why) *why = directory_ ? unusableFileError(bar.file) : "There is no folder for the library.";
        return nullptr;
    }
    // Its change is newer than its file.
    if (const Unwritten* left = newerThanItsFile(bar.file)) {
        KeptBar& entry = keptBars_[bar.file];
        if (entry.asFiled != left->value) entry = KeptBar{std::nullopt, left->value, nullptr};
        return &entry;
    }
    // Looked at before the read: a change made during the read shows as a
    // different stamp next time.
    std::optional<FileStamp> stamp = stampOf(directory_->file(bar.file));
    auto kept = keptBars_.find(bar.file);
    if (kept != keptBars_.end() && stamp && kept->second.stamp == stamp) return &kept->second;
    std::shared_ptr<const Library> library = readBarFile(bar, why);
    if (!library) {
        if (kept != keptBars_.end()) keptBars_.erase(kept);
        return nullptr;
    }
    KeptBar& entry = keptBars_[bar.file];
    entry = KeptBar{stamp, std::move(library), nullptr};
    return &entry;
}

std::shared_ptr<const Library> LibraryStore::readBarFile(const Bar& bar, std::string* why) {
    LibraryLoad result = storeFor(bar)->load();
    switch (result.kind) {
    case LibraryLoad::Kind::value: return std::make_shared<const Library>(std::move(*result.value));
    case LibraryLoad::Kind::missing: return std::make_shared<const Library>(Library::empty());
    case LibraryLoad::Kind::unreadable:
    case LibraryLoad::Kind::inaccessible: break;
    }
    if (why) *why = std::move(result.error);
    return nullptr;
}

std::shared_ptr<const Library> LibraryStore::otherBarUnkept(const Bar& bar) {
    if (!directory_ || !LibraryFiles::isUsable(bars(), bar)) return nullptr;
    if (const Unwritten* left = newerThanItsFile(bar.file)) return left->value;
    auto kept = keptBars_.find(bar.file);
    if (kept != keptBars_.end()) {
        std::optional<FileStamp> stamp = stampOf(directory_->file(bar.file));
        if (stamp && kept->second.stamp == stamp) return kept->second.asFiled;
    }
    return readBarFile(bar);
}

std::shared_ptr<const Library> LibraryStore::readOtherBar(const Bar& bar, const char* refusal) {
    std::string why;
    if (KeptBar* kept = keptBar(bar, &why)) return kept->asFiled;
    // The file's own line may have been logged long ago, or not at all for
    // a damage already told: this one says why on its own.
    Log::store().error(std::string(refusal) + ": " + why);
    return nullptr;
}

const LibraryStore::Unwritten* LibraryStore::newerThanItsFile(const std::string& file) const {
    if (auto writing = writingBars_.find(file); writing != writingBars_.end()) return &writing->second;
    if (auto left = unwrittenBars_.find(file); left != unwrittenBars_.end()) return &left->second;
    return nullptr;
}

void LibraryStore::settleWriting(const std::string* file) {
    // One at a time, looked up again after each: what a write tells may
    // start or settle others.
    for (;;) {
        auto writing = file ? writingBars_.find(*file) : writingBars_.begin();
        if (writing == writingBars_.end()) return;
        JSONStore<Library>* store = writing->second.store.get();
        store->waitForWrites();
        // Tells its end, which lets go of its store and its entry.
        store->tellFinishedWrites();
        writing = file ? writingBars_.find(*file) : writingBars_.begin();
        if (writing != writingBars_.end() && writing->second.store.get() == store) return;
    }
}

bool LibraryStore::writeOtherBar(const Bar& bar, Library library, const char* failure) {
    std::optional<bool> told;
    writeOtherBar(bar, std::move(library), failure, [&told](bool written) { told = written; });
    settleWriting(&bar.file);
    return told.value_or(false);
}

void LibraryStore::writeOtherBar(const Bar& bar, Library library, const char* failure,
                                 std::function<void(bool)> written) {
    auto store = storeFor(bar);
    if (!store) {
        Log::store().error(failure);
        written(false);
        return;
    }
    // A bar whose earlier change is still not on disk takes no other.
    if (auto left = unwrittenBars_.find(bar.file); left != unwrittenBars_.end()) {
        Log::store().error(failure);
        refuseWrite(left->second.store->lastSaveError().value_or(std::string()));
        written(false);
        return;
    }
    // One write of a file at a time, in order.
    settleWriting(&bar.file);
    auto kept = std::make_shared<const Library>(std::move(library));
    store->save(kept);
    JSONStore<Library>* writing = store.get();
    writingBars_[bar.file] = Unwritten{std::move(store), std::move(kept)};
    // Written on the store's worker: the loop goes on, and readers of the
    // bar see the change meanwhile; a write that fails takes it back.
    writing->flushThen(alive_.token(), [this, file = bar.file, failure, written = std::move(written)](
                                           std::optional<std::string> error) {
        auto found = writingBars_.find(file);
        if (found == writingBars_.end()) return written(false);
        Unwritten done = std::move(found->second);
        writingBars_.erase(found);
        if (error) {
            keptBars_.erase(file);
            Log::store().error(failure);
            refuseWrite(*error);
            return written(false);
        }
        keptBars_[file] = KeptBar{stampOf(done.store->path()), std::move(done.value), nullptr};
        written(true);
    });
}

std::shared_ptr<const Library> LibraryStore::sharedLibrary(ID<Bar> bar) {
    return sharedBar(bar).library;
}

LibraryStore::SharedBar LibraryStore::sharedBar(ID<Bar> bar) {
    if (isActive(bar)) {
        if (!sharedShown_) {
            sharedShown_ = std::make_shared<const Library>(library());
            sharedShownCount_ = sharedShown_->shortcutCount();
        }
        return {sharedShown_, sharedShownCount_};
    }
    const Bar* found = findBar(bar);
    if (found == nullptr) return {};
    KeptBar* kept = keptBar(*found);
    if (kept == nullptr) return {};
    if (!kept->repaired) {
        // Most files need no repair: the two then share one value, found
        // without copying the tree.
        const std::unordered_set<ID<Session>> known = knownSessionIDs();
        if (kept->asFiled->validate(known).empty()) {
            kept->repaired = kept->asFiled;
        } else {
            Library repaired = *kept->asFiled;
            repaired.repair(known);
            kept->repaired = std::make_shared<const Library>(std::move(repaired));
        }
        kept->repairedCount = kept->repaired->shortcutCount();
    }
    return {kept->repaired, kept->repairedCount};
}

std::optional<Library> LibraryStore::library(ID<Bar> bar) {
    if (isActive(bar)) return library();
    if (std::shared_ptr<const Library> shared = sharedLibrary(bar)) return *shared;
    return std::nullopt;
}

bool LibraryStore::move(ID<Shortcut> shortcutID, ID<Bar> toBar) {
    finishLoading();
    if (!directory_ || isPreviewing() || isActive(toBar)) return false;
    const Bar* found = findBar(toBar);
    if (found == nullptr) return false;
    std::optional<Shortcut> shortcut = realLibrary().find(shortcutID);
    if (!shortcut) return false;
    auto destination = readOtherBar(*found, "not moving a shortcut into a bar that will not read");
    if (!destination) return false;
    Library moved = *destination;
    // Left over from a move that stopped between its two writes: one id
    // twice in a bar would be lost to the next repair.
    if (!moved.add(*shortcut)) {
        Log::store().error("not moving a shortcut into a bar that already holds it");
        return false;
    }
    if (!writeOtherBar(*found, std::move(moved), "the shortcut was not written to the other bar; leaving it where it is")) {
        return false;
    }
    mutate([&](Library& library) { library.remove(shortcutID); });
    return true;
}

void LibraryStore::activate(ID<Bar> bar) {
    finishLoading();
    if (!directory_ || isActive(bar)) return;
    const Bar* found = findBar(bar);
    if (found == nullptr) return;
    Bar shown = *found;
    endPreview();
    flush();
    // A change its file would not take goes on being written, and is shown
    // from there when its bar is shown again: never dropped with its store.
    if (std::optional<Bar> leaving = activeBar(); leaving && store_ && !isHeldAfterCorruption() &&
                                                 store_->lastSaveError()) {
        unwrittenBars_[leaving->file] = Unwritten{std::move(store_), std::make_shared<const Library>(realLibrary())};
        keptBars_.erase(leaving->file);
    }
    // Its file is the shown store's now.
    keptBars_.erase(shown.file);
    if (auto left = unwrittenBars_.find(shown.file); left != unwrittenBars_.end()) {
        store_ = std::move(left->second.store);
        Library value = *left->second.value;
        unwrittenBars_.erase(left);
        repairs_.set({});
        realLibrary_.set(std::move(value));
        loadState_.set(LoadState::loaded());
    } else {
        store_ = storeFor(shown);
        loadShown(shown.file, false);
    }
    setReleased(false);
    activeBarID_.set(shown.id);
    saveIndex();
}

namespace {
void refuseHeld(const char* change) {
    Log::store().error(std::string("not ") + change + ": bars.json could not be read, and the bars are kept as they are");
}
} // namespace

std::optional<ID<Bar>> LibraryStore::addBar(std::string name) {
    finishLoading();
    if (!directory_) return std::nullopt;
    if (isIndexHeld()) {
        refuseHeld("adding a bar");
        return std::nullopt;
    }
    ID<Bar> active = activeBarID().value_or(bars().empty() ? ID<Bar>::make() : bars().front().id);
    std::string file = BarIndex(bars(), active).unusedFileName();
    Bar bar(ID<Bar>::make(), std::move(name), std::move(file));
    ID<Bar> id = bar.id;
    bars_.update([&](std::vector<Bar>& list) { list.push_back(std::move(bar)); });
    saveIndex();
    return id;
}

bool LibraryStore::renameBar(ID<Bar> bar, std::string name) {
    finishLoading();
    auto found = std::find_if(bars().begin(), bars().end(), [&](const Bar& b) { return b.id == bar; });
    if (found == bars().end()) return false;
    if (isIndexHeld()) {
        refuseHeld("renaming a bar");
        return false;
    }
    auto index = static_cast<std::size_t>(found - bars().begin());
    bars_.update([&](std::vector<Bar>& list) { list[index].name = std::move(name); });
    saveIndex();
    return true;
}

bool LibraryStore::moveBars(const std::set<std::size_t>& fromOffsets, std::int64_t toOffset) {
    finishLoading();
    if (isIndexHeld()) {
        refuseHeld("reordering the bars");
        return false;
    }
    std::vector<Bar> reordered = bars();
    moveOffsets(reordered, fromOffsets, static_cast<std::size_t>(std::max<std::int64_t>(toOffset, 0)));
    if (bars_.set(std::move(reordered))) saveIndex();
    return true;
}

bool LibraryStore::removeBar(ID<Bar> bar) {
    finishLoading();
    if (!directory_ || bars().size() < 2) return false;
    auto found = std::find_if(bars().begin(), bars().end(), [&](const Bar& b) { return b.id == bar; });
    if (found == bars().end()) return false;
    if (isIndexHeld()) {
        refuseHeld("removing a bar");
        return false;
    }
    auto index = static_cast<std::size_t>(found - bars().begin());
    if (isActive(bar)) {
        activate(bars()[index == 0 ? 1 : 0].id);
        // Two bars with one id (an index written by hand): the shown bar
        // never goes.
        if (isActive(bar)) return false;
    }
    Bar removed = bars()[index];
    // Only a file that no other bar lists, with a name the store makes.
    bool deletable = LibraryFiles::isUsable(bars(), removed);
    bars_.update([&](std::vector<Bar>& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(index)); });
    // The index is on disk before the file goes: an index that kept the bar
    // over a deleted file brought it back empty at the next start.
    saveIndex();
    barStore_->flush();
    if (std::optional<std::string> error = barStore_->lastSaveError()) {
        bars_.update([&](std::vector<Bar>& list) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(removed));
        });
        saveIndex();
        takeWriteErrors();
        Log::store().error("not removing a bar: " + *error);
        refuseWrite(*error);
        return false;
    }
    // Its pending write would bring the file back.
    settleWriting(&removed.file);
    unwrittenBars_.erase(removed.file);
    if (deletable) {
        const std::string path = directory_->file(removed.file);
        // A folder in the file's place stays; a file never written is no
        // failure; a link goes itself, never what it points at.
        struct stat info {};
        const bool file = ::lstat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode));
        if (file && !(trashFile && trashFile(path))) {
            ::unlink(path.c_str());
        }
    }
    keptBars_.erase(removed.file);
    return true;
}

} // namespace vellquin
