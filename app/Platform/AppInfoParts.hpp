#pragma once
// What AppInfo's files share: GIO's objects read, the look over the
// desktop's folders and the entries read plainly (AppInfoScan.cpp), the
// tables' snapshot and their thread (AppInfoSnapshot.cpp), launching
// (AppInfoLaunch.cpp). Not for other callers.

#include "Platform/AppInfo.hpp"
#include "Platform/GObjectPtr.hpp"

#include <gio/gio.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vellquin::AppInfoParts {

constexpr std::string_view suffix = ".desktop";

// Desktop entries are a few kilobytes, with every translation; GIO reads
// whatever is there whole, holding its lock, so a larger one is never
// handed to it.
constexpr std::size_t maxDesktopEntrySize = 1u << 20;

// False, with the message in `error` when asked for.
bool fail(std::string* error, const std::string& message);

// GIO's objects, read.
std::string idOf(GAppInfo* info);
DesktopApp installedApp(GAppInfo* info);
std::optional<std::string> entryFileOf(GAppInfo* info);
GObjectPtr<GIcon> iconOf(GAppInfo* info);
GObjectPtr<GIcon> newReference(GIcon* icon);
// The app GIO makes from the entry at the path, read here: GIO would open
// a named pipe at the path and wait for ever.
GObjectPtr<GAppInfo> appAtPath(const std::string& path);

// GIO's index opens every desktop entry and MIME list it finds with a
// blocking open(): a named pipe among them holds the caller for ever, and
// GIO's lock with it. So its folders are looked over first (stat never
// waits); while anything there is not a regular file, GIO's index is left
// alone: entries are read here, each through the one file reader, and
// nothing is anyone's default.
struct Look {
    struct Folder {
        std::string path;
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
    };
    // Every folder looked at, as it was: an unchanged set is not walked again.
    std::vector<Folder> folders;
    // Why GIO's index is kept away, if it is: the first entry or list that
    // is not a regular file or is too large, or the entries' count or size.
    std::string blocker;
    // The first MIME list GIO must never open, as a clause ("… is not a
    // regular file"): its reader of one entry takes the index's lock and
    // reads every MIME list (never another entry), so no app starts.
    std::string unsafe;
    // Whether the entries are more or larger than GIO's index is read with.
    bool crowded = false;
    // The regular desktop entries by id, the first folder's first.
    std::vector<std::pair<std::string, std::string>> entries;
    std::uintmax_t entryBytes = 0;
    // Entries never read, by id (the first met), with why: each makes only
    // its own app unavailable.
    struct Refused {
        std::string path;
        std::string reason;
    };
    std::map<std::string, Refused> refused;

    const Refused* refusedAt(const std::string& path) const {
        for (const auto& [id, entry] : refused) {
            if (entry.path == path) return &entry;
        }
        return nullptr;
    }
};

// The last look and the blocker last logged, kept by the tables while they
// live; whoever looks holds them meanwhile.
struct KeptLook {
    std::mutex lock;
    std::shared_ptr<const Look> last;
    std::string said;
};
// The tables' own, or a fresh one without tables (each look walks again).
std::shared_ptr<KeptLook> keptLook();

// The folders as they are: the last look while none of them changed.
std::shared_ptr<const Look> look();
bool indexIsSafe();
// The path of the first regular entry with the id.
std::optional<std::string> entryFileFor(const std::string& id);

// While the index is not safe, even GIO's reader of one entry takes the
// index's lock and reads every MIME list: the entry is read here as a key
// file alone.
// Unref, not free: an app made from the key file keeps it, and free would
// empty it.
using KeyFilePtr = std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)>;
// The entry at the path read plainly: an application not hidden.
std::optional<KeyFilePtr> plainKeysAt(const std::string& path);
std::optional<DesktopApp> plainEntryOf(GKeyFile* keys, const std::string& id);
GObjectPtr<GIcon> plainIconOf(GKeyFile* keys);
std::optional<DesktopApp> plainEntryAt(const std::string& path, const std::string& id);
GObjectPtr<GIcon> plainIconAt(const std::string& path);
// GIO's app with the id; none while the index is not safe.
GObjectPtr<GAppInfo> appWithId(const std::string& id);

// What the last scan found, for the thread a `Tables` serves. Never
// changed once published; its GIO objects were made on the scanning thread.
struct Snapshot {
    struct App {
        DesktopApp app;
        std::string path;
        GObjectPtr<GAppInfo> info;
        GObjectPtr<GIcon> icon;
    };
    struct Default {
        std::string id;
        std::string path;
    };
    std::shared_ptr<const Look> look;
    // GIO's order, or the entries read plainly while its index is not safe.
    std::vector<App> apps;
    // By key ("scheme:mailto", "type:text/html"): the defaults asked for,
    // and those of every scheme an app takes (any other has none).
    using Defaults = std::map<std::string, std::optional<Default>>;
    Defaults defaults;
    // What was asked when the scan began.
    std::set<std::string> askedDefaults;
    std::set<std::string> askedTypes;
    std::map<std::string, std::vector<std::string>> filesForType;

    // The apps as the tools and the editor list them, made once per scan.
    std::shared_ptr<const InstalledApps> installed;

    bool readable() const { return look->blocker.empty(); }
    const App* byID(const std::string& id) const {
        for (const App& app : apps) {
            if (app.app.id == id) return &app;
        }
        return nullptr;
    }
    const App* byPath(const std::string& path) const {
        for (const App& app : apps) {
            if (app.path == path) return &app;
        }
        return nullptr;
    }
};

std::string schemeKey(const std::string& scheme);
std::string typeKey(const std::string& type);

// The tables serving the calling thread, if any.
AppInfo::Tables::State* served();

// Starts the app; false, with why in a person's words, when it did not.
bool launchApp(GAppInfo* info, const std::vector<std::string>& uris, bool withDisplay, std::string* error);
// The same for the entry at the path, read afresh; `notAnApp` (else "No
// app is described at …") when GIO makes no app of it.
bool launchAt(const std::string& path, const std::vector<std::string>& uris, bool withDisplay, std::string* error,
              const std::optional<std::string>& notAnApp = std::nullopt);
// Why an entry the walk passed over makes its app unavailable.
bool refuse(std::string* error, const Look::Refused& entry);
// While a MIME list GIO must not open is there, no app starts.
bool refuseAll(std::string* error, const Look& found);

} // namespace vellquin::AppInfoParts

namespace vellquin {

struct AppInfo::Tables::State {
    using Snapshot = AppInfoParts::Snapshot;

    std::thread::id served;
    std::mutex lock;
    std::condition_variable_any wake;
    std::shared_ptr<const Snapshot> current;
    std::set<std::string> defaultKeys;
    std::set<std::string> types;
    bool rescan = true;
    std::chrono::steady_clock::time_point lastLook{};
    std::deque<std::function<void()>> jobs;
    std::atomic<int> scans{0};
    const std::shared_ptr<AppInfoParts::KeptLook> looks = std::make_shared<AppInfoParts::KeptLook>();
    Executor* executor = nullptr;
    // Tasks waiting for a scan, with their owners.
    std::vector<std::pair<Lifetime::Token, std::function<void()>>> waiting;

    // Runs the task once a scan is in: through the executor, posted now
    // when one is.
    void afterScan(Lifetime::Token owner, std::function<void()> task) {
        {
            std::lock_guard<std::mutex> held(lock);
            if (!current) {
                waiting.emplace_back(std::move(owner), std::move(task));
                return;
            }
        }
        executor->post(std::move(owner), std::move(task));
    }

    std::shared_ptr<const Snapshot> snapshot() {
        std::lock_guard<std::mutex> held(lock);
        return current;
    }
    // A look at the folders, at most once a second however often asked.
    void lookAgainSoon() {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> held(lock);
        if (now - lastLook < std::chrono::seconds(1)) return;
        lastLook = now;
        rescan = true;
        wake.notify_all();
    }
    void ask(std::set<std::string> State::*keys, const std::string& key) {
        std::lock_guard<std::mutex> held(lock);
        if (!(this->*keys).insert(key).second) return;
        rescan = true;
        wake.notify_all();
    }
    void handOver(std::function<void()> job) {
        std::lock_guard<std::mutex> held(lock);
        jobs.push_back(std::move(job));
        wake.notify_all();
    }

    // The tables' thread: the jobs handed over, and a scan when asked.
    void run(const std::stop_token& stop);
};

} // namespace vellquin
