/*
 * Opens URLs, starts apps and looks apps up through AppInfo, GIO and GLib. Both ways of starting
 * an app go through launch, which turns the outcome into an optional error text for the
 * completion. Lookups by URL first reduce it to a content type with contentType, then ask for the
 * handlers of that type; lookups by id go through applicationFile and the alias table. The object
 * holds no state of its own, and the path conversions at the end are static.
 */
#include "Features/Opening/Workspace.hpp"

#include "Platform/AppInfo.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Features/Opening/TargetFactory.hpp"
#include "Links/AppAliases.hpp"

#include <gio/gio.h>

namespace vellquin {

namespace {

using TextPtr = std::unique_ptr<char, decltype(&g_free)>;

std::optional<std::string> launch(const std::string& appPath, const std::vector<URL>& urls,
                                  const OpenConfiguration& configuration) {
    std::vector<std::string> uris;
    uris.reserve(urls.size());
    for (const auto& url : urls) uris.push_back(url.text());
    std::string error;
    if (AppInfo::launchFile(appPath, uris, configuration.activates, &error)) return std::nullopt;
    // A failed launch returns a value even when the error text is empty, so callers must test the
    // optional and not the text.
    return error;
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
    // Without flags GIO follows links, so a link is typed by what it points to. A file that cannot
    // be queried gives null.
    GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                                 G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) return std::nullopt;
    const char* type = g_file_info_get_content_type(info.get());
    if (type == nullptr) return std::nullopt;
    // The text belongs to info, so it is copied before info is released on return.
    return std::string(type);
}

} // namespace

bool Workspace::open(const URL& url) {
    return AppInfo::openURI(url.text());
}

bool Workspace::canOpen(const URL& url) {
    // A file: URL is accepted without looking at the disk or for a default app; other schemes need
    // a registered handler.
    if (url.schemeLowercased() == "file") return true;
    return urlForApplication(url).has_value();
}

void Workspace::open(const std::vector<URL>& urls, const std::string& appPath, const OpenConfiguration& configuration,
                     WorkspaceCompletion completion) {
    auto error = launch(appPath, urls, configuration);
    // The completion runs before this call returns, so a caller must have its own state ready
    // beforehand.
    if (completion) completion(error);
}

void Workspace::openApplication(const std::string& appPath, const OpenConfiguration& configuration,
                                WorkspaceCompletion completion) {
    // Starting an app alone is a launch with an empty URL list.
    auto error = launch(appPath, {}, configuration);
    if (completion) completion(error);
}

std::optional<std::string> Workspace::launchRefusal() {
    return AppInfo::launchRefusal();
}

std::optional<std::string> Workspace::urlForApplication(const std::string& desktopID) {
    return applicationFile(desktopID);
}

std::optional<std::string> Workspace::applicationFile(const std::string& desktopID) {
    // The id as given wins over any alias. After that the row's ids are tried in order: if it
    // lists two and just the second is installed, the second is returned. The default handler
    // comes last, and a row without one ends the search with nothing.
    if (auto file = AppInfo::fileForID(desktopID)) return file;
    const AppAliases::Alias* alias = AppAliases::find(desktopID);
    if (alias == nullptr) return std::nullopt;
    for (const auto& id : alias->desktopIDs) {
        if (auto file = AppInfo::fileForID(id)) return file;
    }
    if (!alias->defaultHandler) return std::nullopt;
    const auto& handler = *alias->defaultHandler;
    // The handler's name is read as a URI scheme or as a content type, depending on its kind.
    return handler.kind == AppAliases::DefaultHandler::Kind::uriScheme ? AppInfo::defaultFileForURIScheme(handler.name)
                                                                       : AppInfo::defaultFileForType(handler.name);
}

std::optional<std::string> Workspace::urlForApplication(const URL& toOpen) {
    auto type = contentType(toOpen);
    if (!type) return std::nullopt;
    // GIO treats "x-scheme-handler/https" as a content type like any other, so one lookup serves
    // both addresses and files.
    return AppInfo::defaultFileForType(*type);
}

std::vector<std::string> Workspace::urlsForApplications(const URL& toOpen) {
    auto type = contentType(toOpen);
    if (!type) return {};
    return AppInfo::filesForType(*type);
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
    // The reverse step undoes the escapes, so "%20" is a space again in the path returned.
    TextPtr path(g_filename_from_uri(fileURL.text().c_str(), nullptr, nullptr), g_free);
    if (!path) return std::nullopt;
    return std::string(path.get());
}

} // namespace vellquin
