#pragma once
// The folders the person has granted, kept in "grants.json" in the support
// folder. Main thread only; the file is read once, here, and written after
// each change (delayed, atomic, by its JSONStore) and by flush(). Opening
// removes the temporaries of its writes cut short by a kill before this
// process started.

#include "Library/Bookmark.hpp"
#include "Storage/JSONStore.hpp"
#include "Storage/RootGrantIndex.hpp"
#include "Storage/SupportDirectory.hpp"
#include "Support/Observable.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

class RootGrantStore {
public:
    // Without a support folder the store keeps its folders in memory only.
    // A missing, damaged or unreadable file gives an empty list.
    RootGrantStore(const std::optional<SupportDirectory>& directory, double interval, Executor& executor);

    // Sorted by displayPath, case ignored, in the current locale.
    const std::vector<Bookmark>& roots() const { return roots_.value(); }
    // Told after every add() and remove(), also one that removed nothing.
    sigc::signal<void()>& rootsChanged() { return roots_.changed(); }

    // Grants a folder; an earlier grant of the same folder is replaced.
    void add(Bookmark bookmark);
    // Removes the grants whose displayPath is exactly this text; writes only
    // when one was removed.
    void remove(std::string_view displayPath);
    // The granted folder that holds the path (see RootGrantRule::root).
    std::optional<Bookmark> root(std::string_view path, std::string_view home) const;
    // Writes a pending change now.
    void flush();

private:
    void save();

    Observable<std::vector<Bookmark>> roots_;
    std::unique_ptr<JSONStore<RootGrantIndex>> store_;
    // What a newer version wrote beside the roots, written back with them.
    Json unknownKeys_;
};

} // namespace vellquin
