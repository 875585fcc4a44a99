#include "Platform/AppInfo.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Support/FileContents.hpp"

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>

#include <memory>

namespace vellquin {

namespace {


constexpr std::string_view suffix = ".desktop";

// Desktop entries are a few kilobytes, with every translation.
constexpr std::size_t maxDesktopEntrySize = 4u << 20;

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

GObjectPtr<GAppInfo> appWithId(const std::string& id) {
    const std::string file = id + std::string(suffix);
    return GObjectPtr<GAppInfo>(G_APP_INFO(g_desktop_app_info_new(file.c_str())));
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
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> keys(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_data(keys.get(), read.bytes.data(), read.bytes.size(), G_KEY_FILE_NONE, nullptr)) {
        return GObjectPtr<GAppInfo>(nullptr);
    }
    return GObjectPtr<GAppInfo>(G_APP_INFO(g_desktop_app_info_new_from_keyfile(keys.get())));
}

bool launchApp(GAppInfo* info, const std::vector<std::string>& uris, bool withDisplay, std::string* error) {
    GList* list = nullptr;
    for (auto it = uris.rbegin(); it != uris.rend(); ++it) list = g_list_prepend(list, const_cast<char*>(it->c_str()));
    GError* raw = nullptr;
    const bool launched = g_app_info_launch_uris(info, list, launchContext(withDisplay).get(), &raw);
    g_list_free(list);
    GErrorPtr failure(raw);
    if (!launched) return fail(error, failure ? failure->message : "The app did not start.");
    return true;
}

GObjectPtr<GIcon> iconOf(GAppInfo* info) {
    GIcon* icon = info ? g_app_info_get_icon(info) : nullptr;
    return GObjectPtr<GIcon>(icon ? G_ICON(g_object_ref(icon)) : nullptr);
}

} // namespace

std::vector<DesktopApp> AppInfo::all() {
    std::vector<DesktopApp> apps;
    GList* list = g_app_info_get_all();
    for (GList* node = list; node != nullptr; node = node->next) {
        auto* info = G_APP_INFO(node->data);
        if (g_app_info_get_id(info) != nullptr) apps.push_back(installedApp(info));
    }
    g_list_free_full(list, g_object_unref);
    return apps;
}

std::optional<DesktopApp> AppInfo::find(const std::string& id) {
    GObjectPtr<GAppInfo> info = appWithId(id);
    if (!info) return std::nullopt;
    return installedApp(info.get());
}

bool AppInfo::launch(const std::string& id, const std::vector<std::string>& uris, std::string* error) {
    GObjectPtr<GAppInfo> info = appWithId(id);
    if (!info) return fail(error, "No installed app has the id " + id + ".");
    return launchApp(info.get(), uris, true, error);
}

std::optional<std::string> AppInfo::defaultForURIScheme(const std::string& scheme) {
    return idOrNothing(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
}

std::optional<std::string> AppInfo::defaultForType(const std::string& mimeType) {
    return idOrNothing(g_app_info_get_default_for_type(mimeType.c_str(), FALSE));
}

bool AppInfo::openURI(const std::string& uri, std::string* error) {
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
    return ownedEntryFileOf(G_APP_INFO(g_desktop_app_info_new(file.c_str())));
}

std::optional<std::string> AppInfo::defaultFileForURIScheme(const std::string& scheme) {
    return ownedEntryFileOf(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
}

std::optional<std::string> AppInfo::defaultFileForType(const std::string& contentType) {
    return ownedEntryFileOf(g_app_info_get_default_for_type(contentType.c_str(), FALSE));
}

std::vector<std::string> AppInfo::filesForType(const std::string& contentType) {
    std::vector<std::string> files;
    GList* list = g_app_info_get_all_for_type(contentType.c_str());
    for (GList* node = list; node != nullptr; node = node->next) {
        if (auto file = entryFileOf(G_APP_INFO(node->data))) files.push_back(*file);
    }
    g_list_free_full(list, g_object_unref);
    return files;
}

std::optional<DesktopApp> AppInfo::atPath(const std::string& path) {
    GObjectPtr<GAppInfo> info = appAtPath(path);
    if (!info) return std::nullopt;
    return installedApp(info.get());
}

bool AppInfo::launchFile(const std::string& path, const std::vector<std::string>& uris, bool withDisplay,
                         std::string* error) {
    GObjectPtr<GAppInfo> info = appAtPath(path);
    if (!info) return fail(error, "No app is described at " + path + ".");
    return launchApp(info.get(), uris, withDisplay, error);
}

GObjectPtr<GIcon> AppInfo::icon(const std::string& id) { return iconOf(appWithId(id).get()); }

GObjectPtr<GIcon> AppInfo::iconAt(const std::string& path) { return iconOf(appAtPath(path).get()); }

} // namespace vellquin
