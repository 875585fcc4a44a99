// The library store's browsing accounts.
#include "Storage/LibraryStore.hpp"

#include "Library/LibraryWalk.hpp"

#include <algorithm>

namespace vellquin {

std::unordered_set<ID<Session>> LibraryStore::knownSessionIDs() const {
    std::unordered_set<ID<Session>> ids;
    for (const Session& account : sessions()) ids.insert(account.id);
    return ids;
}

// Without a store, or while the accounts may not be written, the change stays in memory alone.
void LibraryStore::saveSessions() {
    if (!sessionStore_ || !sessionsWritable_) return;
    SessionIndex index(sessions());
    // The index is built afresh from the accounts, so the keys kept from the file have to be put
    // back here; without these two lines a save would drop them.
    index.unknownKeys = sessionKeys_.unknownKeys;
    index.unknownSessionKeys = sessionKeys_.unknownSessionKeys;
    sessionStore_->save(std::move(index));
    startSaveCheck(interval_ + saveCheckDelay);
}

// An absent result means the answer is not known, which differs from an empty set: one bar that
// cannot be read makes the whole result absent, so a caller never gets a partial set.
std::optional<std::unordered_set<ID<Session>>> LibraryStore::sessionIDsAcrossBars() {
    std::unordered_set<ID<Session>> ids = knownSessionIDs();
    // The shown bar's own file may name accounts that its empty stand-in
    // does not.
    if (isHeldAfterCorruption()) return std::nullopt;
    ids.merge(realLibrary().sessionIDsInUse());
    if (!directory_) return ids;
    for (const Bar& bar : bars()) {
        // The active bar was already counted through realLibrary().
        if (isActive(bar.id)) continue;
        std::shared_ptr<const Library> library = otherBarUnkept(bar);
        if (!library) return std::nullopt;
        ids.merge(library->sessionIDsInUse());
    }
    return ids;
}

std::optional<ID<Session>> LibraryStore::addSession(std::string name) {
    // Loading ends first, so that the colour is chosen from, and the account added to, the list
    // taken in from the folder.
    finishLoading();
    std::int64_t colour = Session::nextColour(sessions());
    Session account(ID<Session>::make(), std::move(name), colour);
    // Copied before the account is moved into the list.
    ID<Session> id = account.id;
    sessions_.update([&](std::vector<Session>& list) { list.push_back(std::move(account)); });
    saveSessions();
    return id;
}

// Counts the shortcuts of every bar whose web target uses the account: two on one bar and one on
// another give 3. If one bar's library cannot be had, the result is absent instead of a count that
// is too low.
std::optional<std::int64_t> LibraryStore::usage(ID<Session> id) {
    std::int64_t count = 0;
    const std::vector<Bar> list = bars();
    for (const Bar& bar : list) {
        std::shared_ptr<const Library> library = sharedLibrary(bar.id);
        if (!library) return std::nullopt;
        visitPreOrder(library->shortcuts, [&](const Shortcut& shortcut) {
            const URLTarget* web = shortcut.target.urlTarget();
            if (web != nullptr && web->sessionID == id) ++count;
            return true;
        });
    }
    return count;
}

void LibraryStore::setSessionColour(ID<Session> id, std::int64_t colour) {
    finishLoading();
    auto found = std::find_if(sessions().begin(), sessions().end(), [&](const Session& s) { return s.id == id; });
    // An unknown id or an unchanged colour ends here, with no update and no save.
    if (found == sessions().end() || found->colour == colour) return;
    // The search ran over the read-only list, so the match is carried into the update as a
    // position: the third account gives 2.
    auto index = static_cast<std::size_t>(found - sessions().begin());
    sessions_.update([&](std::vector<Session>& list) { list[index].colour = colour; });
    saveSessions();
}

void LibraryStore::upsertSession(Session account) {
    finishLoading();
    sessions_.update([&](std::vector<Session>& list) {
        auto found = std::find_if(list.begin(), list.end(), [&](const Session& s) { return s.id == account.id; });
        // A known id is replaced where it stands, so the order of the accounts holds; a new one
        // goes to the end.
        if (found != list.end()) {
            *found = std::move(account);
        } else {
            list.push_back(std::move(account));
        }
    });
    saveSessions();
}

void LibraryStore::renameSession(ID<Session> id, std::string name) {
    finishLoading();
    auto found = std::find_if(sessions().begin(), sessions().end(), [&](const Session& s) { return s.id == id; });
    if (found == sessions().end()) return;
    auto index = static_cast<std::size_t>(found - sessions().begin());
    sessions_.update([&](std::vector<Session>& list) { list[index].name = std::move(name); });
    // Saved even when the name is the same as before, unlike an unchanged colour.
    saveSessions();
}

// The account leaves the list first, then the shown bar through mutate(), then the other bars one
// file at a time. A bar that fails is passed over and the rest are still cleared.
void LibraryStore::removeSession(ID<Session> id) {
    finishLoading();
    sessions_.update([&](std::vector<Session>& list) { std::erase_if(list, [&](const Session& s) { return s.id == id; }); });
    saveSessions();
    mutate([&](Library& library) { library.forget(id); });
    const std::vector<Bar> list = bars();
    for (const Bar& bar : list) {
        if (isActive(bar.id)) continue;
        auto other = readOtherBar(bar, "a removed account stays on a bar that will not read");
        // Bars that do not use the account are not rewritten.
        if (!other || !other->sessionIDsInUse().contains(id)) continue;
        Library copy = *other;
        copy.forget(id);
        writeOtherBar(bar, std::move(copy), "a removed account was not cleared from another bar");
    }
}

} // namespace vellquin
