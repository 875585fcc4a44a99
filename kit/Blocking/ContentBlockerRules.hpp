#pragma once
// Where the content blocker's rule file and its compiled lists are, and
// whether the lists hold one for the file as it is now. The build writes
// the rule file into the build tree's data/AdBlock/ and `cmake --install`
// puts it under share/vellquin/AdBlock/; the app's data folder is
// share/vellquin beside the running program when that exists (an installed
// app), else the build tree's data folder (./run, tests). Nothing here
// needs the web engine, so the program answers it before the browser loads.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin::ContentBlockerRules {

// The application id, which names the compiled lists.
inline constexpr const char* bundleID = "com.tessaloven.Vellquin";

// The data folder for the program at `program`: <program>/../../share/vellquin
// when it is a folder, else `buildTreeData`.
std::filesystem::path dataFolder(const std::filesystem::path& program, const std::filesystem::path& buildTreeData);
// The same for the running program and this build's tree.
std::filesystem::path dataFolder();

// "adblock-rules.json" in the data folder's "AdBlock", else at the top of
// the data folder; none when it is in neither.
std::optional<std::filesystem::path> rulesFile(const std::filesystem::path& dataFolder);

// Where compiled lists are kept: $XDG_CACHE_HOME/Vellquin/ContentFilters
// (~/.cache without it), a cache.
std::filesystem::path storeFolder();
// The bundle id (or "Vellquin") + ".adblock.".
std::string prefix(const std::optional<std::string>& bundleID);
// The prefix + the digest's first 16 characters: a list's name.
std::string identifier(std::string_view digest, const std::optional<std::string>& bundleID);

// Whether the rule file in `dataFolder` has no compiled list in
// `storeFolder` yet: a fresh install, a new rule file, a compile cut short.
// The digest kept beside the lists (written once a list for it is in the
// store) says so from a few looks and a record of a few hundred bytes,
// without reading the rules. False when there is no rule file.
bool needsCompiling(const std::filesystem::path& storeFolder, const std::filesystem::path& dataFolder,
                    const std::optional<std::string>& bundleID);

} // namespace vellquin::ContentBlockerRules
