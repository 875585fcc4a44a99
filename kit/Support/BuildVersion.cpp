/*
 * Hands out the values fixed at build time and composes the version text shown to people from
 * them.
 */
#include "Support/BuildVersion.hpp"

#include "BuildValues.hpp"

namespace vellquin::BuildVersion {

std::string_view version() { return BuildValues::version; }
std::string_view commit() { return BuildValues::commit; }
std::string_view copyright() { return BuildValues::copyright; }

std::string shortVersion(std::string_view version) {
    // Only a third number of exactly "0" is dropped: "1.2.0" but not "1.0".
    const auto first = version.find('.');
    if (first == std::string_view::npos) return std::string(version);
    const auto second = version.find('.', first + 1);
    if (second == std::string_view::npos || version.substr(second) != ".0") return std::string(version);
    return std::string(version.substr(0, second));
}

std::string text(std::string_view version, std::string_view commit) {
    std::string out = shortVersion(version);
    if (!commit.empty()) out.append(" (").append(commit).append(")");
    return out;
}

// The two-argument form takes its values as parameters, so it works for versions other than this
// build's.
std::string text() { return text(version(), commit()); }

} // namespace vellquin::BuildVersion
