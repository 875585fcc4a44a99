/*
 * Finds the rule file and the folder of compiled lists from the program's own place and the
 * environment, then puts the two together to tell whether a compile is due. needsCompiling() goes
 * from the rule file to its stamp, from the stamp to the kept digest and from the digest to the
 * list's name, stopping at the first step that settles the answer. Nothing is written and no state
 * is kept, so each call looks at the disk afresh.
 */
#include "Blocking/ContentBlockerRules.hpp"

#include "Blocking/CompiledRulesCache.hpp"
#include "Support/FileContents.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace vellquin::ContentBlockerRules {

namespace {

// The digest's record is a few lines; anything larger is not ours.
constexpr std::size_t maxDigestRecordSize = 64 * 1024;

bool isRulesFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

std::filesystem::path dataFolder(const std::filesystem::path& program, const std::filesystem::path& buildTreeData) {
    // A program at /usr/bin/vellquin gives /usr/share/vellquin. An empty path would give the
    // relative "share/vellquin", looked up in the working directory, hence the empty() test below.
    const auto installed = program.parent_path().parent_path() / "share" / "vellquin";
    std::error_code error;
    if (!program.empty() && std::filesystem::is_directory(installed, error)) return installed;
    return buildTreeData;
}

std::filesystem::path dataFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return dataFolder(error ? std::filesystem::path() : program, VELLQUIN_BUILD_DATA_DIR);
}

std::optional<std::filesystem::path> rulesFile(const std::filesystem::path& dataFolder) {
    for (const auto& candidate : {dataFolder / "AdBlock" / "adblock-rules.json", dataFolder / "adblock-rules.json"}) {
        if (isRulesFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::filesystem::path storeFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path base;
    // A relative XDG_CACHE_HOME counts as unset, as the XDG base directory specification asks.
    if (cache && *cache == '/') {
        base = cache;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : g_get_home_dir()) / ".cache";
    }
    return base / "Vellquin" / "ContentFilters";
}

std::string prefix(const std::optional<std::string>& bundleID) {
    std::string text = bundleID.value_or("Vellquin");
    text += ".adblock.";
    return text;
}

std::string identifier(std::string_view digest, const std::optional<std::string>& bundleID) {
    std::string text = prefix(bundleID);
    // A digest shorter than 16 characters is taken whole; substr() from 0 cannot throw.
    text += digest.substr(0, 16);
    return text;
}

bool needsCompiling(const std::filesystem::path& storeFolder, const std::filesystem::path& dataFolder,
                    const std::optional<std::string>& bundleID) {
    const std::optional<std::filesystem::path> file = rulesFile(dataFolder);
    if (!file) return false;
    const std::optional<CompiledRulesCache::FileStamp> stamp = CompiledRulesCache::FileStamp::of(*file);
    if (!stamp) return false;
    const FileContents::Result record =
        FileContents::read(storeFolder / CompiledRulesCache::digestFileName, maxDigestRecordSize);
    const std::optional<std::string> digest =
        record.hasBytes() ? CompiledRulesCache::digestIn(record.bytes, *stamp) : std::nullopt;
    // Without a record for exactly this stamp the list's name is unknown, so a compile is reported
    // due even if a list is there.
    if (!digest) return true;
    // The engine moves a finished list into place, so a list there is whole.
    struct stat info {};
    const std::filesystem::path list =
        storeFolder / (std::string(CompiledRulesCache::listPrefix) + identifier(*digest, bundleID));
    return ::stat(list.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0;
}

} // namespace vellquin::ContentBlockerRules
