#pragma once
// The application name the app's web views append to the engine's own
// agent text ("Version/17.0 Safari/605.1.15"), and the browser version the
// mobile agent templates carry.
//
// On Linux there is no installed browser whose information file could give
// the version, so the version always comes from the fallback for a fixed
// system version, standInMacOSMajor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::SafariUserAgent {

inline constexpr std::string_view webKitVersion = "605.1.15";

// The system version pages are told about: 14, the oldest release the app
// claims, so pages get a browser they fully support (version 17.0).
inline constexpr std::int64_t standInMacOSMajor = 14;

// No Linux source: always absent.
std::optional<std::string> installedSafariVersion();

// The pieces of a version between its dots, empty ones dropped:
// "18..2" gives 18, 2.
std::vector<std::string_view> versionPieces(std::string_view version);

// "17.6.1" gives "17.6", "18" gives "18.0"; absent when the first piece is
// no 64-bit integer.
std::optional<std::string> majorMinor(std::string_view version);

// System 14 gives "17.0", 15 gives "18.0", 26 and later their own number.
std::string fallbackVersion(std::int64_t macOSMajor);

// "Version/" + the version's major.minor (else the fallback) + " Safari/605.1.15".
std::string applicationName(const std::optional<std::string>& safariVersion, std::int64_t macOSMajor);

// The version the mobile templates carry: the installed one, else the
// fallback for the stand-in system.
std::string installedOrFallbackVersion();

// The application name for this system.
std::string current();

// The machine's architecture as uname names it ("x86_64", "aarch64"), kept
// to letters, digits, "_", "-" and "."; empty when uname has none.
std::string machine();

// The whole agent text the app sends where no other is chosen, the one
// place it is made: "Mozilla/5.0 (X11; Linux " + machine + ")
// AppleWebKit/605.1.15 (KHTML, like Gecko) " + applicationName, so
// "... Version/17.0 Safari/605.1.15". Pages, site icons and pictures all
// send it; the engine's own text is never used, as it carries its own
// version tail and the application name would make a second.
std::string linuxAgent(std::string_view applicationName, std::string_view machine);

// linuxAgent(current(), machine()).
std::string defaultAgent();

} // namespace vellquin::SafariUserAgent
