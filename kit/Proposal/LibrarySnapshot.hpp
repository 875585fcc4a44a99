#pragma once
// A read-only picture of the whole library at one moment, for reviews and
// assistant tools: every bar in bar-index order, the bar showing, the
// library of each bar that could be read, the browsing accounts, and the
// bookmarks the library's shortcuts already hold, by the path they show.
//
// Nothing ties the fields together: each reader decides what a missing
// library or an unknown active bar means. A bar without an entry in
// `libraries` could not be read. The libraries are shared, never changed:
// a snapshot of a large library costs no copy of it.

#include "Library/Bar.hpp"
#include "Library/Bookmark.hpp"
#include "Library/Library.hpp"
#include "Library/Session.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellquin {

class LibrarySnapshot {
public:
    using SharedLibraries = std::unordered_map<ID<Bar>, std::shared_ptr<const Library>>;

    std::vector<Bar> bars;
    std::optional<ID<Bar>> activeBarID;
    // No null values.
    SharedLibraries libraries;
    std::vector<Session> sessions;
    // The bar index could not be read and is held: no bar may be added,
    // renamed or removed.
    bool barIndexHeld = false;

    // Stores the four values as given and gathers the bookmarks held.
    LibrarySnapshot(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID,
                    std::unordered_map<ID<Bar>, Library> libraries, std::vector<Session> sessions);
    // The same with libraries shared with their owner, and the shortcut
    // counts the owner already knows (by bar; a bar left out is counted
    // when asked).
    static LibrarySnapshot sharing(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID,
                                   SharedLibraries libraries, std::vector<Session> sessions,
                                   std::unordered_map<ID<Bar>, std::size_t> shortcutCounts = {});
    // One bar "Shortcuts" (file "library.json", a fresh id) holding the
    // library, and showing.
    LibrarySnapshot(Library library, std::vector<Session> sessions);

    // The bookmark of each path that a shortcut of a readable bar holds (a
    // file, a folder, or an app with a bookmark), keyed by its display path
    // exactly as stored; the first met, in bar order and then depth first,
    // wins. Gathered when first asked for, from the bars and libraries the
    // snapshot was made with: replacing them later leaves it.
    const std::unordered_map<std::string, Bookmark>& grantedBookmarks() const;

    // Whether both pictures show the same library: the same bars, showing
    // bar and accounts, and the very same shared library values (a library
    // changed since is a new value). A review made against one holds for
    // the other.
    bool sameAs(const LibrarySnapshot& other) const;

    // The library of the bar showing; nullptr when there is no active bar
    // or its library is missing. Looks in `libraries` alone.
    const Library* activeLibrary() const;
    // The library of a bar, or nullptr.
    const Library* library(ID<Bar> id) const;
    // The bar with that id in `bars`, or nullptr.
    const Bar* bar(ID<Bar> id) const;
    // Every shortcut of the bar's library, groups' members included; 0
    // without a library.
    std::size_t shortcutCount(ID<Bar> id) const;

private:
    LibrarySnapshot(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID, SharedLibraries libraries,
                    std::vector<Session> sessions, int);

    // Most snapshots answer a read tool and never look at the bookmarks, so
    // walking every shortcut for them waits until a review asks. Copies of
    // the snapshot share it.
    struct Granted {
        std::once_flag once;
        // In bar order; let go once gathered.
        std::vector<std::shared_ptr<const Library>> sources;
        std::unordered_map<std::string, Bookmark> bookmarks;
    };
    std::shared_ptr<Granted> granted_;
    std::unordered_map<ID<Bar>, std::size_t> shortcutCounts_;
};

} // namespace vellquin
