/*
 * Settles where the blocker's rule file is read from: the running program's path picks a data
 * folder, and two places in that folder are then tried in order. Each disk probe takes an error
 * code, so a failed one counts as "not there" instead of throwing.
 */
#include "Features/Browser/ContentBlockerRules.hpp"

#include <system_error>

namespace vellquin::ContentBlockerRules {

namespace {

bool isRulesFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::filesystem::path dataFolder(const std::filesystem::path& program, const std::filesystem::path& buildTreeData) {
    // /usr/bin/app gives /usr/share/vellquin: the first parent drops the name, the second drops
    // bin.
    const auto installed = program.parent_path().parent_path() / "share" / "vellquin";
    std::error_code error;
    if (!program.empty() && std::filesystem::is_directory(installed, error)) return installed;
    return buildTreeData;
}

std::filesystem::path dataFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // A link that cannot be read becomes an empty path, which selects the build tree's folder.
    return dataFolder(error ? std::filesystem::path() : program, VELLQUIN_BUILD_DATA_DIR);
}

std::optional<std::filesystem::path> rulesFile(const std::filesystem::path& dataFolder) {
    for (const auto& candidate : {dataFolder / "AdBlock" / "adblock-rules.json", dataFolder / "adblock-rules.json"}) {
        if (isRulesFile(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace vellquin::ContentBlockerRules
