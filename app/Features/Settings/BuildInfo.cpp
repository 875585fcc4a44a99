#include "Features/Settings/BuildInfo.hpp"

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
    info.version = VELLQUIN_VERSION;
    return info;
}

std::string BuildInfo::shortVersion(std::string_view version) {
    // Only a third number of exactly "0" is dropped: "1.2.0" but not "1.0".
    const auto first = version.find('.');
    if (first == std::string_view::npos) return std::string(version);
    const auto second = version.find('.', first + 1);
    if (second == std::string_view::npos || version.substr(second) != ".0") return std::string(version);
    return std::string(version.substr(0, second));
}

std::string BuildInfo::appName() const { return buildValueOr(name, "App"); }

std::string BuildInfo::appVersion() const {
    return version && !version->empty() ? shortVersion(*version) : std::string("-");
}

std::string BuildInfo::appBuild() const { return buildValueOr(build, "1"); }

std::string BuildInfo::copyrightText() const { return buildValueOr(copyright, ""); }

std::string BuildInfo::feedbackVersion() const {
    return version && !version->empty() ? shortVersion(*version) : std::string();
}

} // namespace vellquin
