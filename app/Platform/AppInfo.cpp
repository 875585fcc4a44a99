#include "Platform/AppInfo.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Links/AppAliases.hpp"
#include "Platform/Log.hpp"
#include "Support/FileContents.hpp"

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vellquin {

namespace {


constexpr std::string_view suffix = ".desktop";

// Desktop entries are a few kilobytes, with every translation; GIO reads
// whatever is there whole, holding its lock, so a larger one is never
// handed to it. MIME lists grow with the installed apps.
constexpr std::size_t maxDesktopEntrySize = 1u << 20;
constexpr std::size_t maxMIMEListSize = 16u << 20;
// GIO reads every entry into memory it keeps, in one call no one can stop:
// past these the entries are read here one at a time instead, so a scan's
// memory and the time a quit waits for it stay bounded.
constexpr std::size_t maxIndexedEntries = 2000;
constexpr std::uintmax_t maxIndexedBytes = 32u << 20;
// What a plainly read entry keeps of its name and icon.
constexpr std::size_t maxKeptText = 1024;

std::string idOf(GAppInfo* info) {
    const char* raw = g_app_info_get_id(info);
    std::string id = raw ? raw : "";
    if (id.size() > suffix.size() && id.ends_with(suffix)) id.resize(id.size() - suffix.size());
    return id;
}

DesktopApp installedApp(GAppInfo* info) {
    const char* name = g_app_info_get_name(info);
    return {idOf(info), name ? name : "", g_app_info_should_show(info) != FALSE};
}

GObjectPtr<GAppLaunchContext> launchContext(bool withDisplay = true) {
    GdkDisplay* display = withDisplay ? gdk_display_get_default() : nullptr;
    GAppLaunchContext* context = display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                         : g_app_launch_context_new();
    return GObjectPtr<GAppLaunchContext>(context);
}

std::optional<std::string> idOrNothing(GAppInfo* info) {
    if (info == nullptr) return std::nullopt;
    GObjectPtr<GAppInfo> owned(info);
    std::string id = idOf(info);
    if (id.empty()) return std::nullopt;
    return id;
}

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

std::optional<std::string> entryFileOf(GAppInfo* info) {
    if (info == nullptr || !G_IS_DESKTOP_APP_INFO(info)) return std::nullopt;
    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    if (file == nullptr) return std::nullopt;
    return std::string(file);
}

std::optional<std::string> ownedEntryFileOf(GAppInfo* info) {
    GObjectPtr<GAppInfo> owned(info);
    return entryFileOf(info);
}

// A desktop entry is read here and its bytes handed to GIO, which would
// otherwise open a named pipe at the path and wait for ever.
GObjectPtr<GAppInfo> appAtPath(const std::string& path) {
    FileContents::Result read = FileContents::read(path, maxDesktopEntrySize);
    if (!read.hasBytes()) return GObjectPtr<GAppInfo>(nullptr);
    // Unref, not free: the app keeps the key file, which free would empty.
    std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)> keys(g_key_file_new(), g_key_file_unref);
    if (!g_key_file_load_from_data(keys.get(), read.bytes.data(), read.bytes.size(), G_KEY_FILE_NONE, nullptr)) {
        return GObjectPtr<GAppInfo>(nullptr);
    }
    return GObjectPtr<GAppInfo>(G_APP_INFO(g_desktop_app_info_new_from_keyfile(keys.get())));
}

// GIO's refusal in words a person understands: its own messages name its
// parser ("Text was empty") or leave out the app.
std::string launchFailure(GAppInfo* info, const GError* failure) {
    if (failure == nullptr) return "The app did not start.";
    if (failure->domain == G_SHELL_ERROR) {
        return failure->code == G_SHELL_ERROR_EMPTY_STRING ? "Its desktop entry gives no command to run."
                                                           : "The command in its desktop entry can\u2019t be read.";
    }
    const bool terminal = G_IS_DESKTOP_APP_INFO(info) &&
                          g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(info), G_KEY_FILE_DESKTOP_KEY_TERMINAL);
    if (terminal && failure->domain == G_IO_ERROR) {
        return "It runs in a terminal, and no terminal app is installed on this computer.";
    }
    if (failure->domain == G_SPAWN_ERROR) return std::string("Its program could not be run: ") + failure->message + ".";
    std::string said = failure->message;
    if (!said.empty() && said.back() != '.') said += '.';
    return said;
}

bool launchApp(GAppInfo* info, const std::vector<std::string>& uris, bool withDisplay, std::string* error) {
    GList* list = nullptr;
    for (auto it = uris.rbegin(); it != uris.rend(); ++it) list = g_list_prepend(list, const_cast<char*>(it->c_str()));
    GError* raw = nullptr;
    const bool launched = g_app_info_launch_uris(info, list, launchContext(withDisplay).get(), &raw);
    g_list_free(list);
    GErrorPtr failure(raw);
    if (!launched) {
        Log::app().error("not started: " + std::string(failure ? failure->message : "no reason given"));
        return fail(error, launchFailure(info, failure.get()));
    }
    return true;
}

GObjectPtr<GIcon> iconOf(GAppInfo* info) {
    GIcon* icon = info ? g_app_info_get_icon(info) : nullptr;
    return GObjectPtr<GIcon>(icon ? G_ICON(g_object_ref(icon)) : nullptr);
}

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

constexpr int maxFolderDepth = 8;

bool isMIMEList(std::string_view name) {
    return name == "mimeapps.list" || name.ends_with("-mimeapps.list") || name == "mimeinfo.cache" ||
           name == "defaults.list";
}

Look::Folder folderAt(const std::string& path) {
    Look::Folder folder{path};
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        folder.device = status.st_dev;
        folder.inode = status.st_ino;
        folder.modified = status.st_mtim;
    }
    return folder;
}

bool sameFolder(const Look::Folder& a, const Look::Folder& b) {
    return a.device == b.device && a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

// Walks one folder: desktop entries (sub-folders add "name-" to the id)
// or, with prefix unset, only MIME lists.
void walk(Look& look, const std::string& path, const std::optional<std::string>& prefix, int depth) {
    look.folders.push_back(folderAt(path));
    if (look.folders.back().inode == 0 || depth > maxFolderDepth) return;
    struct Closer {
        void operator()(DIR* open) const { ::closedir(open); }
    };
    std::unique_ptr<DIR, Closer> folder(::opendir(path.c_str()));
    if (!folder) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string child = path + "/" + name;
        const bool entry = prefix && name.ends_with(suffix);
        if (!entry && !isMIMEList(name) && !prefix) continue;
        struct stat status {};
        if (::stat(child.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            if (prefix) walk(look, child, *prefix + name + "-", depth + 1);
            continue;
        }
        if (!entry && !isMIMEList(name)) continue;
        const std::size_t cap = entry ? maxDesktopEntrySize : maxMIMEListSize;
        const std::string id = entry ? *prefix + name.substr(0, name.size() - suffix.size()) : "";
        if (!S_ISREG(status.st_mode) || static_cast<std::size_t>(status.st_size) > cap) {
            const std::string is = S_ISREG(status.st_mode)
                                       ? "larger than any " + std::string(entry ? "desktop entry" : "MIME list") +
                                             " should be (" + std::to_string(status.st_size) + " bytes)"
                                       : "not a regular file";
            if (look.blocker.empty()) look.blocker = child + " is " + is;
            if (entry) {
                look.refused.try_emplace(id, Look::Refused{child, is});
            } else if (look.unsafe.empty()) {
                look.unsafe = child + " is " + is;
            }
            continue;
        }
        if (entry) {
            look.entries.emplace_back(id, child);
            look.entryBytes += static_cast<std::uintmax_t>(status.st_size);
        }
    }
}

std::vector<std::pair<std::string, bool>> roots() {
    std::vector<std::pair<std::string, bool>> found;
    found.emplace_back(g_get_user_config_dir(), false);
    for (const gchar* const* dir = g_get_system_config_dirs(); dir && *dir; ++dir) found.emplace_back(*dir, false);
    found.emplace_back(std::string(g_get_user_data_dir()) + "/applications", true);
    for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir) {
        found.emplace_back(std::string(*dir) + "/applications", true);
    }
    return found;
}

// The last look and the blocker last logged, kept by the tables while they
// live; whoever looks holds them meanwhile.
struct KeptLook {
    std::mutex lock;
    std::shared_ptr<const Look> last;
    std::string said;
};
std::shared_ptr<KeptLook> keptLook();

std::shared_ptr<const Look> look() {
    const std::shared_ptr<KeptLook> holder = keptLook();
    KeptLook& kept = *holder;
    std::mutex& lock = kept.lock;
    std::shared_ptr<const Look>& last = kept.last;
    std::string& said = kept.said;
    std::lock_guard<std::mutex> held(lock);
    if (last) {
        bool same = true;
        for (const Look::Folder& folder : last->folders) {
            if (!sameFolder(folder, folderAt(folder.path))) {
                same = false;
                break;
            }
        }
        if (same) return last;
    }
    auto made = std::make_shared<Look>();
    for (const auto& [path, entries] : roots()) {
        walk(*made, path, entries ? std::optional<std::string>("") : std::nullopt, 0);
    }
    // An id met first as a regular entry is that entry's.
    for (const auto& [id, path] : made->entries) made->refused.erase(id);
    made->crowded = made->entries.size() > maxIndexedEntries || made->entryBytes > maxIndexedBytes;
    if (made->blocker.empty() && made->crowded) {
        made->blocker = "the desktop holds " + std::to_string(made->entries.size()) + " app entries (" +
                        std::to_string(made->entryBytes >> 20) + " MB), more than its index is read with";
    }
    if (made->blocker != said) {
        said = made->blocker;
        if (!said.empty()) Log::app().error("installed apps are read without the desktop's defaults: " + said);
    }
    last = made;
    return last;
}

bool indexIsSafe() { return look()->blocker.empty(); }

std::optional<std::string> entryFileFor(const std::string& id) {
    const std::shared_ptr<const Look> found = look();
    for (const auto& [entryID, path] : found->entries) {
        if (entryID == id) return path;
    }
    return std::nullopt;
}

// While the index is not safe, even GIO's reader of one entry takes the
// index's lock and reads every MIME list: the entry is read here as a key
// file alone.
// Unref, not free: an app made from the key file keeps it, and free would
// empty it.
using KeyFilePtr = std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)>;
constexpr const char* entryGroup = "Desktop Entry";

std::optional<KeyFilePtr> plainKeysAt(const std::string& path) {
    FileContents::Result read = FileContents::read(path, maxDesktopEntrySize);
    if (!read.hasBytes()) return std::nullopt;
    KeyFilePtr keys(g_key_file_new(), g_key_file_unref);
    if (!g_key_file_load_from_data(keys.get(), read.bytes.data(), read.bytes.size(), G_KEY_FILE_NONE, nullptr)) {
        return std::nullopt;
    }
    g_autofree gchar* type = g_key_file_get_string(keys.get(), entryGroup, "Type", nullptr);
    const bool application = type != nullptr && std::string_view(type) == "Application";
    if (!application || g_key_file_get_boolean(keys.get(), entryGroup, "Hidden", nullptr)) return std::nullopt;
    return keys;
}

// At most `maxKeptText` bytes, cut between two characters.
std::string kept(const char* text) {
    std::string_view whole(text);
    if (whole.size() <= maxKeptText) return std::string(whole);
    std::size_t end = maxKeptText;
    while (end > 0 && (static_cast<unsigned char>(whole[end]) & 0xC0) == 0x80) --end;
    return std::string(whole.substr(0, end));
}

std::optional<DesktopApp> plainEntryOf(GKeyFile* keys, const std::string& id) {
    g_autofree gchar* name = g_key_file_get_locale_string(keys, entryGroup, "Name", nullptr, nullptr);
    if (name == nullptr) return std::nullopt;
    return DesktopApp{id, kept(name), !g_key_file_get_boolean(keys, entryGroup, "NoDisplay", nullptr)};
}

GObjectPtr<GIcon> plainIconOf(GKeyFile* keys) {
    g_autofree gchar* icon = g_key_file_get_locale_string(keys, entryGroup, "Icon", nullptr, nullptr);
    if (icon == nullptr || std::strlen(icon) > maxKeptText) return GObjectPtr<GIcon>(nullptr);
    return GObjectPtr<GIcon>(g_icon_new_for_string(icon, nullptr));
}

std::optional<DesktopApp> plainEntryAt(const std::string& path, const std::string& id) {
    std::optional<KeyFilePtr> keys = plainKeysAt(path);
    return keys ? plainEntryOf(keys->get(), id) : std::nullopt;
}

GObjectPtr<GIcon> plainIconAt(const std::string& path) {
    std::optional<KeyFilePtr> keys = plainKeysAt(path);
    return keys ? plainIconOf(keys->get()) : GObjectPtr<GIcon>(nullptr);
}

GObjectPtr<GAppInfo> appWithId(const std::string& id) {
    // Not safe: nothing is launched by id (GIO would read the index).
    if (!indexIsSafe()) return GObjectPtr<GAppInfo>(nullptr);
    const std::string file = id + std::string(suffix);
    return GObjectPtr<GAppInfo>(G_APP_INFO(g_desktop_app_info_new(file.c_str())));
}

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

std::string schemeKey(const std::string& scheme) { return "scheme:" + scheme; }
std::string typeKey(const std::string& type) { return "type:" + type; }
std::string handlerKey(const AppAliases::DefaultHandler& handler) {
    return handler.kind == AppAliases::DefaultHandler::Kind::uriScheme ? schemeKey(handler.name) : typeKey(handler.name);
}

// The scan's apps, arranged, and the aliases' default handlers it found.
std::shared_ptr<const InstalledApps> installedFrom(const Snapshot& scan) {
    std::vector<InstalledApp> found;
    found.reserve(scan.apps.size());
    for (const Snapshot::App& app : scan.apps) found.emplace_back(app.app.name, app.app.id);
    return std::make_shared<const InstalledApps>(
        InstalledApps::made(std::move(found), [&scan](const AppAliases::DefaultHandler& handler) {
            const auto known = scan.defaults.find(handlerKey(handler));
            return known != scan.defaults.end() && known->second.has_value();
        }));
}

GObjectPtr<GIcon> newReference(GIcon* icon) {
    return GObjectPtr<GIcon>(icon ? G_ICON(g_object_ref(icon)) : nullptr);
}

// The scan itself, on the tables' thread; nothing when asked to stop.
std::shared_ptr<const Snapshot> scanned(const std::set<std::string>& defaultKeys,
                                        const std::set<std::string>& types, const std::stop_token& stop) {
    auto made = std::make_shared<Snapshot>();
    made->look = look();
    made->askedDefaults = defaultKeys;
    made->askedTypes = types;
    if (!made->readable()) {
        std::set<std::string> seen;
        // One entry at a time. Past the count or size, only its name and
        // icon are kept, and a launch reads the entry again; otherwise GIO
        // makes the app from the key file read here, which reads no other
        // entry (and lists the folders and reads the MIME lists, all safe
        // then), so the main loop starts it and tells why it did not.
        const bool makeApps = made->look->unsafe.empty() && !made->look->crowded;
        for (const auto& [id, path] : made->look->entries) {
            if (stop.stop_requested()) return nullptr;
            if (!seen.insert(id).second) continue;
            std::optional<KeyFilePtr> keys = plainKeysAt(path);
            if (!keys) continue;
            if (std::optional<DesktopApp> app = plainEntryOf(keys->get(), id)) {
                GObjectPtr<GAppInfo> info(makeApps ? G_APP_INFO(g_desktop_app_info_new_from_keyfile(keys->get()))
                                                   : nullptr);
                made->apps.push_back({std::move(*app), path, std::move(info), plainIconOf(keys->get())});
            }
        }
        for (const std::string& key : defaultKeys) made->defaults[key] = std::nullopt;
        for (const std::string& type : types) made->filesForType[type] = {};
        made->installed = installedFrom(*made);
        return made;
    }
    std::set<std::string> keys = defaultKeys;
    constexpr std::string_view schemeType = "x-scheme-handler/";
    for (GObjectPtr<GAppInfo>& info : takeObjectList<GAppInfo>(g_app_info_get_all())) {
        if (g_app_info_get_id(info.get()) == nullptr) continue;
        for (const char* const* type = g_app_info_get_supported_types(info.get()); type && *type; ++type) {
            const std::string_view taken = *type;
            if (!taken.starts_with(schemeType) || taken.size() == schemeType.size()) continue;
            g_autofree gchar* scheme = g_ascii_strdown(taken.data() + schemeType.size(), -1);
            keys.insert(schemeKey(scheme));
            keys.insert(typeKey(std::string(schemeType) + scheme));
        }
        DesktopApp app = installedApp(info.get());
        std::string path = entryFileOf(info.get()).value_or("");
        GObjectPtr<GIcon> icon = iconOf(info.get());
        made->apps.push_back({std::move(app), std::move(path), std::move(info), std::move(icon)});
    }
    for (const std::string& key : keys) {
        if (stop.stop_requested()) return nullptr;
        const bool scheme = key.starts_with("scheme:");
        const std::string name = key.substr(key.find(':') + 1);
        GObjectPtr<GAppInfo> found(scheme ? g_app_info_get_default_for_uri_scheme(name.c_str())
                                          : g_app_info_get_default_for_type(name.c_str(), FALSE));
        std::optional<Snapshot::Default> answer;
        if (found) {
            std::string id = idOf(found.get());
            if (!id.empty()) answer = Snapshot::Default{std::move(id), entryFileOf(found.get()).value_or("")};
        }
        made->defaults[key] = std::move(answer);
    }
    for (const std::string& type : types) {
        if (stop.stop_requested()) return nullptr;
        std::vector<std::string>& files = made->filesForType[type];
        for (const GObjectPtr<GAppInfo>& info : takeObjectList<GAppInfo>(g_app_info_get_all_for_type(type.c_str()))) {
            if (auto file = entryFileOf(info.get())) files.push_back(*file);
        }
    }
    made->installed = installedFrom(*made);
    return made;
}

} // namespace

struct AppInfo::Tables::State {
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
    const std::shared_ptr<KeptLook> looks = std::make_shared<KeptLook>();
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

    void run(const std::stop_token& stop) {
        // GIO takes a changed folder in through its monitors, a moment
        // later: a scan made for a change is made once more when next asked.
        bool settling = false;
        for (;;) {
            std::deque<std::function<void()>> jobsDue;
            std::set<std::string> askedDefaults;
            std::set<std::string> askedTypes;
            std::shared_ptr<const Snapshot> previous;
            bool scan = false;
            {
                std::unique_lock<std::mutex> held(lock);
                wake.wait(held, stop, [this] { return rescan || !jobs.empty(); });
                if (stop.stop_requested()) return;
                jobsDue.swap(jobs);
                scan = std::exchange(rescan, false);
                askedDefaults = defaultKeys;
                askedTypes = types;
                previous = current;
            }
            for (std::function<void()>& job : jobsDue) {
                if (stop.stop_requested()) return;
                job();
            }
            if (!scan) continue;
            const bool changed = !previous || previous->look != look();
            if (!changed && !settling && previous->askedDefaults == askedDefaults &&
                previous->askedTypes == askedTypes) {
                continue;
            }
            settling = changed;
            std::shared_ptr<const Snapshot> made = scanned(askedDefaults, askedTypes, stop);
            if (!made || stop.stop_requested()) return;
            std::vector<std::pair<Lifetime::Token, std::function<void()>>> due;
            {
                std::lock_guard<std::mutex> held(lock);
                current = std::move(made);
                due.swap(waiting);
            }
            ++scans;
            for (auto& [owner, task] : due) executor->post(std::move(owner), std::move(task));
        }
    }
};

namespace {

// The tables serving their own thread, if any; read and changed under the
// lock, and used only on the thread served, which also ends them.
std::mutex servingLock;
AppInfo::Tables::State* serving = nullptr;

AppInfo::Tables::State* served() {
    std::lock_guard<std::mutex> held(servingLock);
    if (serving == nullptr || serving->served != std::this_thread::get_id()) return nullptr;
    return serving;
}

// Without tables nothing is kept: each look walks the folders again.
std::shared_ptr<KeptLook> keptLook() {
    std::lock_guard<std::mutex> held(servingLock);
    return serving ? serving->looks : std::make_shared<KeptLook>();
}

// Why an entry the walk passed over makes its app unavailable.
bool refuse(std::string* error, const Look::Refused& entry) {
    return fail(error, "Its desktop entry, " + entry.path + ", is " + entry.reason + ", so Vellquin does not read it.");
}

// While a MIME list GIO must not open is there, no app starts.
bool refuseAll(std::string* error, const Look& found) {
    return fail(error, "Apps can\u2019t be started while " + found.unsafe + ".");
}

// Starts the entry at the path, read afresh. GIO's reader of one entry
// takes its index's lock and reads the MIME lists (no other entry), so
// only while none of them is unsafe.
bool launchAt(const std::string& path, const std::vector<std::string>& uris, bool withDisplay, std::string* error) {
    GObjectPtr<GAppInfo> info = appAtPath(path);
    if (!info) return fail(error, "No app is described at " + path + ".");
    return launchApp(info.get(), uris, withDisplay, error);
}

// A launch the served thread cannot make without GIO's index, made on the
// tables' thread; the desktop's answer is logged there.
void launchThere(AppInfo::Tables::State& state, std::string path, std::vector<std::string> uris) {
    state.handOver([path = std::move(path), uris = std::move(uris)] {
        std::string error;
        const std::shared_ptr<const Look> found = look();
        const bool started = found->unsafe.empty() ? launchAt(path, uris, false, &error) : refuseAll(&error, *found);
        if (!started) Log::app().error("not started: " + error);
    });
}

} // namespace

AppInfo::Tables::Tables(Executor* executor) : state_(std::make_shared<State>()) {
    state_->served = std::this_thread::get_id();
    state_->executor = executor;
    // Known from the first scan: the types the icons and the tray ask at
    // once (every scheme an app takes is in each scan anyway).
    for (const AppAliases::Alias& alias : AppAliases::all()) {
        if (!alias.defaultHandler) continue;
        const bool scheme = alias.defaultHandler->kind == AppAliases::DefaultHandler::Kind::uriScheme;
        state_->defaultKeys.insert(scheme ? schemeKey(alias.defaultHandler->name) : typeKey(alias.defaultHandler->name));
    }
    {
        std::lock_guard<std::mutex> held(servingLock);
        if (serving != nullptr) {
            Log::app().error("installed apps: tables are kept already");
            return;
        }
        serving = state_.get();
    }
    thread_ = std::jthread([state = state_](std::stop_token stop) { state->run(stop); });
}

AppInfo::Tables::~Tables() {
    {
        std::lock_guard<std::mutex> held(servingLock);
        if (serving == state_.get()) serving = nullptr;
    }
    // The thread stops between two of GIO's calls: each is bounded, since
    // no oversized or waiting file is ever handed to GIO.
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

int AppInfo::Tables::scans() const { return state_->scans.load(); }

std::vector<DesktopApp> AppInfo::all() {
    std::vector<DesktopApp> apps;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        if (auto known = state->snapshot()) {
            for (const Snapshot::App& app : known->apps) apps.push_back(app.app);
            return apps;
        }
    }
    const std::shared_ptr<const Look> found = look();
    if (!found->blocker.empty()) {
        std::set<std::string> seen;
        for (const auto& [id, path] : found->entries) {
            if (!seen.insert(id).second) continue;
            if (std::optional<DesktopApp> app = plainEntryAt(path, id)) apps.push_back(std::move(*app));
        }
        return apps;
    }
    for (const GObjectPtr<GAppInfo>& info : takeObjectList<GAppInfo>(g_app_info_get_all())) {
        if (g_app_info_get_id(info.get()) != nullptr) apps.push_back(installedApp(info.get()));
    }
    return apps;
}

std::shared_ptr<const InstalledApps> AppInfo::installed() {
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        return known ? known->installed : nullptr;
    }
    std::vector<InstalledApp> found;
    for (DesktopApp& app : all()) found.emplace_back(std::move(app.name), std::move(app.id));
    return std::make_shared<const InstalledApps>(
        InstalledApps::made(std::move(found), [](const AppAliases::DefaultHandler& handler) {
            return handler.kind == AppAliases::DefaultHandler::Kind::uriScheme
                       ? defaultForURIScheme(handler.name).has_value()
                       : defaultForType(handler.name).has_value();
        }));
}

void AppInfo::afterScan(Lifetime::Token owner, std::function<void()> task) {
    Tables::State* state = served();
    if (state && state->executor) return state->afterScan(std::move(owner), std::move(task));
    if (owner) task();
}

bool AppInfo::indexIsReadable() {
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        return !known || known->readable();
    }
    return indexIsSafe();
}

std::optional<std::string> AppInfo::indexRefusal() {
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        if (!known || known->readable()) return std::nullopt;
        return known->look->blocker;
    }
    const std::shared_ptr<const Look> found = look();
    if (found->blocker.empty()) return std::nullopt;
    return found->blocker;
}

std::optional<std::string> AppInfo::launchRefusal() {
    std::optional<std::string> why = indexRefusal();
    if (!why) return std::nullopt;
    return "The desktop\u2019s default apps can\u2019t be used while " + *why + ".";
}

std::optional<DesktopApp> AppInfo::find(const std::string& id) {
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        if (auto known = state->snapshot()) {
            const Snapshot::App* app = known->byID(id);
            return app ? std::optional<DesktopApp>(app->app) : std::nullopt;
        }
    }
    if (served() || !indexIsSafe()) {
        const std::optional<std::string> path = entryFileFor(id);
        return path ? plainEntryAt(*path, id) : std::nullopt;
    }
    GObjectPtr<GAppInfo> info = appWithId(id);
    if (!info) return std::nullopt;
    DesktopApp app = installedApp(info.get());
    if (app.id.empty()) app.id = id;
    return app;
}

bool AppInfo::launch(const std::string& id, const std::vector<std::string>& uris, std::string* error) {
    const std::string unknown = "No installed app has the id " + id + ".";
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        const std::shared_ptr<const Look> found = known ? known->look : look();
        if (auto refused = found->refused.find(id); refused != found->refused.end()) return refuse(error, refused->second);
        if (!found->unsafe.empty()) return refuseAll(error, *found);
        const Snapshot::App* app = known ? known->byID(id) : nullptr;
        if (app && app->info) return launchApp(app->info.get(), uris, true, error);
        const std::optional<std::string> path = app ? std::optional<std::string>(app->path) : entryFileFor(id);
        if (!path || (known && !app)) return fail(error, unknown);
        launchThere(*state, *path, uris);
        return true;
    }
    const std::shared_ptr<const Look> found = look();
    if (auto refused = found->refused.find(id); refused != found->refused.end()) return refuse(error, refused->second);
    if (!found->unsafe.empty()) return refuseAll(error, *found);
    if (!found->blocker.empty()) {
        const std::optional<std::string> path = entryFileFor(id);
        return path && plainEntryAt(*path, id) ? launchAt(*path, uris, true, error) : fail(error, unknown);
    }
    GObjectPtr<GAppInfo> info = appWithId(id);
    if (!info) return fail(error, unknown);
    return launchApp(info.get(), uris, true, error);
}

namespace {

// The default the last scan found for the key; asked for when not yet known.
std::optional<Snapshot::Default> knownDefault(AppInfo::Tables::State& state, const std::string& key) {
    state.lookAgainSoon();
    auto known = state.snapshot();
    state.ask(&AppInfo::Tables::State::defaultKeys, key);
    if (!known) return std::nullopt;
    auto found = known->defaults.find(key);
    return found == known->defaults.end() ? std::nullopt : found->second;
}

std::optional<std::string> knownDefaultID(AppInfo::Tables::State& state, const std::string& key) {
    auto found = knownDefault(state, key);
    return found ? std::optional<std::string>(found->id) : std::nullopt;
}

std::optional<std::string> knownDefaultFile(AppInfo::Tables::State& state, const std::string& key) {
    auto found = knownDefault(state, key);
    if (!found || found->path.empty()) return std::nullopt;
    return found->path;
}

} // namespace

std::optional<std::string> AppInfo::defaultForURIScheme(const std::string& scheme) {
    if (Tables::State* state = served()) return knownDefaultID(*state, schemeKey(scheme));
    if (!indexIsSafe()) return std::nullopt;
    return idOrNothing(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
}

std::optional<std::string> AppInfo::defaultForType(const std::string& mimeType) {
    if (Tables::State* state = served()) return knownDefaultID(*state, typeKey(mimeType));
    if (!indexIsSafe()) return std::nullopt;
    return idOrNothing(g_app_info_get_default_for_type(mimeType.c_str(), FALSE));
}

namespace {

// A local file's type as GIO's default handler would take it.
std::optional<std::string> contentTypeOf(const std::string& uri) {
    GObjectPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    const char* type = info ? g_file_info_get_content_type(info.get()) : nullptr;
    if (type == nullptr) return std::nullopt;
    return std::string(type);
}

bool handledAsFiles(const char* scheme) {
    const gchar* const* schemes = g_vfs_get_supported_uri_schemes(g_vfs_get_default());
    return schemes != nullptr && g_strv_contains(schemes, scheme);
}

} // namespace

bool AppInfo::openURI(const std::string& uri, std::string* error) {
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        if (known && !known->readable()) return fail(error, "The desktop's default apps cannot be read at the moment.");
        // An address goes to its scheme's default app, a file to its type's,
        // when the last scan knows it.
        const char* scheme = g_uri_peek_scheme(uri.c_str()); // lower case, interned
        const bool file = scheme != nullptr && std::string_view(scheme) == "file";
        std::optional<std::string> key;
        if (scheme != nullptr && !file) key = schemeKey(scheme);
        if (file) {
            if (std::optional<std::string> type = contentTypeOf(uri)) key = typeKey(*type);
        }
        if (key) {
            state->ask(&Tables::State::defaultKeys, *key);
            const auto found = known ? known->defaults.find(*key) : Snapshot::Defaults::const_iterator();
            // Every scheme an app takes is in the scan: another has no app.
            if (known && (found != known->defaults.end() || !file)) {
                const std::optional<Snapshot::Default> answer =
                    found != known->defaults.end() ? found->second : std::nullopt;
                const Snapshot::App* app = answer ? known->byID(answer->id) : nullptr;
                if (app && app->info) return launchApp(app->info.get(), {uri}, true, error);
                // GIO hands a scheme its file system reads (sftp:, smb:)
                // to the files' default app instead.
                if (!answer && (file || !handledAsFiles(scheme))) return fail(error, "Nothing opens " + uri + ".");
            }
        }
        // Otherwise GIO finds the default app under its index's lock: the
        // tables' thread asks and opens, and says there what failed.
        state->handOver([uri] {
            if (!indexIsSafe()) return;
            GError* raw = nullptr;
            GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
            const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &raw);
            GErrorPtr failure(raw);
            if (!opened) Log::app().error("not opened: " + uri + ": " + (failure ? failure->message : "no app opens it"));
        });
        return true;
    }
    if (!indexIsSafe()) return fail(error, "The desktop's default apps cannot be read at the moment.");
    GError* raw = nullptr;
    const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), launchContext().get(), &raw);
    GErrorPtr failure(raw);
    if (!opened) return fail(error, failure ? failure->message : "Nothing opens " + uri + ".");
    return true;
}

std::optional<std::string> AppInfo::fileForID(const std::string& desktopID) {
    if (desktopID.empty()) return std::nullopt;
    std::string file = desktopID;
    if (!file.ends_with(suffix)) file += suffix;
    const std::string id = file.substr(0, file.size() - suffix.size());
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        if (auto known = state->snapshot()) {
            // An entry passed over is still its app's: starting it says why not.
            if (auto refused = known->look->refused.find(id); refused != known->look->refused.end()) {
                return refused->second.path;
            }
            const Snapshot::App* app = known->byID(id);
            if (!app || app->path.empty()) return std::nullopt;
            return app->path;
        }
    }
    if (served() || !indexIsSafe()) {
        const std::shared_ptr<const Look> found = look();
        if (auto refused = found->refused.find(id); refused != found->refused.end()) return refused->second.path;
        const std::optional<std::string> path = entryFileFor(id);
        if (path && plainEntryAt(*path, id)) return path;
        return std::nullopt;
    }
    return ownedEntryFileOf(G_APP_INFO(g_desktop_app_info_new(file.c_str())));
}

std::optional<std::string> AppInfo::defaultFileForURIScheme(const std::string& scheme) {
    if (Tables::State* state = served()) return knownDefaultFile(*state, schemeKey(scheme));
    if (!indexIsSafe()) return std::nullopt;
    return ownedEntryFileOf(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
}

std::optional<std::string> AppInfo::defaultFileForType(const std::string& contentType) {
    if (Tables::State* state = served()) return knownDefaultFile(*state, typeKey(contentType));
    if (!indexIsSafe()) return std::nullopt;
    return ownedEntryFileOf(g_app_info_get_default_for_type(contentType.c_str(), FALSE));
}

std::vector<std::string> AppInfo::filesForType(const std::string& contentType) {
    std::vector<std::string> files;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        state->ask(&Tables::State::types, contentType);
        if (!known) return files;
        auto found = known->filesForType.find(contentType);
        return found == known->filesForType.end() ? files : found->second;
    }
    if (!indexIsSafe()) return files;
    for (const GObjectPtr<GAppInfo>& info : takeObjectList<GAppInfo>(g_app_info_get_all_for_type(contentType.c_str()))) {
        if (auto file = entryFileOf(info.get())) files.push_back(*file);
    }
    return files;
}

std::optional<DesktopApp> AppInfo::atPath(const std::string& path) {
    if (Tables::State* state = served()) {
        // GIO's reader of one entry takes its index's lock too.
        state->lookAgainSoon();
        auto known = state->snapshot();
        if (const Snapshot::App* app = known ? known->byPath(path) : nullptr) return app->app;
        return plainEntryAt(path, "");
    }
    if (!indexIsSafe()) return plainEntryAt(path, "");
    GObjectPtr<GAppInfo> info = appAtPath(path);
    if (!info) return std::nullopt;
    return installedApp(info.get());
}

bool AppInfo::launchFile(const std::string& path, const std::vector<std::string>& uris, bool withDisplay,
                         std::string* error) {
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        const std::shared_ptr<const Look> found = known ? known->look : look();
        if (const Look::Refused* refused = found->refusedAt(path)) return refuse(error, *refused);
        if (!found->unsafe.empty()) return refuseAll(error, *found);
        if (const Snapshot::App* app = known ? known->byPath(path) : nullptr; app && app->info) {
            return launchApp(app->info.get(), uris, withDisplay, error);
        }
        if (!plainKeysAt(path)) return fail(error, "No app is described at " + path + ".");
        launchThere(*state, path, uris);
        return true;
    }
    const std::shared_ptr<const Look> found = look();
    if (const Look::Refused* refused = found->refusedAt(path)) return refuse(error, *refused);
    if (!found->unsafe.empty()) return refuseAll(error, *found);
    return launchAt(path, uris, withDisplay, error);
}

GObjectPtr<GIcon> AppInfo::icon(const std::string& id) {
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        if (auto known = state->snapshot()) {
            const Snapshot::App* app = known->byID(id);
            return newReference(app ? app->icon.get() : nullptr);
        }
    }
    if (served() || !indexIsSafe()) {
        const std::optional<std::string> path = entryFileFor(id);
        return path ? plainIconAt(*path) : GObjectPtr<GIcon>(nullptr);
    }
    return iconOf(appWithId(id).get());
}

GObjectPtr<GIcon> AppInfo::iconAt(const std::string& path) {
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        if (const Snapshot::App* app = known ? known->byPath(path) : nullptr) return newReference(app->icon.get());
        return plainIconAt(path);
    }
    if (!indexIsSafe()) return plainIconAt(path);
    return iconOf(appAtPath(path).get());
}

} // namespace vellquin
