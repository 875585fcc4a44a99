#pragma once
// The apps known to open folders: the file manager, terminals, code editors
// and git clients, in the order their sections list them. Apps are named by
// the bundle identifiers that stored shortcuts use; a Linux desktop id goes
// through AppAliases::find first. The file manager's row stands for the
// desktop's own (the default handler of folders) and is shown as "Files".

#include "Links/FolderOpener.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace vellquin {

struct FolderOpenerCatalog {
    // The file manager's row, the first of all().
    static const FolderOpener& finder();
    // Every row, in order; made once.
    static const std::vector<FolderOpener>& all();
    // The first row with exactly this bundle identifier (case counts).
    static std::optional<FolderOpener> entry(std::string_view bundleID);
};

} // namespace vellquin
