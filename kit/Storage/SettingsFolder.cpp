/*
 * Makes the folder a given file needs and, when it cannot be made or used, has it moved aside and
 * replaced, returning a sentence only in that second case.
 */
#include "Storage/SettingsFolder.hpp"

#include "Storage/AtomicFile.hpp"

#include <unistd.h>

namespace vellquin::SettingsFolder {

std::optional<std::string> prepare(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    if (folder.empty()) return std::nullopt;
    const std::error_code made = AtomicFile::createDirectories(folder);
    // A folder that exists but lacks read, write or search permission is treated like one that
    // could not be made.
    if (!made && ::access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return std::nullopt;
    const std::optional<std::filesystem::path> aside = AtomicFile::setAsideAndMakeFolder(folder);
    if (!aside) return std::nullopt;
    std::string sentence = "Something that was not a folder Vellquin could use was where it keeps its settings (";
    sentence += folder.string();
    sentence += "). It was moved to ";
    sentence += aside->string();
    sentence += " and a new folder was made in its place.";
    return sentence;
}

} // namespace vellquin::SettingsFolder
