/*
 * Turns a file address into a tidy path, and a path below a data folder into a desktop id, by text
 * alone. The id lookup compares plain prefixes, so it expects paths already in the form
 * standardized() gives.
 */
#include "Links/DroppedItem.hpp"

#include <glib.h>

#include <filesystem>
#include <memory>

namespace vellquin::DroppedItem {

std::optional<std::string> filePath(const URL& url) {
    if (url.schemeLowercased() != "file") return std::nullopt;
    std::unique_ptr<char, decltype(&g_free)> path(g_filename_from_uri(url.text().c_str(), nullptr, nullptr), &g_free);
    if (!path) return std::nullopt;
    return standardized(path.get());
}

std::string standardized(const std::string& path) {
    // Normalising "/a/b/.." leaves "/a/", so the slash goes here; the size test keeps the root "/"
    // whole.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal;
}

std::optional<std::string> idUnderDataFolders(const std::string& path, const std::vector<std::string>& dataFolders) {
    for (const std::string& dataFolder : dataFolders) {
        const std::string folder = standardized(dataFolder) + "/applications/";
        if (path.size() > folder.size() && path.starts_with(folder)) {
            // With "/usr/share", the path "/usr/share/applications/kde/a.desktop" gives
            // "kde-a.desktop".
            std::string id = path.substr(folder.size());
            for (char& c : id) {
                if (c == '/') c = '-';
            }
            return id;
        }
    }
    return std::nullopt;
}

} // namespace vellquin::DroppedItem
