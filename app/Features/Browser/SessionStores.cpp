/*
 * Makes, keeps and removes the network sessions that hold each account's website data. store()
 * looks in stores_ and, on a miss, has makeSession() prepare the two folders and open a session on
 * them; adoptSession() wraps each new session and wires its downloads. Clearing and counting are
 * chains of engine callbacks, each handing a heap-allocated pair of session and callback to the
 * next. Removal drops the kept session first and then deletes the folders, checking at each root
 * that no link is followed.
 */
#include "Features/Browser/SessionStores.hpp"

#include "Features/Browser/BrowserPage.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Platform/Log.hpp"
#include "Storage/AtomicFile.hpp"

#include <glib.h>

#include <algorithm>
#include <set>
#include <utility>

namespace vellquin {

namespace fs = std::filesystem;

namespace {

// Not a UUID, so storeFolderUUID() passes this folder over and the orphan sweep leaves the default
// account's data alone.
constexpr const char* defaultStoreFolder = "Default";

// Takes over the reference that the session's constructor returned, without adding one; the last
// SessionRef to go releases it. Pass a newly made session here, once: a second call would connect
// the download handler twice and create a second owner.
SessionStores::SessionRef adoptSession(WebKitNetworkSession* session) {
    SessionStores::followDownloads(session);
    return SessionStores::SessionRef(session, GObjectUnref());
}

// A store's folder: a real directory whose name is a UUID in its text form.
std::optional<UUID> storeFolderUUID(const fs::directory_entry& entry) {
    std::error_code error;
    // is_directory() follows links, so a link to a folder would pass it; the symlink test is what
    // turns such an entry away.
    if (!entry.is_directory(error) || entry.is_symlink(error)) return std::nullopt;
    std::string name = entry.path().filename().string();
    std::optional<UUID> uuid = UUID::parse(name);
    // The name must be spelt just as text() writes it. Removal builds its path from text(), so a
    // folder with another spelling would be listed here but not found there.
    if (!uuid || uuid->text() != name) return std::nullopt;
    return uuid;
}

// Removes a folder without following a link: a link in its place is
// removed itself.
bool removeStoreTree(const fs::path& path, std::string& failure) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::not_found) return true;
    // The status is that of the entry itself, so a link to a folder is not a directory here and
    // goes to fs::remove(), which deletes the link and leaves its target alone.
    if (status.type() == fs::file_type::directory) {
        fs::remove_all(path, error);
    } else {
        fs::remove(path, error);
    }
    if (error) {
        failure = error.message();
        return false;
    }
    return true;
}

// The account's folder in one of the two roots: named by the UUID alone,
// directly inside a root that is a real folder, so no link, neither in its
// place nor in the root's, leads the removal anywhere else.
bool removeAccountFolder(const fs::path& root, const UUID& uuid, std::string& failure) {
    std::error_code error;
    fs::file_status rootStatus = fs::symlink_status(root, error);
    // Asked before the error is looked at, because a missing path may set the error code too. A
    // root that was never made has nothing to remove, which counts as success.
    if (rootStatus.type() == fs::file_type::not_found) return true;
    if (error || rootStatus.type() != fs::file_type::directory) {
        failure = root.string() + " is not a folder";
        return false;
    }
    const fs::path folder = root / uuid.text();
    // The comparison is by path elements, so the root must be given without a trailing slash:
    // "/a/" joined with a UUID has the parent "/a", which differs from "/a/", and the removal is
    // refused.
    if (folder.parent_path() != root || folder.filename() != uuid.text()) {
        failure = "a store folder outside " + root.string();
        return false;
    }
    return removeStoreTree(folder, failure);
}

// Makes the folder, setting aside what is in its place when that is not a
// folder (the engine's sandbox cannot mount a file, a pipe or a link to no
// folder, and its web process aborts); false when no folder is there after.
bool makeStoreFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return true;
    // symlink_status() looks at the entry itself, so a link whose target is missing counts as
    // present and is set aside below. Only a place with nothing in it gets a plain create.
    if (fs::symlink_status(folder, error).type() == fs::file_type::not_found) {
        fs::create_directories(folder, error);
        if (!error) return true;
        Log::browser().error("cannot make website data folder " + folder.string() + ": " + error.message());
        return false;
    }
    if (std::optional<fs::path> aside = AtomicFile::setAsideAndMakeFolder(folder)) {
        Log::browser().error("website data folder " + folder.string() + " was not a folder; moved it to " +
                             aside->string() + " and made a new one");
        return true;
    }
    Log::browser().error("website data folder " + folder.string() + " is not a folder and could not be set aside");
    return false;
}

} // namespace

SessionStores::SessionStores(fs::path dataRoot, fs::path cacheRoot)
    : dataRoot_(std::move(dataRoot)), cacheRoot_(std::move(cacheRoot)) {}

SessionStores::~SessionStores() = default;

fs::path SessionStores::standardCacheRoot() { return fs::path(g_get_user_cache_dir()) / "Vellquin" / "WebsiteData"; }

// The handler carries no user data and captures nothing, so it needs no disconnecting and may run
// for as long as the session lives.
void SessionStores::followDownloads(WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer) {
                         BrowserPage::downloadStarted(download);
                     }),
                     nullptr);
}

bool SessionStores::isUsable(ID<Session> account) {
    return std::any_of(account.uuid.bytes.begin(), account.uuid.bytes.end(), [](auto byte) { return byte != 0; });
}

// Opens a session on the two folders of this name, or an ephemeral one when either folder cannot
// be made. It doesn't record the result: the callers keep it, so that a folder pair is opened once
// while its session is held.
SessionStores::SessionRef SessionStores::makeSession(const std::string& folderName) const {
    fs::path data = dataRoot_ / folderName;
    fs::path cache = cacheRoot_ / folderName;
    // Both folders are the person's alone, as the support folder is.
    std::error_code error;
    bool usable = true;
    for (const fs::path& folder : {data, cache}) {
        // The call stands to the left of && so that the cache folder is still prepared after the
        // data folder has failed.
        usable = makeStoreFolder(folder) && usable;
        fs::permissions(folder, fs::perms::owner_all, error);
    }
    if (!usable) {
        // Kept in memory only, rather than a web process that cannot start.
        Log::browser().error("keeping website data of " + folderName + " in memory only");
        WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
        webkit_network_session_set_persistent_credential_storage_enabled(session, FALSE);
        return adoptSession(session);
    }
    WebKitNetworkSession* session = webkit_network_session_new(data.c_str(), cache.c_str());
    webkit_network_session_set_persistent_credential_storage_enabled(session, FALSE);
    // WebKit keeps cookies in memory unless it is given a file for them, so without this call
    // sign-ins would be lost when the app quits.
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
                                                 (data / "cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return adoptSession(session);
}

// Kept outside stores_, so holds(), remove() and the orphan sweep do not reach the default
// session.
SessionStores::SessionRef SessionStores::defaultStore() {
    if (!defaultStore_) defaultStore_ = makeSession(defaultStoreFolder);
    return defaultStore_;
}

SessionStores::SessionRef SessionStores::store(const std::optional<ID<Session>>& account) {
    if (!account) return defaultStore();
    if (!isUsable(*account)) {
        Log::browser().error("session " + account->uuid.text() + " has an unusable id; using the default store");
        return defaultStore();
    }
    // One session per account is shared by its pages, so they see the same cookies and storage,
    // and no second session opens the same files.
    if (auto kept = stores_.find(*account); kept != stores_.end()) return kept->second;
    SessionRef session = makeSession(account->uuid.text());
    stores_.emplace(*account, session);
    return session;
}

SessionStores::SessionRef SessionStores::store(const std::optional<ID<Session>>& account, bool isPrivate) {
    if (!isPrivate) return store(account);
    // Never the account's own store: a private page keeps nothing.
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
    webkit_network_session_set_persistent_credential_storage_enabled(session, FALSE);
    return adoptSession(session);
}

// Erasing drops only the reference kept here; a page or a running clear that holds its own keeps
// the session alive. Both roots are tried even if the first fails, and when both fail `error`
// tells of the second. An account with a folder in just one root still succeeds.
bool SessionStores::removeFolders(const UUID& uuid, std::string& error) {
    stores_.erase(ID<Session>(uuid));
    bool data = removeAccountFolder(dataRoot_, uuid, error);
    bool cache = removeAccountFolder(cacheRoot_, uuid, error);
    return data && cache;
}

bool SessionStores::remove(ID<Session> account) {
    std::string error;
    if (removeFolders(account.uuid, error)) return true;
    Log::browser().error("cannot remove session " + account.uuid.text() + ": " + error);
    return false;
}

// Runs in up to three steps: clear, fetch what is left, remove that. The pair's SessionRef keeps
// the session alive until the last step, even if remove() drops the kept one meanwhile. `done`
// runs once, on whichever step ends the chain, and means that the work is over; engine errors are
// not passed to it.
void SessionStores::clearData(const std::optional<ID<Session>>& account, std::function<void()> done) {
    SessionRef session = store(account);
    auto* pending = new std::pair<SessionRef, std::function<void()>>(session, std::move(done));
    // The 0 is the time span: no limit, so data of whatever age is cleared.
    webkit_website_data_manager_clear(
        webkit_network_session_get_website_data_manager(session.get()), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Each callback takes the pair back into a unique_ptr, so an early return frees it;
            // release() passes it on when another step follows.
            std::unique_ptr<std::pair<SessionRef, std::function<void()>>> pending(
                static_cast<std::pair<SessionRef, std::function<void()>>*>(data));
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
            // A live page can put records back while the clear runs: whatever
            // is still there afterwards is removed by name.
            webkit_website_data_manager_fetch(
                WEBKIT_WEBSITE_DATA_MANAGER(source), WEBKIT_WEBSITE_DATA_ALL, nullptr,
                +[](GObject* source, GAsyncResult* result, gpointer data) {
                    std::unique_ptr<std::pair<SessionRef, std::function<void()>>> pending(
                        static_cast<std::pair<SessionRef, std::function<void()>>*>(data));
                    auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(source);
                    GList* left = webkit_website_data_manager_fetch_finish(manager, result, nullptr);
                    // An empty list is a null pointer, so nothing left to remove ends the chain
                    // here.
                    if (!left) {
                        if (pending->second) pending->second();
                        return;
                    }
                    webkit_website_data_manager_remove(
                        manager, WEBKIT_WEBSITE_DATA_ALL, left, nullptr,
                        +[](GObject* source, GAsyncResult* result, gpointer data) {
                            std::unique_ptr<std::pair<SessionRef, std::function<void()>>> pending(
                                static_cast<std::pair<SessionRef, std::function<void()>>*>(data));
                            webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                                      nullptr);
                            if (pending->second) pending->second();
                        },
                        pending.release());
                    // The removal has been started with these records by now; the list from the
                    // fetch belongs to this callback and is freed here.
                    g_list_free_full(left, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
                },
                pending.release());
        },
        pending);
}

void SessionStores::siteCount(const std::optional<ID<Session>>& account, std::function<void(std::size_t)> done) {
    SessionRef session = store(account);
    auto* pending = new std::pair<SessionRef, std::function<void(std::size_t)>>(session, std::move(done));
    webkit_website_data_manager_fetch(
        webkit_network_session_get_website_data_manager(session.get()), WEBKIT_WEBSITE_DATA_ALL, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::pair<SessionRef, std::function<void(std::size_t)>>> pending(
                static_cast<std::pair<SessionRef, std::function<void(std::size_t)>>*>(data));
            GList* records = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                                      nullptr);
            // The length of a null list is 0, so a store without records, or a fetch that gave
            // none, reports 0.
            std::size_t count = g_list_length(records);
            g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
            if (pending->second) pending->second(count);
        },
        pending);
}

std::vector<UUID> SessionStores::allIdentifiers() const {
    // An account usually has a folder in both roots; the set merges the two into one name and
    // gives the sorted order.
    std::set<std::string> names;
    for (const fs::path& root : {dataRoot_, cacheRoot_}) {
        std::error_code error;
        // A root that is missing or cannot be read sets the error, and the loop is skipped for
        // that root.
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            if (std::optional<UUID> uuid = storeFolderUUID(*it)) names.insert(uuid->text());
        }
    }
    std::vector<UUID> identifiers;
    for (const std::string& name : names) identifiers.push_back(*UUID::parse(name));
    return identifiers;
}

// Works from a list gathered beforehand, so deleting folders does not disturb a directory walk.
// With A and B on disk and A in `keeping`, B is removed and returned. One that fails is logged and
// left out of the answer, and the loop goes on.
std::vector<UUID> SessionStores::removeOrphans(const std::unordered_set<ID<Session>>& keeping) {
    std::vector<UUID> removed;
    for (const UUID& uuid : allIdentifiers()) {
        if (keeping.contains(ID<Session>(uuid))) continue;
        std::string error;
        if (removeFolders(uuid, error)) {
            removed.push_back(uuid);
            Log::browser().notice("removed orphan session data " + uuid.text());
        } else {
            Log::browser().error("cannot remove orphan " + uuid.text() + ": " + error);
        }
    }
    return removed;
}

} // namespace vellquin
