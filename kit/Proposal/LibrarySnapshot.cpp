#include "Proposal/LibrarySnapshot.hpp"

#include "Library/LibraryWalk.hpp"

namespace vellquin {

namespace {

const Bookmark* heldBookmark(const Target& target) {
    if (const AppTarget* app = target.appTarget()) return app->bookmark ? &*app->bookmark : nullptr;
    if (const FileTarget* file = target.fileTarget()) return &file->bookmark;
    return nullptr;
}

// The first one met in pre-order keeps its path.
void gather(const std::vector<Shortcut>& shortcuts, std::unordered_map<std::string, Bookmark>& out) {
    visitPreOrder(shortcuts, [&](const Shortcut& shortcut) {
        if (const Bookmark* bookmark = heldBookmark(shortcut.target)) out.try_emplace(bookmark->displayPath, *bookmark);
        return true;
    });
}

} // namespace

LibrarySnapshot::LibrarySnapshot(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID,
                                 std::unordered_map<ID<Bar>, Library> libraries, std::vector<Session> sessions)
    : bars(std::move(bars)), activeBarID(activeBarID), libraries(std::move(libraries)), sessions(std::move(sessions)) {
    for (const Bar& bar : this->bars) {
        if (const Library* found = library(bar.id)) gather(found->shortcuts, grantedBookmarks_);
    }
}

LibrarySnapshot::LibrarySnapshot(Library library, std::vector<Session> sessions)
    : LibrarySnapshot(
          [] {
              std::vector<Bar> one;
              one.emplace_back(ID<Bar>::make(), "Shortcuts", std::string(Bar::defaultFileName));
              return one;
          }(),
          std::nullopt, {}, std::move(sessions)) {
    activeBarID = bars.front().id;
    libraries.emplace(bars.front().id, std::move(library));
    gather(libraries.begin()->second.shortcuts, grantedBookmarks_);
}

const Library* LibrarySnapshot::activeLibrary() const {
    return activeBarID ? library(*activeBarID) : nullptr;
}

const Library* LibrarySnapshot::library(ID<Bar> id) const {
    auto it = libraries.find(id);
    return it == libraries.end() ? nullptr : &it->second;
}

const Bar* LibrarySnapshot::bar(ID<Bar> id) const {
    for (const Bar& candidate : bars) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

} // namespace vellquin
