#pragma once
// Path rules of the granted folders.
//
// Paths are compared as real paths: absolute, with ".", "..", repeated and
// trailing slashes and every symbolic link resolved, letter case kept (Linux
// file names are case-sensitive). A relative path, or one that does not
// exist, has no real path and so lies in no granted folder: a link or a
// ".." cannot lead a path from inside a granted folder to outside it.

#include "Library/Bookmark.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::RootGrantRule {

// The home folder of the real user's entry in the user database, else the
// process's home folder (HOME).
std::string realHome();

// A grant that opens more than it seems to: "/", home itself, or a folder
// holding home (so "~/.ssh" and every key in it). Paths as the folder
// dialog gives them: absolute, without a trailing slash.
bool isBroad(std::string_view folder, std::string_view home);

// Trims spaces and tabs (not line breaks); "~" alone gives home, "~/rest"
// gives home followed by "/rest"; anything else ("~user/x" too) is returned
// trimmed.
std::string expand(std::string_view path, std::string_view home);

// The real path, or absent for a relative path, a path that does not exist
// or one holding a NUL byte.
std::optional<std::string> normalize(std::string_view path);

// The granted folder that holds the path (both sides expanded and made real):
// the folder itself or anything below it. The innermost one wins; on a tie
// the earlier one in roots. Absent when none holds it.
std::optional<Bookmark> root(std::string_view path, const std::vector<Bookmark>& roots, std::string_view home);

} // namespace vellquin::RootGrantRule
