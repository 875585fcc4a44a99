/*
 * Fills a BuildInfo from BuildVersion and turns its optional fields into text that can be shown.
 * An unset field and an empty one are treated alike, so callers get the fallback in both cases.
 */
#include "Features/Settings/BuildInfo.hpp"

#include "Support/BuildVersion.hpp"

namespace vellquin {

namespace {

std::string buildValueOr(const std::optional<std::string>& value, std::string_view fallback) {
    if (value && !value->empty()) return *value;
    return std::string(fallback);
}

} // namespace

BuildInfo BuildInfo::current() {
    BuildInfo info;
    info.name = "Vellquin";
    info.version = std::string(BuildVersion::version());
    // Leaving build unset here makes appBuild() answer "1", while versionText() passes on an empty
    // build.
    if (!BuildVersion::commit().empty()) info.build = std::string(BuildVersion::commit());
    info.copyright = std::string(BuildVersion::copyright());
    return info;
}

std::string BuildInfo::shortVersion(std::string_view version) { return BuildVersion::shortVersion(version); }

std::string BuildInfo::appName() const { return buildValueOr(name, "App"); }

std::string BuildInfo::appVersion() const {
    return version && !version->empty() ? shortVersion(*version) : std::string("-");
}

std::string BuildInfo::appBuild() const { return buildValueOr(build, "1"); }

std::string BuildInfo::copyrightText() const { return buildValueOr(copyright, ""); }

std::string BuildInfo::versionText() const {
    // This skips appBuild(), so its made-up "1" does not reach the version line; a missing version
    // does arrive, as "-".
    return BuildVersion::text(appVersion(), build ? std::string_view(*build) : std::string_view());
}

std::string BuildInfo::feedbackVersion() const {
    return version && !version->empty() ? shortVersion(*version) : std::string();
}

} // namespace vellquin
