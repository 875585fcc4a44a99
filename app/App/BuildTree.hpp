#pragma once
// Where this program was built: a program run from the build tree it was
// built in (as ./run starts it) is a build from source, which no package
// updates; an installed one is not.

#include <filesystem>
#include <optional>

namespace vellquin::BuildTree {

// Whether the program at that path lies in this build's own tree.
bool holds(const std::filesystem::path& program);
// The source folder of a program run from its build tree, the running one
// when none is given; nothing for an installed program.
std::optional<std::filesystem::path> sourceOf(const std::filesystem::path& program);
std::optional<std::filesystem::path> runningSource();

} // namespace vellquin::BuildTree
