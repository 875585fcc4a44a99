// The tables' snapshot of the desktop's apps, and the thread that scans.
#include "Platform/AppInfoParts.hpp"

#include "Links/AppAliases.hpp"
#include "Platform/Log.hpp"

#include <gio/gdesktopappinfo.h>

namespace vellquin {

namespace AppInfoParts {

std::string schemeKey(const std::string& scheme) { return "scheme:" + scheme; }
std::string typeKey(const std::string& type) { return "type:" + type; }

namespace {

std::string handlerKey(const AppAliases::DefaultHandler& handler) {
    return handler.kind == AppAliases::DefaultHandler::Kind::uriScheme ? schemeKey(handler.name) : typeKey(handler.name);
}

// The scan's apps, arranged, the aliases' default handlers it found and
// the app that opens folders.
std::shared_ptr<const InstalledApps> installedFrom(const Snapshot& scan) {
    std::vector<InstalledApp> found;
    found.reserve(scan.apps.size());
    for (const Snapshot::App& app : scan.apps) found.emplace_back(app.app.name, app.app.id);
    return std::make_shared<const InstalledApps>(
        InstalledApps::made(std::move(found),
                            [&scan](const AppAliases::DefaultHandler& handler) -> std::optional<std::string> {
                                const auto known = scan.defaults.find(handlerKey(handler));
                                if (known == scan.defaults.end() || !known->second) return std::nullopt;
                                return known->second->id;
                            }));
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

// The tables serving their own thread, if any; read and changed under the
// lock, and used only on the thread served, which also ends them.
std::mutex servingLock;
AppInfo::Tables::State* serving = nullptr;

} // namespace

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

} // namespace AppInfoParts

void AppInfo::Tables::State::run(const std::stop_token& stop) {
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
        const bool changed = !previous || previous->look != AppInfoParts::look();
        if (!changed && !settling && previous->askedDefaults == askedDefaults &&
            previous->askedTypes == askedTypes) {
            continue;
        }
        settling = changed;
        std::shared_ptr<const Snapshot> made = AppInfoParts::scanned(askedDefaults, askedTypes, stop);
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

AppInfo::Tables::Tables(Executor* executor) : state_(std::make_shared<State>()) {
    state_->served = std::this_thread::get_id();
    state_->executor = executor;
    // Known from the first scan: the types the icons and the tray ask at
    // once (every scheme an app takes is in each scan anyway).
    for (const AppAliases::Alias& alias : AppAliases::all()) {
        if (!alias.defaultHandler) continue;
        const bool scheme = alias.defaultHandler->kind == AppAliases::DefaultHandler::Kind::uriScheme;
        state_->defaultKeys.insert(scheme ? AppInfoParts::schemeKey(alias.defaultHandler->name)
                                          : AppInfoParts::typeKey(alias.defaultHandler->name));
    }
    {
        std::lock_guard<std::mutex> held(AppInfoParts::servingLock);
        if (AppInfoParts::serving != nullptr) {
            Log::app().error("installed apps: tables are kept already");
            return;
        }
        AppInfoParts::serving = state_.get();
    }
    thread_ = std::jthread([state = state_](std::stop_token stop) { state->run(stop); });
}

AppInfo::Tables::~Tables() {
    {
        std::lock_guard<std::mutex> held(AppInfoParts::servingLock);
        if (AppInfoParts::serving == state_.get()) AppInfoParts::serving = nullptr;
    }
    // The thread stops between two of GIO's calls: each is bounded, since
    // no oversized or waiting file is ever handed to GIO.
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

int AppInfo::Tables::scans() const { return state_->scans.load(); }

} // namespace vellquin
