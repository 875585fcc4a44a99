#pragma once
// The website data of each browsing account: one network session per
// account, kept for the life of the app, with its data and cache folders
// named by the account's UUID:
//
//   <support folder>/WebsiteData/<UUID>/          cookies, storage, databases
//   $XDG_CACHE_HOME/Vellquin/WebsiteData/<UUID>/  the account's caches
//
// The default account is a session of the app's own, in the folders
// "WebsiteData/Default", never the engine's shared default; a private page
// gets a new ephemeral session that keeps nothing on disk. No session keeps
// credentials of its own (persistent credential storage is off). Only
// folders whose names are UUIDs count as accounts' stores; nothing is
// followed through a symbolic link. Something other than a folder where an
// account's folder goes is set aside as "<name>.corrupt" and a new folder
// made; when that fails, the account's pages keep their data in memory.
// Main thread only.

#include "Library/ID.hpp"
#include "Library/Session.hpp"
#include "Support/UUID.hpp"

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vellquin {

class SessionStores {
public:
    // A held reference to a session; the view a page makes takes its own.
    using SessionRef = std::shared_ptr<WebKitNetworkSession>;

    // dataRoot and cacheRoot are the two "WebsiteData" folders.
    SessionStores(std::filesystem::path dataRoot, std::filesystem::path cacheRoot);
    ~SessionStores();
    SessionStores(const SessionStores&) = delete;
    SessionStores& operator=(const SessionStores&) = delete;

    // "$XDG_CACHE_HOME/Vellquin/WebsiteData".
    static std::filesystem::path standardCacheRoot();

    const std::filesystem::path& dataRoot() const { return dataRoot_; }
    const std::filesystem::path& cacheRoot() const { return cacheRoot_; }

    // The account's session (made and kept on first use); the default
    // session for no account and for an unusable (all-zero) id.
    SessionRef store(const std::optional<ID<Session>>& account);
    // A new ephemeral session for a private page, else store(account).
    SessionRef store(const std::optional<ID<Session>>& account, bool isPrivate);
    // The app's own session for the default account.
    SessionRef defaultStore();
    // Whether the account's session is kept now.
    bool holds(ID<Session> account) const { return stores_.contains(account); }

    // Drops the account's session, then removes its folders (named by the
    // UUID, directly inside roots that are real folders; a link in their
    // place goes itself); false when they could not be removed.
    bool remove(ID<Session> account);
    // Removes every kind of data of the account's store (the default one
    // for none); `done` runs when the engine is through.
    void clearData(const std::optional<ID<Session>>& account, std::function<void()> done);
    // How many sites stored something in the account's store.
    void siteCount(const std::optional<ID<Session>>& account, std::function<void(std::size_t)> done);
    // The UUIDs of the accounts' stores on disk, in name order.
    std::vector<UUID> allIdentifiers() const;
    // Removes the stores on disk of every account not kept, one by one;
    // answers the UUIDs removed.
    std::vector<UUID> removeOrphans(const std::unordered_set<ID<Session>>& keeping);

    static bool isUsable(ID<Session> account);
    // Hands each download the session starts to the page of its view.
    static void followDownloads(WebKitNetworkSession* session);

private:
    // Drops the kept session, then removes the two folders.
    bool removeFolders(const UUID& uuid, std::string& error);
    SessionRef makeSession(const std::string& folderName) const;

    std::filesystem::path dataRoot_;
    std::filesystem::path cacheRoot_;
    std::unordered_map<ID<Session>, SessionRef> stores_;
    SessionRef defaultStore_;
};

} // namespace vellquin
