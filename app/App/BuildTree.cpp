/*
 * Compares paths as text, without touching the disk, to tell whether a program lies in the build
 * tree.
 */
#include "App/BuildTree.hpp"

#include <system_error>

namespace vellquin::BuildTree {

namespace fs = std::filesystem;

bool holds(const fs::path& program) {
    // With a tree at /b, /b/app/x gives app/x and is inside; /usr/x gives ../usr/x and is not. An
    // empty result means the paths cannot be related.
    const fs::path relative = program.lexically_relative(VELLQUIN_BUILD_TREE);
    return !relative.empty() && *relative.begin() != "..";
}

std::optional<fs::path> sourceOf(const fs::path& program) {
    if (!holds(program)) return std::nullopt;
    return fs::path(VELLQUIN_SOURCE_TREE);
}

std::optional<fs::path> runningSource() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return sourceOf(program);
}

} // namespace vellquin::BuildTree
