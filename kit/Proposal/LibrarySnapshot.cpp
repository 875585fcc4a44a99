/*
 * Holds bars, their shared libraries and accounts as one picture, and answers lookups from it. The
 * constructors end in one private constructor, which notes the libraries in bar order as sources
 * for the bookmarks. The first call of grantedBookmarks walks those sources, fills the map and
 * lets them go; copies of a snapshot share that result.
 */
#include "Proposal/LibrarySnapshot.hpp"

#include "Library/LibraryWalk.hpp"

namespace vellquin {

namespace {

// The pointer leads into the target itself, so it is good only while the target lives unchanged.
// An app may have no bookmark; a file target has one.
const Bookmark* heldBookmark(const Target& target) {
    if (const AppTarget* app = target.appTarget()) return app->bookmark ? &*app->bookmark : nullptr;
    if (const FileTarget* file = target.fileTarget()) return &file->bookmark;
    return nullptr;
}

// The first one met in pre-order keeps its path.
void gather(const std::vector<Shortcut>& shortcuts, std::unordered_map<std::string, Bookmark>& out) {
    visitPreOrder(shortcuts, [&](const Shortcut& shortcut) {
        // try_emplace leaves an entry that is already there, so with the libraries visited in bar
        // order the earliest bookmark of a path wins.
        if (const Bookmark* bookmark = heldBookmark(shortcut.target)) out.try_emplace(bookmark->displayPath, *bookmark);
        return true;
    });
}

LibrarySnapshot::SharedLibraries shared(std::unordered_map<ID<Bar>, Library> libraries) {
    LibrarySnapshot::SharedLibraries out;
    // Each library is moved into its shared value, so no shortcuts are copied.
    for (auto& [id, library] : libraries) out.emplace(id, std::make_shared<const Library>(std::move(library)));
    return out;
}

} // namespace

LibrarySnapshot::LibrarySnapshot(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID,
                                 std::unordered_map<ID<Bar>, Library> libraries, std::vector<Session> sessions)
    : LibrarySnapshot(std::move(bars), activeBarID, shared(std::move(libraries)), std::move(sessions), 0) {}

LibrarySnapshot LibrarySnapshot::sharing(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID,
                                         SharedLibraries libraries, std::vector<Session> sessions,
                                         std::unordered_map<ID<Bar>, std::size_t> shortcutCounts) {
    LibrarySnapshot snapshot(std::move(bars), activeBarID, std::move(libraries), std::move(sessions), 0);
    // Counts are taken as given, not checked against the libraries; a bar left out is counted in
    // shortcutCount.
    snapshot.shortcutCounts_ = std::move(shortcutCounts);
    return snapshot;
}

// The unnamed int only sets this constructor apart from the public one. Without it, a call passing
// {} for the libraries, as the single-library constructor does, would fit both.
LibrarySnapshot::LibrarySnapshot(std::vector<Bar> bars, std::optional<ID<Bar>> activeBarID, SharedLibraries libraries,
                                 std::vector<Session> sessions, int)
    : bars(std::move(bars)), activeBarID(activeBarID), libraries(std::move(libraries)), sessions(std::move(sessions)),
      granted_(std::make_shared<Granted>()) {
    // this-> is needed: the parameters of the same names have already been moved from. Going by
    // bars and not by the unordered map gives the sources a fixed order, and a bar without a
    // library is passed over.
    for (const Bar& bar : this->bars) {
        if (auto found = this->libraries.find(bar.id); found != this->libraries.end()) {
            granted_->sources.push_back(found->second);
        }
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
    // The bar's id is made during the delegation, so the active bar and the library can only be
    // filled in now. The delegated constructor saw no libraries, so the bookmark source has to be
    // added by hand as well.
    activeBarID = bars.front().id;
    auto kept = std::make_shared<const Library>(std::move(library));
    granted_->sources.push_back(kept);
    libraries.emplace(bars.front().id, std::move(kept));
}

const std::unordered_map<std::string, Bookmark>& LibrarySnapshot::grantedBookmarks() const {
    // A snapshot moved from holds none.
    static const std::unordered_map<std::string, Bookmark> none;
    if (!granted_) return none;
    // Copies share this state and may ask from several threads; call_once lets one of them gather
    // while the others wait. Clearing the sources afterwards drops this hold on the libraries, and
    // the map is not changed again.
    std::call_once(granted_->once, [granted = granted_.get()] {
        for (const auto& library : granted->sources) gather(library->shortcuts, granted->bookmarks);
        granted->sources.clear();
    });
    return granted_->bookmarks;
}

std::size_t LibrarySnapshot::shortcutCount(ID<Bar> id) const {
    const Library* found = library(id);
    if (!found) return 0;
    // A known count is used only after the library was found, so a count for a bar without a
    // library still gives 0.
    if (auto known = shortcutCounts_.find(id); known != shortcutCounts_.end()) return known->second;
    return found->shortcutCount();
}

const Library* LibrarySnapshot::activeLibrary() const {
    return activeBarID ? library(*activeBarID) : nullptr;
}

const Library* LibrarySnapshot::library(ID<Bar> id) const {
    auto it = libraries.find(id);
    return it == libraries.end() ? nullptr : it->second.get();
}

const Bar* LibrarySnapshot::bar(ID<Bar> id) const {
    for (const Bar& candidate : bars) {
        if (candidate.id == id) return &candidate;
    }
    return nullptr;
}

bool LibrarySnapshot::sameAs(const LibrarySnapshot& other) const {
    if (activeBarID != other.activeBarID || bars != other.bars || sessions != other.sessions) return false;
    if (libraries.size() != other.libraries.size()) return false;
    for (const auto& [id, library] : libraries) {
        auto found = other.libraries.find(id);
        // This compares pointers, not contents: two equal libraries held as separate values count
        // as different. It costs one lookup per bar, however large the libraries are.
        if (found == other.libraries.end() || found->second != library) return false;
    }
    return true;
}

} // namespace vellquin
