// The desktop's apps as asked for: from the tables' last scan on the
// thread they serve, else from GIO or from the entries read plainly.
#include "Platform/AppInfo.hpp"

#include "Platform/AppInfoParts.hpp"
#include "Links/AppAliases.hpp"
#include "Support/FileContents.hpp"

#include <gio/gdesktopappinfo.h>

namespace vellquin {

namespace AppInfoParts {

// Gives the id without its ending, so "org.gnome.Nautilus.desktop" (26 characters, 8 of them the
// ending) becomes the 18 of "org.gnome.Nautilus". An app GIO has no id for gives an empty string,
// which callers must expect.
std::string idOf(GAppInfo* info) {
    const char* raw = g_app_info_get_id(info);
    std::string id = raw ? raw : "";
    // The size must be strictly greater, so an id that is nothing but the ending is kept whole and
    // not cut to an empty one.
    if (id.size() > suffix.size() && id.ends_with(suffix)) id.resize(id.size() - suffix.size());
    return id;
}

// Only reads from info, which stays the caller's. A missing name becomes an empty string, since a
// std::string cannot be made from null.
DesktopApp installedApp(GAppInfo* info) {
    const char* name = g_app_info_get_name(info);
    return {idOf(info), name ? name : "", g_app_info_should_show(info) != FALSE};
}

// The result is false whatever the message, so a caller can set the reason and leave in one
// statement: return fail(error, ...). A null error is allowed and drops the message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The path is copied out of GIO's own string, so the result may outlive info. An app made from a
// key file, as appAtPath makes it, has no filename and gives nothing here.
std::optional<std::string> entryFileOf(GAppInfo* info) {
    if (info == nullptr || !G_IS_DESKTOP_APP_INFO(info)) return std::nullopt;
    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    if (file == nullptr) return std::nullopt;
    return std::string(file);
}

// Makes the app from bytes read here, up to maxDesktopEntrySize. GIO gets only the parsed keys,
// not the path, so the app knows neither its id nor its file. Null covers an entry that was not
// read, one that does not parse and one GIO makes no app of; callers cannot tell these apart.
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

// GIO lends the icon without a reference, so one is added here: the result stays valid when the
// app is released straight after, as AppInfo::icon does with its temporary.
GObjectPtr<GIcon> iconOf(GAppInfo* info) {
    GIcon* icon = info ? g_app_info_get_icon(info) : nullptr;
    return GObjectPtr<GIcon>(icon ? G_ICON(g_object_ref(icon)) : nullptr);
}

// For an icon that belongs to a scan's snapshot: the caller gets a reference of its own and may
// keep the icon after that snapshot is gone. Null stays null.
GObjectPtr<GIcon> newReference(GIcon* icon) {
    return GObjectPtr<GIcon>(icon ? G_ICON(g_object_ref(icon)) : nullptr);
}

// Takes the id without its ending, which is added back for GIO. Null means either that GIO has no
// such app or that the index may not be read, so callers that treat the two differently check
// indexIsSafe() first.
GObjectPtr<GAppInfo> appWithId(const std::string& id) {
    // Not safe: nothing is launched by id (GIO would read the index).
    if (!indexIsSafe()) return GObjectPtr<GAppInfo>(nullptr);
    const std::string file = id + std::string(suffix);
    return GObjectPtr<GAppInfo>(G_APP_INFO(g_desktop_app_info_new(file.c_str())));
}

namespace {

// Takes over the caller's reference to info, as GIO's default lookups hand one out. The id is
// copied before that reference is dropped on return, and an empty id counts as no app.
std::optional<std::string> idOrNothing(GAppInfo* info) {
    if (info == nullptr) return std::nullopt;
    GObjectPtr<GAppInfo> owned(info);
    std::string id = idOf(info);
    if (id.empty()) return std::nullopt;
    return id;
}

// Takes over the reference like idOrNothing. The path is copied into the result before owned lets
// the app go, and a null info gives nothing.
std::optional<std::string> ownedEntryFileOf(GAppInfo* info) {
    GObjectPtr<GAppInfo> owned(info);
    return entryFileOf(info);
}

// The default the last scan found for the key; asked for when not yet known.
std::optional<Snapshot::Default> knownDefault(AppInfo::Tables::State& state, const std::string& key) {
    state.lookAgainSoon();
    auto known = state.snapshot();
    // Asked before the test for a missing snapshot, so a key wanted before the first scan is still
    // noted for a later one.
    state.ask(&AppInfo::Tables::State::defaultKeys, key);
    if (!known) return std::nullopt;
    auto found = known->defaults.find(key);
    // A key the scan has not looked up and a key it found no app for both come out as nothing
    // here.
    return found == known->defaults.end() ? std::nullopt : found->second;
}

std::optional<std::string> knownDefaultID(AppInfo::Tables::State& state, const std::string& key) {
    auto found = knownDefault(state, key);
    return found ? std::optional<std::string>(found->id) : std::nullopt;
}

// A default whose entry path is empty counts as nothing, so a caller never gets an empty path.
std::optional<std::string> knownDefaultFile(AppInfo::Tables::State& state, const std::string& key) {
    auto found = knownDefault(state, key);
    if (!found || found->path.empty()) return std::nullopt;
    return found->path;
}

} // namespace

} // namespace AppInfoParts

std::vector<DesktopApp> AppInfo::all() {
    using namespace AppInfoParts;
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
            // The id is marked as seen before its entry is read, so the first path for an id wins
            // even when plainEntryAt makes no app of it; a later path with the same id does not
            // step in.
            if (!seen.insert(id).second) continue;
            if (std::optional<DesktopApp> app = plainEntryAt(path, id)) apps.push_back(std::move(*app));
        }
        return apps;
    }
    for (const GObjectPtr<GAppInfo>& info : takeObjectList<GAppInfo>(g_app_info_get_all())) {
        // An app without an id is left out, because find, icon and launch could not be asked for
        // it.
        if (g_app_info_get_id(info.get()) != nullptr) apps.push_back(installedApp(info.get()));
    }
    return apps;
}

std::shared_ptr<const InstalledApps> AppInfo::installed() {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        // Null until the first scan is in, so callers on the served thread must test the pointer.
        // Afterwards they share the scan's own arrangement.
        return known ? known->installed : nullptr;
    }
    std::vector<InstalledApp> found;
    for (DesktopApp& app : all()) found.emplace_back(std::move(app.name), std::move(app.id));
    return std::make_shared<const InstalledApps>(
        InstalledApps::made(std::move(found), [](const AppAliases::DefaultHandler& handler) {
            // The arranging step calls back for the defaults it needs, and each handler goes to
            // the lookup for its kind: a URI scheme or a type.
            return handler.kind == AppAliases::DefaultHandler::Kind::uriScheme ? defaultForURIScheme(handler.name)
                                                                                : defaultForType(handler.name);
        }));
}

void AppInfo::afterScan(Lifetime::Token owner, std::function<void()> task) {
    using namespace AppInfoParts;
    Tables::State* state = served();
    // owner and task are moved only on this returning path, so the line below still has both
    // intact.
    if (state && state->executor) return state->afterScan(std::move(owner), std::move(task));
    // An immediate run checks the owner as well, so a task whose owner is already gone is dropped
    // here too.
    if (owner) task();
}

bool AppInfo::indexIsReadable() {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        // Before the first scan nothing is known against the index, so the answer is true;
        // indexRefusal gives nothing in the same state, which keeps the two in step.
        return !known || known->readable();
    }
    return indexIsSafe();
}

std::optional<std::string> AppInfo::indexRefusal() {
    using namespace AppInfoParts;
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
    // The reason is a clause without a full stop: "X is not a regular file" becomes "... can't be
    // used while X is not a regular file."
    return "The desktop\u2019s default apps can\u2019t be used while " + *why + ".";
}

std::optional<DesktopApp> AppInfo::find(const std::string& id) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        if (auto known = state->snapshot()) {
            // Once there is a snapshot its answer is final: an id it lacks is not looked for on
            // disk. app points into the snapshot, so the result is a copy.
            const Snapshot::App* app = known->byID(id);
            return app ? std::optional<DesktopApp>(app->app) : std::nullopt;
        }
    }
    // The served thread gets here only before its first scan; testing served() again keeps it on
    // the plain reader and away from GIO's index.
    if (served() || !indexIsSafe()) {
        const std::optional<std::string> path = entryFileFor(id);
        return path ? plainEntryAt(*path, id) : std::nullopt;
    }
    GObjectPtr<GAppInfo> info = appWithId(id);
    if (!info) return std::nullopt;
    DesktopApp app = installedApp(info.get());
    // The id asked for stands in when GIO gives none, so the result can be looked up again.
    if (app.id.empty()) app.id = id;
    return app;
}

std::optional<std::string> AppInfo::defaultForURIScheme(const std::string& scheme) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) return knownDefaultID(*state, schemeKey(scheme));
    if (!indexIsSafe()) return std::nullopt;
    return idOrNothing(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
}

std::optional<std::string> AppInfo::defaultForType(const std::string& mimeType) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) return knownDefaultID(*state, typeKey(mimeType));
    if (!indexIsSafe()) return std::nullopt;
    // FALSE also accepts a default app that takes only local files and not URIs.
    return idOrNothing(g_app_info_get_default_for_type(mimeType.c_str(), FALSE));
}

std::optional<std::string> AppInfo::fileForID(const std::string& desktopID) {
    using namespace AppInfoParts;
    if (desktopID.empty()) return std::nullopt;
    std::string file = desktopID;
    if (!file.ends_with(suffix)) file += suffix;
    // Both spellings end up the same: "kde-okular" and "kde-okular.desktop" give file
    // "kde-okular.desktop" and id "kde-okular". The scan and the look are searched by id, GIO by
    // file.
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
        // The path is given only when its entry reads as an app, so a file that merely bears the
        // right name gives nothing.
        if (path && plainEntryAt(*path, id)) return path;
        return std::nullopt;
    }
    return ownedEntryFileOf(G_APP_INFO(g_desktop_app_info_new(file.c_str())));
}

std::optional<std::string> AppInfo::defaultFileForURIScheme(const std::string& scheme) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) return knownDefaultFile(*state, schemeKey(scheme));
    if (!indexIsSafe()) return std::nullopt;
    return ownedEntryFileOf(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
}

std::optional<std::string> AppInfo::defaultFileForType(const std::string& contentType) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) return knownDefaultFile(*state, typeKey(contentType));
    if (!indexIsSafe()) return std::nullopt;
    return ownedEntryFileOf(g_app_info_get_default_for_type(contentType.c_str(), FALSE));
}

std::vector<std::string> AppInfo::filesForType(const std::string& contentType) {
    using namespace AppInfoParts;
    std::vector<std::string> files;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        // Noted before the early return, so a type first asked for ahead of any scan is not lost.
        // Until a scan holds the type the list is empty, just as it is when no app takes it.
        state->ask(&Tables::State::types, contentType);
        if (!known) return files;
        auto found = known->filesForType.find(contentType);
        return found == known->filesForType.end() ? files : found->second;
    }
    if (!indexIsSafe()) return files;
    for (const GObjectPtr<GAppInfo>& info : takeObjectList<GAppInfo>(g_app_info_get_all_for_type(contentType.c_str()))) {
        // Apps GIO knows no file for are skipped, so the list can be shorter than the number of
        // apps.
        if (auto file = entryFileOf(info.get())) files.push_back(*file);
    }
    return files;
}

std::optional<DesktopApp> AppInfo::atPath(const std::string& path) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) {
        // GIO's reader of one entry takes its index's lock too.
        state->lookAgainSoon();
        auto known = state->snapshot();
        if (const Snapshot::App* app = known ? known->byPath(path) : nullptr) return app->app;
        // A path the scan does not hold, such as an entry outside the app folders, is still read.
        // No id is known for it, hence the empty one.
        return plainEntryAt(path, "");
    }
    if (!indexIsSafe()) return plainEntryAt(path, "");
    GObjectPtr<GAppInfo> info = appAtPath(path);
    if (!info) return std::nullopt;
    return installedApp(info.get());
}

GObjectPtr<GIcon> AppInfo::icon(const std::string& id) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        if (auto known = state->snapshot()) {
            const Snapshot::App* app = known->byID(id);
            // An app the scan lacks and an app without an icon both give null; neither leads to a
            // read from disk.
            return newReference(app ? app->icon.get() : nullptr);
        }
    }
    if (served() || !indexIsSafe()) {
        const std::optional<std::string> path = entryFileFor(id);
        return path ? plainIconAt(*path) : GObjectPtr<GIcon>(nullptr);
    }
    // The temporary app lives until the end of this statement, long enough for iconOf to take its
    // reference. An unknown id passes through as null.
    return iconOf(appWithId(id).get());
}

GObjectPtr<GIcon> AppInfo::iconAt(const std::string& path) {
    using namespace AppInfoParts;
    if (Tables::State* state = served()) {
        state->lookAgainSoon();
        auto known = state->snapshot();
        // The conditional keeps byPath from being called without a snapshot, so before the first
        // scan each path goes to the plain reader below.
        if (const Snapshot::App* app = known ? known->byPath(path) : nullptr) return newReference(app->icon.get());
        return plainIconAt(path);
    }
    if (!indexIsSafe()) return plainIconAt(path);
    return iconOf(appAtPath(path).get());
}

} // namespace vellquin
