#include "Features/Opening/Workspace.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Features/Opening/TargetFactory.hpp"
#include "Links/AppAliases.hpp"

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>

namespace vellquin {

namespace {

using TextPtr = std::unique_ptr<char, decltype(&g_free)>;

constexpr std::string_view desktopSuffix = ".desktop";

std::optional<std::string> fileOf(GAppInfo* info) {
    if (info == nullptr || !G_IS_DESKTOP_APP_INFO(info)) return std::nullopt;
    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
    if (file == nullptr) return std::nullopt;
    return std::string(file);
}

std::optional<std::string> ownedFileOf(GAppInfo* info) {
    if (info == nullptr) return std::nullopt;
    GObjectPtr<GAppInfo> owned(info);
    return fileOf(info);
}

std::optional<std::string> installedDesktopID(std::string id) {
    if (id.empty()) return std::nullopt;
    if (!id.ends_with(desktopSuffix)) id += desktopSuffix;
    return ownedFileOf(reinterpret_cast<GAppInfo*>(g_desktop_app_info_new(id.c_str())));
}

GObjectPtr<GAppLaunchContext> launchContext(const OpenConfiguration& configuration) {
    GdkDisplay* display = configuration.activates ? gdk_display_get_default() : nullptr;
    GAppLaunchContext* context = display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display))
                                         : g_app_launch_context_new();
    return GObjectPtr<GAppLaunchContext>(context);
}

std::optional<std::string> launch(const std::string& appPath, const std::vector<URL>& urls,
                                  const OpenConfiguration& configuration) {
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(appPath.c_str()));
    if (!info) return "No app is described at " + appPath + ".";
    GList* list = nullptr;
    for (auto it = urls.rbegin(); it != urls.rend(); ++it) {
        list = g_list_prepend(list, const_cast<char*>(it->text().c_str()));
    }
    GError* raw = nullptr;
    const bool launched = g_app_info_launch_uris(G_APP_INFO(info.get()), list, launchContext(configuration).get(), &raw);
    g_list_free(list);
    GErrorPtr failure(raw);
    if (launched) return std::nullopt;
    return std::string(failure ? failure->message : "The app did not start.");
}

// "x-scheme-handler/https" for an address, the file's content type for a
// file: URI; nothing when neither can be told.
std::optional<std::string> contentType(const URL& url) {
    auto scheme = url.schemeLowercased();
    if (!scheme) return std::nullopt;
    if (*scheme != "file") return "x-scheme-handler/" + *scheme;
    auto path = Workspace::path(url);
    if (!path) return std::nullopt;
    GObjectPtr<GFile> file(g_file_new_for_path(path->c_str()));
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) return std::nullopt;
    const char* type = g_file_info_get_content_type(info.get());
    if (type == nullptr) return std::nullopt;
    return std::string(type);
}

} // namespace

bool Workspace::open(const URL& url) {
    GError* raw = nullptr;
    const bool opened =
        g_app_info_launch_default_for_uri(url.text().c_str(), launchContext({.activates = true}).get(), &raw);
    GErrorPtr failure(raw);
    return opened;
}

void Workspace::open(const std::vector<URL>& urls, const std::string& appPath, const OpenConfiguration& configuration,
                     WorkspaceCompletion completion) {
    auto error = launch(appPath, urls, configuration);
    if (completion) completion(error);
}

void Workspace::openApplication(const std::string& appPath, const OpenConfiguration& configuration,
                                WorkspaceCompletion completion) {
    auto error = launch(appPath, {}, configuration);
    if (completion) completion(error);
}

std::optional<std::string> Workspace::urlForApplication(const std::string& desktopID) {
    if (auto file = installedDesktopID(desktopID)) return file;
    const AppAliases::Alias* alias = AppAliases::find(desktopID);
    if (alias == nullptr) return std::nullopt;
    for (const auto& id : alias->desktopIDs) {
        if (auto file = installedDesktopID(id)) return file;
    }
    if (!alias->defaultHandler) return std::nullopt;
    const auto& handler = *alias->defaultHandler;
    GAppInfo* info = handler.kind == AppAliases::DefaultHandler::Kind::uriScheme
                         ? g_app_info_get_default_for_uri_scheme(handler.name.c_str())
                         : g_app_info_get_default_for_type(handler.name.c_str(), FALSE);
    return ownedFileOf(info);
}

std::optional<std::string> Workspace::urlForApplication(const URL& toOpen) {
    auto type = contentType(toOpen);
    if (!type) return std::nullopt;
    return ownedFileOf(g_app_info_get_default_for_type(type->c_str(), FALSE));
}

std::vector<std::string> Workspace::urlsForApplications(const URL& toOpen) {
    std::vector<std::string> files;
    auto type = contentType(toOpen);
    if (!type) return files;
    GList* list = g_app_info_get_all_for_type(type->c_str());
    for (GList* node = list; node != nullptr; node = node->next) {
        if (auto file = fileOf(G_APP_INFO(node->data))) files.push_back(*file);
    }
    g_list_free_full(list, g_object_unref);
    return files;
}

std::optional<std::string> Workspace::desktopID(const std::string& appPath) {
    return TargetFactory::desktopID(appPath);
}

std::string Workspace::appName(const std::string& appPath) { return TargetFactory::appName(appPath); }

std::optional<URL> Workspace::fileURL(const std::string& path) {
    TextPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr), g_free);
    if (!uri) return std::nullopt;
    return URL::parse(uri.get());
}

std::optional<std::string> Workspace::path(const URL& fileURL) {
    if (fileURL.schemeLowercased() != "file") return std::nullopt;
    TextPtr path(g_filename_from_uri(fileURL.text().c_str(), nullptr, nullptr), g_free);
    if (!path) return std::nullopt;
    return std::string(path.get());
}

} // namespace vellquin
