/*
 * Sorts one URL into an address, an app, a folder or a file, and pairs the target with a suggested
 * name. draft does the sorting: a URL that is not file: returns at once, while a file path is
 * examined on disk, with desktopID deciding whether it is an application entry. Both desktopID and
 * appName read the entry through entryAt. No state is kept between calls.
 */
#include "Features/Opening/TargetFactory.hpp"

#include "Platform/AppInfo.hpp"
#include "Links/DroppedItem.hpp"
#include "Links/WebAddress.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace vellquin {

namespace {

constexpr std::string_view desktopFileSuffix = ".desktop";

std::string lastComponent(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<DesktopApp> entryAt(const std::string& path) {
    if (!path.ends_with(desktopFileSuffix)) return std::nullopt;
    return AppInfo::atPath(path);
}

} // namespace

// The base class is initialised first, so the message is built from path before path is moved into
// path_.
TargetFactory::Failure::Failure(std::string path)
    : std::runtime_error(lastComponent(path) + " cannot be read."), path_(std::move(path)) {}

TargetFactory::Draft TargetFactory::draft(const URL& url, const BookmarkAccess& bookmarks) {
    if (url.schemeLowercased() != "file") {
        return {Target::url(URLTarget{.url = url}), WebAddress::suggestedName(url)};
    }
    const std::optional<std::string> given = DroppedItem::filePath(url);
    if (!given) throw Failure(url.text());
    const std::string& path = *given;

    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder. When stat fails the path is
    // treated as no folder, and minting below decides whether it can be used.
    const bool isDirectory = stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    const auto id = isDirectory ? std::nullopt : desktopID(path);
    std::string extension = std::filesystem::path(path).extension().string();
    // extension() keeps its dot: ".pdf" becomes "pdf".
    if (!extension.empty()) extension.erase(0, 1);
    // No item here is a package: a folder is always a folder.
    Target::Kind kind = Target::inferKind(extension, isDirectory, false, id);

    if (kind == Target::Kind::app && id) {
        std::optional<Bookmark> bookmark;
        // An app is still identified by its id, so a bookmark that cannot be made is left out
        // here, whereas a file or folder without one throws.
        try {
            bookmark = bookmarks.mint(path);
        } catch (const BookmarkAccess::Failure&) {
        }
        return {Target::app(AppTarget(*id, std::move(bookmark))), appName(path)};
    }
    // An app kind without a desktop id cannot become an app target, so it goes on as a plain file.
    if (kind == Target::Kind::app) kind = Target::Kind::file;

    Bookmark bookmark;
    try {
        bookmark = bookmarks.mint(path);
    } catch (const BookmarkAccess::Failure&) {
        throw Failure(path);
    }
    FileTarget file(std::move(bookmark));
    auto target = kind == Target::Kind::folder ? Target::folder(std::move(file)) : Target::file(std::move(file));
    return {std::move(target), suggestedName(kind, path)};
}

std::string TargetFactory::appName(const std::string& path) {
    if (auto entry = entryAt(path)) {
        if (!entry->name.empty()) return entry->name;
    }
    return suggestedName(Target::Kind::app, path);
}

std::optional<std::string> TargetFactory::desktopID(const std::string& path) {
    if (!entryAt(path)) return std::nullopt;
    std::vector<std::string> folders{g_get_user_data_dir()};
    for (const char* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) folders.emplace_back(*dir);
    std::string id = DroppedItem::idUnderDataFolders(path, folders).value_or(lastComponent(path));
    // entryAt has checked the suffix, so a bare file name is long enough to cut: "okular.desktop"
    // loses 8 characters and leaves "okular". A file named just ".desktop" leaves nothing and has
    // no id.
    id.resize(id.size() - desktopFileSuffix.size());
    if (id.empty()) return std::nullopt;
    return id;
}

} // namespace vellquin
