#pragma once
// The parts of turning a dropped or sent address into a shortcut that need
// no disk: the standard path of a file address and the desktop id of an
// entry below a data folder. The address comes from outside (a drop, the
// command line, another program), so it may be anything.

#include "Support/URL.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vellquin::DroppedItem {

// The path a file address names, "." and ".." resolved by the text alone
// and no trailing slash; none for any other address or one that names no
// local path.
std::optional<std::string> filePath(const URL& url);

// "." and ".." resolved by the text alone, no trailing slash.
std::string standardized(const std::string& path);

// The desktop id of a file below a data folder's "applications" folder:
// its path below that folder with "/" turned into "-"; none elsewhere.
std::optional<std::string> idUnderDataFolders(const std::string& path, const std::vector<std::string>& dataFolders);

} // namespace vellquin::DroppedItem
