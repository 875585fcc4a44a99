#include "Support/FeedbackForm.hpp"

#include "Support/FileContents.hpp"
#include "Support/PercentEncoding.hpp"

#include <optional>
#include <sstream>

namespace vellquin::FeedbackForm {

namespace {

// os-release is a few lines.
constexpr std::size_t osReleaseMaxSize = 64 * 1024;

// Unreserved characters and the sub-delimiters that mean nothing inside a
// query value stay; everything else is percent-encoded byte by byte.
std::string escapeQueryValue(std::string_view value) {
    return PercentEncoding::encodeASCII(value, "-._~!$'()*,;:@/?");
}

// A value as os-release writes it: bare, or in single or double quotes,
// where a backslash escapes the next character.
std::string unquote(std::string_view value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
        return std::string(value);
    char quote = value.front();
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

} // namespace

URL url(std::string_view appVersion, std::string_view systemVersion) {
    std::string text(address);
    text.append("?usp=pp_url&entry.1770075866=")
        .append(escapeQueryValue(appVersion))
        .append("&entry.1625293163=")
        .append(escapeQueryValue(systemVersion));
    if (auto made = URL::parse(text)) return *made;
    return *URL::parse(address); // cannot happen: every byte above is escaped or plain
}

std::string macOSVersion(std::int64_t major, std::int64_t minor, std::int64_t patch) {
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    if (patch != 0) {
        // Appended in two steps: GCC 12 at -O3 takes `"." + std::to_string(patch)`
        // for an overlapping copy (a false -Wrestrict) and the release build stops.
        text += '.';
        text += std::to_string(patch);
    }
    return text;
}

std::string systemVersion(const std::string& osReleasePath) {
    FileContents::Result read = FileContents::read(osReleasePath, osReleaseMaxSize);
    std::istringstream file(read.bytes);
    std::optional<std::string> versionID;
    std::optional<std::string> prettyName;
    std::string line;
    while (std::getline(file, line)) {
        std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string_view key = std::string_view(line).substr(0, equals);
        std::string value = unquote(std::string_view(line).substr(equals + 1));
        if (key == "VERSION_ID") versionID = value;
        if (key == "PRETTY_NAME") prettyName = value;
    }
    if (versionID && !versionID->empty()) return *versionID;
    return prettyName.value_or("");
}

} // namespace vellquin::FeedbackForm
