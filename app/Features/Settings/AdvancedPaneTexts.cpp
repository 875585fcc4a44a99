/*
 * Supplies the Advanced page's folder labels, the footer for its assistants switch and the path of
 * the vellquin-mcp server. The serverPath that takes no arguments finds the running program, then
 * hands its path and a real file check to the other overload, which holds the search order and
 * touches no disk itself.
 */
#include "Features/Settings/AdvancedPaneTexts.hpp"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace vellquin::AdvancedPaneTexts {

std::string abbreviated(std::string_view path, std::string_view home) {
    if (home.empty()) return std::string(path);
    // The size check comes first so that path[home.size()] stays in range. With home
    // "/home/person", "/home/person/docs" becomes "~/docs", and home itself becomes a bare "~".
    const bool inside = path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/';
    if (path != home && !inside) return std::string(path);
    std::string shown = "~";
    shown.append(path.substr(home.size()));
    return shown;
}

std::string_view assistantsFooter(bool assistantsOn) {
    if (!assistantsOn)
        return "Off, nothing listens. Turn it on to see the server\u2019s path and the configuration an "
               "assistant needs.";
    return "Vellquin never changes an assistant\u2019s settings: you add the server to yours. The server runs "
           "only while an assistant talks to it, and reaches Vellquin through a socket in your private runtime "
           "folder, which only you can read; Vellquin answers only a caller that runs as you.";
}

std::optional<std::string> serverPath(std::string_view programPath,
                                      const std::function<bool(const std::string&)>& isProgram) {
    // For "/b/app/vellquin" this tries "/b/app/vellquin-mcp", then "/b/server/vellquin-mcp"; the
    // first one that isProgram accepts wins.
    const std::filesystem::path folder = std::filesystem::path(programPath).parent_path();
    for (const std::filesystem::path& candidate :
         {folder / "vellquin-mcp", (folder.parent_path() / "server" / "vellquin-mcp").lexically_normal()}) {
        if (isProgram && isProgram(candidate.string())) return candidate.string();
    }
    return std::nullopt;
}

std::optional<std::string> serverPath() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return serverPath(program.string(), [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
    });
}

} // namespace vellquin::AdvancedPaneTexts
