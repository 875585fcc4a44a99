#pragma once
// The bundled symbols as "-symbolic" icons in a folder, for tray hosts: an
// item names one through IconName and the folder through IconThemePath, and
// the host draws it in its own panel's foreground, a colour the app cannot
// know. A file is written on its first use in the process, and only when
// its bytes differ from what is there. Main thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vellquin {

class SymbolicIconFolder {
public:
    explicit SymbolicIconFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // "Vellquin/Icons" in the user's runtime folder (GLib's cache folder
    // when the session has none).
    static std::filesystem::path standardPath();

    const std::filesystem::path& path() const { return folder_; }

    // The icon name of the bundled symbol ("vellquin-<picture>-symbolic"),
    // its file in the folder; nothing for a name the registry does not know
    // or a file that cannot be written (logged).
    std::optional<std::string> iconName(std::string_view symbol);

private:
    std::filesystem::path folder_;
    std::unordered_set<std::string> written_;
};

} // namespace vellquin
