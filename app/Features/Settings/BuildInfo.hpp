#pragma once
// What the About page says of the running build: its name, version, build
// number and copyright, each with the fallback the page shows when the
// build gives none (an empty value counts as none).

#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

struct BuildInfo {
    std::optional<std::string> name;
    std::optional<std::string> version;
    std::optional<std::string> build;
    std::optional<std::string> copyright;

    // This program's (BuildVersion): "Vellquin", the project's version, the
    // git commit as the build number (none outside a checkout) and the
    // copyright line.
    static BuildInfo current();

    // "1.2.0" gives "1.2"; any other text stands as it is.
    static std::string shortVersion(std::string_view version);

    std::string appName() const;        // else "App"
    std::string appVersion() const;     // short; else "-"
    std::string appBuild() const;       // else "1"
    std::string copyrightText() const;  // else ""
    std::string feedbackVersion() const; // short; else ""
    // About's version line after "Version ": the short version with the
    // build in brackets when there is one, "0.1 (a4d1c8e0b2f3)"; the
    // Manager's footer shows the same text (BuildVersion::text).
    std::string versionText() const;
};

} // namespace vellquin
