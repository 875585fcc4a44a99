#pragma once
// A link into an app with named blanks, each written as "{name}" in the
// address. Templates are never written to files; they travel inside other
// values (an edit request carries one).
//
// The static operations fill an address from typed values, list its blanks,
// and read an address back into a catalogue template and its values. They
// are pure and work on bytes: blank names and literals are compared exactly.

#include "Library/IconOverride.hpp"
#include "Support/Hashing.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vellquin {

struct DeepLinkTemplate {
    std::string appName{};
    std::string bundleID{};
    std::string title{};
    std::string address{};
    // Absent for a complete link with nothing to fill in.
    std::optional<std::string> placeholder{};
    std::string suggestedName{};
    // Offered as a starting point of a new link.
    bool typed = false;
    std::optional<IconOverride> icon{};

    // Values by blank name.
    using Values = std::map<std::string, std::string>;
    // A catalogue template and the (decoded) values an address gave it.
    struct Reading;

    // The identity in lists: bundleID + "/" + title.
    std::string id() const { return bundleID + "/" + title; }
    // A finished link that needs no input.
    bool isComplete() const { return !placeholder.has_value(); }

    // The blank names in order of first appearance, each once; "{}" is no
    // blank.
    static std::vector<std::string> blanks(std::string_view address);
    static bool hasBlank(std::string_view address) { return !blanks(address).empty(); }

    // Each blank with a usable value replaced. A value is trimmed; for a
    // blank whose name ends with "number" only its digits are kept; then
    // every byte outside the letters, marks, numbers and "-._~/@:" is
    // percent-encoded. A blank whose value ends up empty stays as it was.
    static std::string filled(std::string_view address, const Values& values);

    // The values a filled address gives the template's blanks, as they
    // stand in the address (not decoded). A blank still open in the filled
    // address ("{name}") gets no value. Nothing when the address does not
    // fit the template or a value would be empty.
    static std::optional<Values> blanks(std::string_view templateAddress, std::string_view filledAddress);

    // The first catalogue template whose address is exactly this one (the
    // complete links are found this way).
    static std::optional<DeepLinkTemplate> matching(std::string_view address);

    // The catalogue template with blanks that reads this address back, the
    // one with most blanks first; values decoded. Only a reading that fills
    // back to the same address counts.
    static std::optional<Reading> reading(std::string_view address);

    auto hashedFields() const { return std::tie(appName, bundleID, title, address, placeholder, suggestedName, typed, icon); }
    friend bool operator==(const DeepLinkTemplate&, const DeepLinkTemplate&) = default;

private:
    static std::string encoded(std::string_view value, std::string_view blankName);
};

struct DeepLinkTemplate::Reading {
    DeepLinkTemplate linkTemplate;
    Values blanks;

    friend bool operator==(const Reading&, const Reading&) = default;
};

} // namespace vellquin
