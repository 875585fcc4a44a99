/*
 * Builds a browser user-agent string for Linux from a Safari version and the machine's name.
 * defaultAgent() joins the two: current() makes the version part, machine() reads the hardware
 * name, and linuxAgent() sets both into a fixed frame. installedSafariVersion() reports nothing
 * here, so current() works from the fallback for standInMacOSMajor.
 */
#include "Support/SafariUserAgent.hpp"

#include <sys/utsname.h>

#include <cctype>
#include <charconv>

namespace vellquin::SafariUserAgent {

// The pieces are views into the version, so its text must outlive them. Empty pieces are dropped:
// "18..3" gives "18" and "3".
std::vector<std::string_view> versionPieces(std::string_view version) {
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    while (begin <= version.size()) {
        std::size_t end = version.find('.', begin);
        if (end == std::string_view::npos) end = version.size();
        if (end > begin) out.push_back(version.substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}

namespace {

// Digits with at most one leading sign, within the 64-bit range.
bool isInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return false;
    // This also turns away a second sign: once the "+" is removed below, from_chars would accept
    // the rest of "+-5".
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    if (text.front() == '+') text.remove_prefix(1); // from_chars takes no "+"
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number past the 64-bit range sets the error, so a long run of digits is refused too.
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::optional<std::string> installedSafariVersion() {
    return std::nullopt;
}

// "18.3.1" gives "18.3", "18" and "18.x" give "18.0", and "x.3" gives nothing.
std::optional<std::string> majorMinor(std::string_view version) {
    std::vector<std::string_view> parts = versionPieces(version);
    if (parts.empty() || !isInteger(parts[0])) return std::nullopt;
    std::string_view minor = parts.size() > 1 && isInteger(parts[1]) ? parts[1] : "0";
    return std::string(parts[0]) + "." + std::string(minor);
}

std::string fallbackVersion(std::int64_t macOSMajor) {
    // Below 26 the Safari major is taken as three ahead: 15 gives "18.0", while 26 gives "26.0".
    std::int64_t major = macOSMajor < 26 ? macOSMajor + 3 : macOSMajor;
    return std::to_string(major) + ".0";
}

std::string applicationName(const std::optional<std::string>& safariVersion, std::int64_t macOSMajor) {
    // A version that majorMinor() cannot read is treated like a missing one and gets the fallback.
    std::optional<std::string> version = safariVersion ? majorMinor(*safariVersion) : std::nullopt;
    return "Version/" + version.value_or(fallbackVersion(macOSMajor)) + " Safari/" + std::string(webKitVersion);
}

std::string installedOrFallbackVersion() {
    return installedSafariVersion().value_or(fallbackVersion(standInMacOSMajor));
}

std::string current() {
    return applicationName(installedSafariVersion(), standInMacOSMajor);
}

std::string machine() {
    struct utsname names {};
    // On failure the name is empty, and linuxAgent() then leaves out both the machine and the
    // space before it.
    if (uname(&names) != 0) return {};
    std::string out;
    for (const char* c = names.machine; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        // A space, semicolon or bracket in the name would break up the agent's parenthesised part.
        // The unsigned byte matters because isalnum is undefined for negative values other than
        // EOF.
        if (std::isalnum(byte) || byte == '_' || byte == '-' || byte == '.') out += *c;
    }
    return out;
}

std::string linuxAgent(std::string_view applicationName, std::string_view machine) {
    std::string agent = "Mozilla/5.0 (X11; Linux";
    if (!machine.empty()) agent.append(" ").append(machine);
    agent.append(") AppleWebKit/").append(webKitVersion).append(" (KHTML, like Gecko)");
    if (!applicationName.empty()) agent.append(" ").append(applicationName);
    return agent;
}

std::string defaultAgent() {
    return linuxAgent(current(), machine());
}

} // namespace vellquin::SafariUserAgent
