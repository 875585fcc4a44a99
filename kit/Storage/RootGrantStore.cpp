/*
 * Holds the granted folders as an observed list, read from the store on construction and handed
 * back to it after a change. The list is changed first and then saved whole, so observers do not
 * wait for the disk. Without a directory there is no store, and the list lives in memory only.
 */
#include "Storage/RootGrantStore.hpp"

#include "Storage/AtomicFile.hpp"
#include "Storage/RootGrantRule.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>

namespace vellquin {

namespace {

// Two grants are of the same folder when their real paths agree; a path
// that no longer resolves is compared as written, without "." and "..".
std::string folderKey(const std::string& displayPath) {
    if (auto real = RootGrantRule::normalize(displayPath)) return *real;
    // "/a/x/../b/" becomes "/a/b/" here and loses its last slash below, so that it equals "/a/b".
    std::string lexical = std::filesystem::path(displayPath).lexically_normal().string();
    while (lexical.size() > 1 && lexical.back() == '/') lexical.pop_back();
    return lexical;
}

} // namespace

RootGrantStore::RootGrantStore(const std::optional<SupportDirectory>& directory, double interval, Executor& executor) {
    if (!directory) return;
    AtomicFile::removeLeftovers(directory->path(), [](std::string_view name) { return name == RootGrantIndex::fileName; });
    store_ = std::make_unique<JSONStore<RootGrantIndex>>(directory->file(RootGrantIndex::fileName), interval, executor);
    auto result = store_->load();
    // Any other result leaves the list empty but keeps the store, so a later add() still saves
    // through it.
    if (result.kind == JSONStore<RootGrantIndex>::LoadResult::Kind::value) {
        roots_.set(std::move(result.value->roots));
        unknownKeys_ = std::move(result.value->unknownKeys);
    }
}

void RootGrantStore::add(Bookmark bookmark) {
    // Worked out before the bookmark is moved into the list.
    std::string key = folderKey(bookmark.displayPath);
    roots_.update([&](std::vector<Bookmark>& roots) {
        // A new grant replaces the old ones of the same folder, even when they were written
        // differently, for example through a link.
        std::erase_if(roots, [&](const Bookmark& old) { return folderKey(old.displayPath) == key; });
        roots.push_back(std::move(bookmark));
        // Names that compare equal keep their order, with the new one last.
        std::stable_sort(roots.begin(), roots.end(), [](const Bookmark& a, const Bookmark& b) {
            return Unicode::localizedCompareIgnoringCase(a.displayPath, b.displayPath) < 0;
        });
    });
    save();
}

void RootGrantStore::remove(std::string_view displayPath) {
    std::size_t removed = 0;
    // An in-place change: observers hear of it even when nothing matched.
    roots_.update([&](std::vector<Bookmark>& roots) {
        // Matches the text exactly as stored, unlike add(): "/a/b/" does not remove "/a/b".
        removed = std::erase_if(roots, [&](const Bookmark& b) { return b.displayPath == displayPath; });
    });
    if (removed > 0) save();
}

std::optional<Bookmark> RootGrantStore::root(std::string_view path, std::string_view home) const {
    return RootGrantRule::root(path, roots(), home);
}

void RootGrantStore::flush() {
    if (store_) store_->flush();
}

void RootGrantStore::save() {
    if (!store_) return;
    RootGrantIndex index(roots());
    // Put back from the load, since the index built here starts without them.
    index.unknownKeys = unknownKeys_;
    store_->save(std::move(index));
}

} // namespace vellquin
