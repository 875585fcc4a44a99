/*
 * Decides which granted folder, if any, holds a path. root() passes the path and each grant
 * through expand() and then normalize(), so both sides are compared as real paths on the disk as
 * it is at that moment. A grant whose folder no longer exists is passed over. isBroad() compares
 * plain text and leaves the disk alone.
 */
#include "Storage/RootGrantRule.hpp"

#include "Support/Unicode.hpp"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace vellquin::RootGrantRule {

std::string realHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when it names no limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r() also returns 0 when the user has no entry, so the pointer is checked too. The
    // strings found lie in the buffer, and the return copies the folder out of it.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    return g_get_home_dir();
}

// With home "/home/me", "/home" is broad because a slash follows it there, while "/home/m" is not.
// With an empty home, just "/" and an empty folder are broad.
bool isBroad(std::string_view folder, std::string_view home) {
    if (folder == "/" || folder.empty()) return true;
    if (home.empty()) return false;
    if (folder == home) return true;
    // A folder holds home when home goes on below it.
    return home.size() > folder.size() && home.starts_with(folder) && home[folder.size()] == '/';
}

std::string expand(std::string_view path, std::string_view home) {
    std::string trimmed = Unicode::trimWhitespace(path);
    if (trimmed == "~") return std::string(home);
    // Dropping just the tilde keeps the slash: "~/a" gives "/home/me/a".
    if (trimmed.starts_with("~/")) return std::string(home) + trimmed.substr(1);
    return trimmed;
}

std::optional<std::string> normalize(std::string_view path) {
    // realpath() would stop at a NUL and resolve a shorter path than the one given.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
    std::string text(path);
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(text.c_str(), nullptr), std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

std::optional<Bookmark> root(std::string_view path, const std::vector<Bookmark>& roots, std::string_view home) {
    std::optional<std::string> target = normalize(expand(path, home));
    if (!target) return std::nullopt;
    const Bookmark* best = nullptr;
    std::size_t bestLength = 0;
    for (const Bookmark& bookmark : roots) {
        std::optional<std::string> candidate = normalize(expand(bookmark.displayPath, home));
        if (!candidate) continue;
        // The slash check lets "/a/b" hold "/a/b/c" but not "/a/bc". "/" needs its own case, since
        // it already ends in the slash.
        bool holds = *candidate == "/" || *target == *candidate ||
                     (target->starts_with(*candidate) && (*target)[candidate->size()] == '/');
        if (holds && (best == nullptr || candidate->size() > bestLength)) {
            best = &bookmark;
            bestLength = candidate->size();
        }
    }
    if (best == nullptr) return std::nullopt;
    return *best;
}

} // namespace vellquin::RootGrantRule
