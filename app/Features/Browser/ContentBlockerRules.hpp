#pragma once
// Where the content blocker's rule file is. The build writes it into the
// build tree's data/AdBlock/ and `cmake --install` puts it under
// share/vellquin/AdBlock/; the app's data folder is share/vellquin beside
// the running program when that exists (an installed app), else the build
// tree's data folder (./run, tests).

#include <filesystem>
#include <optional>

namespace vellquin::ContentBlockerRules {

// The data folder for the program at `program`: <program>/../../share/vellquin
// when it is a folder, else `buildTreeData`.
std::filesystem::path dataFolder(const std::filesystem::path& program, const std::filesystem::path& buildTreeData);
// The same for the running program and this build's tree.
std::filesystem::path dataFolder();

// "adblock-rules.json" in the data folder's "AdBlock", else at the top of
// the data folder; none when it is in neither.
std::optional<std::filesystem::path> rulesFile(const std::filesystem::path& dataFolder);

} // namespace vellquin::ContentBlockerRules
