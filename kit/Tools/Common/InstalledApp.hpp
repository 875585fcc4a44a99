#pragma once
// One application installed here, as the tools show it to an assistant. On
// Linux an app is a desktop entry: bundleID holds its desktop-file id
// without ".desktop" ("org.gnome.Calculator"), name its localized name. The
// app fills these from GIO; the kit only reads them.

#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"

#include <string>
#include <tuple>

namespace vellquin {

struct InstalledApp {
    std::string name;
    std::string bundleID;

    InstalledApp() = default;
    InstalledApp(std::string name, std::string bundleID) : name(std::move(name)), bundleID(std::move(bundleID)) {}

    // {"name", "bundleID"}, both required texts.
    static InstalledApp fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(name, bundleID); }
    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

} // namespace vellquin
