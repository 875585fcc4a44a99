// The library store's bars and their contents: edits of the shown bar and
// of any bar, reading and moving across bars, switching, and the bar list.
#include "Library/MoveOffsets.hpp"
#include "Storage/LibraryFiles.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/Log.hpp"

#include <unistd.h>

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
    if (isPreviewing()) {
        Library copy = previewLibrary_.value();
        edit(copy);
        if (!previewLibrary_.set(std::move(copy))) return;
        if (previewStore_) previewStore_->save(previewLibrary_.value());
        return;
    }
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
        if (!previewStore_->lastSaveError()) return true;
        if (previewLibrary_.set(std::move(before))) previewStore_->save(previewLibrary_.value());
        return false;
    }
    if (isHeldAfterCorruption() || !store_) return false;
    Library before = realLibrary();
    mutate(edit);
    store_->flush();
    std::optional<std::string> error = store_->lastSaveError();
    saveError_.set(error);
    if (!error) return true;
    if (realLibrary_.set(std::move(before))) save();
    return false;
}

bool LibraryStore::mutate(ID<Bar> bar, const Edit& edit) {
    if (isActive(bar)) return mutateShown(edit);
    if (!directory_ || isPreviewing()) return false;
    const Bar* found = findBar(bar);
    if (found == nullptr) return false;
    auto other = readOtherBar(*found, "not changing a shortcut on a bar that will not read");
    if (!other) return false;
    Library copy = other->library;
    edit(copy);
    if (copy == other->library) return true;
    return writeOtherBar(*other->store, std::move(copy), "the change was not written to the other bar");
}

std::optional<LibraryStore::OtherBar> LibraryStore::readOtherBar(const Bar& bar, const char* refusal) const {
    OtherBar other{storeFor(bar), Library::empty()};
    LibraryLoad result = other.store ? other.store->load() : LibraryLoad::unreadable(std::nullopt, {});
    switch (result.kind) {
    case LibraryLoad::Kind::value:
        other.library = std::move(*result.value);
        break;
    case LibraryLoad::Kind::missing:
        break;
    case LibraryLoad::Kind::unreadable:
    case LibraryLoad::Kind::inaccessible:
        Log::store().error(refusal);
        return std::nullopt;
    }
    return other;
}

bool LibraryStore::writeOtherBar(JSONStore<Library>& store, Library library, const char* failure) {
    store.save(std::move(library));
    store.flush();
    if (!store.lastSaveError()) return true;
    Log::store().error(failure);
    return false;
}

std::optional<Library> LibraryStore::library(ID<Bar> bar) {
    if (isActive(bar)) return library();
    const Bar* found = findBar(bar);
    if (found == nullptr) return std::nullopt;
    auto store = storeFor(*found);
    if (!store) return std::nullopt;
    LibraryLoad result = store->load();
    switch (result.kind) {
    case LibraryLoad::Kind::value:
        result.value->repair(knownSessionIDs());
        return std::move(result.value);
    case LibraryLoad::Kind::missing:
        return Library::empty();
    case LibraryLoad::Kind::unreadable:
    case LibraryLoad::Kind::inaccessible:
        break;
    }
    return std::nullopt;
}

bool LibraryStore::move(ID<Shortcut> shortcutID, ID<Bar> toBar) {
    if (!directory_ || isPreviewing() || isActive(toBar)) return false;
    const Bar* found = findBar(toBar);
    if (found == nullptr) return false;
    std::optional<Shortcut> shortcut = realLibrary().find(shortcutID);
    if (!shortcut) return false;
    auto destination = readOtherBar(*found, "not moving a shortcut into a bar that will not read");
    if (!destination) return false;
    // Left over from a move that stopped between its two writes: one id
    // twice in a bar would be lost to the next repair.
    if (!destination->library.add(*shortcut)) {
        Log::store().error("not moving a shortcut into a bar that already holds it");
        return false;
    }
    if (!writeOtherBar(*destination->store, std::move(destination->library),
                       "the shortcut was not written to the other bar; leaving it where it is")) {
        return false;
    }
    mutate([&](Library& library) { library.remove(shortcutID); });
    return true;
}

void LibraryStore::activate(ID<Bar> bar) {
    if (!directory_ || isActive(bar)) return;
    const Bar* found = findBar(bar);
    if (found == nullptr) return;
    Bar shown = *found;
    endPreview();
    flush();
    store_ = storeFor(shown);
    loadShown(shown.file, false);
    setReleased(false);
    activeBarID_.set(shown.id);
    saveIndex();
}

std::optional<ID<Bar>> LibraryStore::addBar(std::string name) {
    if (!directory_) return std::nullopt;
    ID<Bar> active = activeBarID().value_or(bars().empty() ? ID<Bar>::make() : bars().front().id);
    std::string file = BarIndex(bars(), active).unusedFileName();
    Bar bar(ID<Bar>::make(), std::move(name), std::move(file));
    ID<Bar> id = bar.id;
    bars_.update([&](std::vector<Bar>& list) { list.push_back(std::move(bar)); });
    saveIndex();
    return id;
}

void LibraryStore::renameBar(ID<Bar> bar, std::string name) {
    auto found = std::find_if(bars().begin(), bars().end(), [&](const Bar& b) { return b.id == bar; });
    if (found == bars().end()) return;
    auto index = static_cast<std::size_t>(found - bars().begin());
    bars_.update([&](std::vector<Bar>& list) { list[index].name = std::move(name); });
    saveIndex();
}

void LibraryStore::moveBars(const std::set<std::size_t>& fromOffsets, std::int64_t toOffset) {
    std::vector<Bar> reordered = bars();
    moveOffsets(reordered, fromOffsets, static_cast<std::size_t>(std::max<std::int64_t>(toOffset, 0)));
    if (bars_.set(std::move(reordered))) saveIndex();
}

void LibraryStore::removeBar(ID<Bar> bar) {
    if (!directory_ || bars().size() < 2) return;
    auto found = std::find_if(bars().begin(), bars().end(), [&](const Bar& b) { return b.id == bar; });
    if (found == bars().end()) return;
    auto index = static_cast<std::size_t>(found - bars().begin());
    if (isActive(bar)) {
        activate(bars()[index == 0 ? 1 : 0].id);
        // Two bars with one id (an index written by hand): the shown bar
        // never goes.
        if (isActive(bar)) return;
    }
    Bar removed = bars()[index];
    // Only a file that no other bar lists, with a name the store makes.
    bool deletable = LibraryFiles::isUsable(bars(), removed);
    bars_.update([&](std::vector<Bar>& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(index)); });
    // unlink never removes a folder; a file never written is no failure.
    if (deletable) ::unlink(directory_->file(removed.file).c_str());
    saveIndex();
}

} // namespace vellquin
