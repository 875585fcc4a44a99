#pragma once
// What the build says of itself, written by CMake when the build is
// configured: the project's version, the git commit it was built from
// (none when the sources are not a git checkout, as from a tarball) and
// the copyright line. About and the Manager's footer show the same text.

#include <string>
#include <string_view>

namespace vellquin::BuildVersion {

// The project's version, "0.1.0".
std::string_view version();
// The short commit, "a4d1c8e0b2f3"; empty outside a git checkout.
std::string_view commit();
// "Copyright © 2026 Tessaloven".
std::string_view copyright();

// "1.2.0" gives "1.2"; any other text stands as it is.
std::string shortVersion(std::string_view version);
// The short version, then the commit in brackets when there is one:
// "0.1 (a4d1c8e0b2f3)", or "0.1".
std::string text(std::string_view version, std::string_view commit);
// text() of this build.
std::string text();

} // namespace vellquin::BuildVersion
