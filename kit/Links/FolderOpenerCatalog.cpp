/*
 * Keeps one fixed table of folder-opening apps and finds rows in it by a linear scan. The other
 * lookups go through all(), so the first call to any of them builds the table, and its row order
 * decides what they return.
 */
#include "Links/FolderOpenerCatalog.hpp"

namespace vellquin {

const std::vector<FolderOpener>& FolderOpenerCatalog::all() {
    using Kind = FolderOpener::Kind;
    // A function-local static is initialised once even when threads race, and it lives until exit,
    // so references into it stay valid.
    static const std::vector<FolderOpener> rows{
        {"com.apple.finder", "Files", Kind::finder},
        {"com.apple.Terminal", "Terminal", Kind::terminal},
        {"com.googlecode.iterm2", "iTerm", Kind::terminal},
        {"dev.warp.Warp-Stable", "Warp", Kind::terminal},
        {"com.mitchellh.ghostty", "Ghostty", Kind::terminal},
        {"net.kovidgoyal.kitty", "kitty", Kind::terminal},
        {"com.microsoft.VSCode", "Visual Studio Code", Kind::editor},
        {"com.todesktop.230313mzl4w4u92", "Cursor", Kind::editor},
        {"dev.zed.Zed", "Zed", Kind::editor},
        {"com.apple.dt.Xcode", "Xcode", Kind::editor},
        {"com.sublimetext.4", "Sublime Text", Kind::editor},
        {"com.panic.Nova", "Nova", Kind::editor},
        {"com.barebones.bbedit", "BBEdit", Kind::editor},
        {"com.DanPristupov.Fork", "Fork", Kind::gitClient},
        {"com.fournova.Tower3", "Tower", Kind::gitClient},
        {"com.github.GitHubClient", "GitHub Desktop", Kind::gitClient},
        {"com.torusknot.SourceTreeNotMAS", "Sourcetree", Kind::gitClient},
        {"com.sublimemerge", "Sublime Merge", Kind::gitClient},
    };
    return rows;
}

// Relies on the file manager being the first row; putting another row before it would change this
// answer.
const FolderOpener& FolderOpenerCatalog::finder() {
    return all().front();
}

// Hands back a copy, so a caller may change it without touching the table.
std::optional<FolderOpener> FolderOpenerCatalog::entry(std::string_view bundleID) {
    for (const FolderOpener& opener : all())
        if (opener.bundleID == bundleID) return opener;
    return std::nullopt;
}

} // namespace vellquin
