#pragma once
// The accounts file, and the older form in which each library file carried
// its own accounts beside the shortcuts (read only, to gather accounts from
// library files when the accounts file is missing or damaged).

#include "Library/Session.hpp"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellquin {

struct SessionIndex {
    std::vector<Session> sessions;
    // What a newer version wrote that this build does not read, written
    // back as it was: the file's own other keys (an object, or null) and
    // each account's, by its id.
    Json unknownKeys;
    std::unordered_map<ID<Session>, Json> unknownSessionKeys;

    static constexpr std::string_view fileName = "sessions.json";

    SessionIndex() = default;
    explicit SessionIndex(std::vector<Session> sessions) : sessions(std::move(sessions)) {}

    static SessionIndex fromJSON(const JSONReader& reader);
    Json toJSON() const;

    struct Legacy {
        // Absent when the file has no "sessions" key (or null there).
        std::optional<std::vector<Session>> sessions;

        static Legacy fromJSON(const JSONReader& reader);
        friend bool operator==(const Legacy&, const Legacy&) = default;
    };

    friend bool operator==(const SessionIndex&, const SessionIndex&) = default;
};

} // namespace vellquin
