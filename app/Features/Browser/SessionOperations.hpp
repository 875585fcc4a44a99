#pragma once
// What happens to a browsing account across the panel's pages, the library
// and the account's website data store: deleting it, emptying its data and
// counting the sites that left something in it. The Manager's account
// views and the proposal inbox's account removal come here.
//
// Deleting: the panel drops the account's cached pages, the store removes
// the account and clears it from every bar, everything is written at once,
// and on a later turn the account's data folders go (SessionStores::remove:
// folders named by the UUID only, inside the "WebsiteData" folders, a link
// never followed). Pages of the account shown in browser windows keep
// their own session until they close.
//
// A data store is only ever opened for an account the store knows: asking
// for the site count of an account that is gone (or was never made) answers
// nothing and makes no folder, so a deleted account's data is not made
// again by a view still showing it. Answers come later, on the main loop;
// none comes after the operations are gone. Main thread only.

#include "Features/Browser/SessionStores.hpp"
#include "Support/Executor.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace vellquin {

class LibraryStore;

class SessionOperations {
public:
    // Everything given must outlive the operations.
    SessionOperations(LibraryStore& store, SessionStores& stores, Executor& executor);
    ~SessionOperations();
    SessionOperations(const SessionOperations&) = delete;
    SessionOperations& operator=(const SessionOperations&) = delete;

    // The panel's cached pages of an account: dropped (pinned and playing
    // ones stay), or loaded again from their own addresses. Unset: no panel.
    std::function<void(ID<Session>)> dropPages;
    std::function<void(std::optional<ID<Session>>)> reloadPages;

    // The account's pages dropped, the account removed and every file
    // written, all before this returns; `done` after its data folders went.
    void deleteSession(ID<Session> id, std::function<void()> done = {});
    // Every kind of the account's website data removed (none: the default
    // account's), then its panel pages reloaded, then `done`. Nothing is
    // cleared for an account the store does not know.
    void clearSessionData(std::optional<ID<Session>> id, std::function<void()> done = {});
    // How many sites left data in the account's store (none: the default
    // account's); absent for an account the store does not know.
    void siteCount(std::optional<ID<Session>> id, std::function<void(std::optional<std::size_t>)> done);

    // The default account and every account of the store.
    bool isKnown(const std::optional<ID<Session>>& id) const;

private:
    LibraryStore& store_;
    SessionStores& stores_;
    Executor& executor_;
    // Answers that arrive after the operations are gone do nothing.
    Lifetime alive_;
};

} // namespace vellquin
