// The library store's start on a large folder: the read on a worker of its
// own, the loading state, and taking the read in on the main thread.
#include "Storage/LibraryStore.hpp"

#include "Storage/LibraryStoreReads.hpp"
#include "Storage/LibraryFiles.hpp"
#include "Support/FileContents.hpp"
#include "Support/Log.hpp"

#include <sys/stat.h>

#include <mutex>

namespace vellquin {

// Where the worker leaves the read for the main thread.
struct LibraryStore::ReadSlot {
    std::mutex lock;
    std::shared_ptr<FolderRead> read;
};

std::uintmax_t LibraryStore::folderBytes(const SupportDirectory& directory) {
    // Every file a start may read: the two indexes and the library files
    // (all of them when the index has to be found again); one over the
    // reading cap is refused unread.
    std::uintmax_t total = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != BarIndex::fileName && name != BarIndex::earlierFileName && name != SessionIndex::fileName &&
            name != LibraryFiles::lastGoodIndexName && !LibraryFiles::isSystemName(name)) {
            continue;
        }
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<std::uintmax_t>(info.st_size) <= FileContents::defaultMaxSize) {
            total += static_cast<std::uintmax_t>(info.st_size);
        }
    }
    return total;
}

LibraryStore::FolderRead LibraryStore::readFolder(const SupportDirectory& directory, double interval,
                                                  Executor& executor) {
    FolderRead out;
    out.index = loadIndex(directory, interval, executor);
    const Bar& shown = out.index.index.active();
    out.shownFile = shown.file;
    if (LibraryFiles::isUsable(out.index.index.bars, shown)) {
        out.shownStore = std::make_unique<JSONStore<Library>>(directory.file(shown.file), interval, executor);
    }
    out.sessions = readSessions(directory, out.index.index.bars, interval, executor);
    std::unordered_set<ID<Session>> known;
    for (const Session& account : out.sessions.accounts) known.insert(account.id);
    out.shown = readShown(out.shownStore.get(), known);
    return out;
}

LibraryStore::LibraryStore(const SupportDirectory& directory, Executor& executor)
    : executor_(executor),
      isTemporary_(directory.isTemporary()),
      directory_(directory),
      interval_(writeDelay),
      loading_(true),
      readSlot_(std::make_shared<ReadSlot>()),
      reader_(std::make_unique<SerialQueue>("library read")) {
    connectObservers();
    realLibrary_.set(Library::empty());
    Log::store().notice("reading a large library off the main loop");
    reader_->async([directory, interval = interval_, executor = &executor, slot = readSlot_, this,
                    alive = alive_.token()] {
        auto read = std::make_shared<FolderRead>(readFolder(directory, interval, *executor));
        {
            std::lock_guard held(slot->lock);
            slot->read = std::move(read);
        }
        executor->post(alive, [this] { takeInRead(); });
    });
}

void LibraryStore::takeInRead() {
    if (!loading_) return;
    std::shared_ptr<FolderRead> read;
    {
        std::lock_guard held(readSlot_->lock);
        read = std::move(readSlot_->read);
    }
    if (!read) return;
    loading_ = false;
    // Its task has handed the read over; it only returns now.
    reader_.reset();
    store_ = std::move(read->shownStore);
    std::string shownFile = read->shownFile;
    adoptIndex(std::move(read->index), shownFile);
    adoptSessions(std::move(read->sessions));
    adoptShown(std::move(read->shown), shownFile, true);
    read.reset();
    loadingChanged_.emit();
    std::vector<std::function<void()>> waiting = std::move(afterLoad_);
    afterLoad_.clear();
    for (auto& then : waiting) then();
    Log::store().notice("the large library is read");
}

void LibraryStore::whenLoaded(std::function<void()> then) {
    if (!loading_) {
        then();
        return;
    }
    afterLoad_.push_back(std::move(then));
}

void LibraryStore::finishLoading() {
    if (!loading_) return;
    reader_->sync([] {});
    takeInRead();
}

void LibraryStore::waitForRead() {
    if (reader_) reader_->sync([] {});
}

} // namespace vellquin
