/*
 * Carries out deletion, clearing and counting for an account by ordering calls to the library
 * store, the session stores and the panel's callbacks. The library store decides which accounts
 * exist, and clearing and counting ask it before they touch a session store. Callbacks that finish
 * later are tied to alive_.
 */
#include "Features/Browser/SessionOperations.hpp"

#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

#include <algorithm>

namespace vellquin {

SessionOperations::SessionOperations(LibraryStore& store, SessionStores& stores, Executor& executor)
    : store_(store), stores_(stores), executor_(executor) {}

SessionOperations::~SessionOperations() = default;

bool SessionOperations::isKnown(const std::optional<ID<Session>>& id) const {
    if (!id) return true;
    const std::vector<Session>& accounts = store_.sessions();
    return std::any_of(accounts.begin(), accounts.end(), [&](const Session& account) { return account.id == *id; });
}

void SessionOperations::deleteSession(ID<Session> id, std::function<void()> done) {
    // Its pages go before its data, so none of them writes into a store
    // that is being removed.
    if (dropPages) dropPages(id);
    store_.removeSession(id);
    // The library is written without the account before its folders go. If the app stops in
    // between, what remains is folders without an account, which SessionStores::removeOrphans can
    // clear.
    store_.flush();
    executor_.post(alive_, [this, id, done = std::move(done)] {
        stores_.remove(id);
        Log::browser().notice("removed the data of session " + id.uuid.text());
        if (done) done();
    });
}

void SessionOperations::clearSessionData(std::optional<ID<Session>> id, std::function<void()> done) {
    if (!isKnown(id)) {
        Log::browser().notice("not clearing session " + id->uuid.text() + ": no such account");
        if (done) executor_.post(std::move(done));
        return;
    }
    stores_.clearData(id, [this, alive = alive_.token(), id, done = std::move(done)] {
        // The engine answers in its own time, so the token is checked before `this` is used. Pages
        // reload after the clear and so start from the emptied store.
        if (!alive) return;
        if (reloadPages) reloadPages(id);
        if (done) done();
    });
}

void SessionOperations::siteCount(std::optional<ID<Session>> id,
                                  std::function<void(std::optional<std::size_t>)> done) {
    if (!isKnown(id)) {
        // Counting would open, and so make, the store of an account that is gone.
        executor_.post(alive_, [done = std::move(done)] {
            done(std::nullopt);
        });
        return;
    }
    stores_.siteCount(id, [alive = alive_.token(), done = std::move(done)](std::size_t count) {
        if (alive) done(count);
    });
}

} // namespace vellquin
