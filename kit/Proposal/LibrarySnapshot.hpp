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

#include <memory>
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

    // Stores the four values as given and gathers the bookmarks held.
    LibrarySnapshot(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID,
                    std::unordered_map<ID<Bar>, Library> libraries, std::vector<Session> sessions);
    // The same with libraries shared with their owner.
    static LibrarySnapshot sharing(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID,
                                   SharedLibraries libraries, std::vector<Session> sessions);
    // One bar "Shortcuts" (file "library.json", a fresh id) holding the
    // library, and showing.
    LibrarySnapshot(Library library, std::vector<Session> sessions);

    // The bookmark of each path that a shortcut of a readable bar holds (a
    // file, a folder, or an app with a bookmark), keyed by its display path
    // exactly as stored; the first met, in bar order and then depth first,
    // wins. Gathered once: replacing bars or libraries later leaves it.
    const std::unordered_map<std::string, Bookmark>& grantedBookmarks() const { return grantedBookmarks_; }

    // The library of the bar showing; nullptr when there is no active bar
    // or its library is missing. Looks in `libraries` alone.
    const Library* activeLibrary() const;
    // The library of a bar, or nullptr.
    const Library* library(ID<Bar> id) const;
    // The bar with that id in `bars`, or nullptr.
    const Bar* bar(ID<Bar> id) const;

private:
    LibrarySnapshot(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID, SharedLibraries libraries,
                    std::vector<Session> sessions, int);

    std::unordered_map<std::string, Bookmark> grantedBookmarks_;
};

} // namespace vellquin
