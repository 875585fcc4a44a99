#pragma once
// What the Manager window shows: a bar, a browsing account, or one of the
// fixed pages. Two selections are equal when they have the same case and,
// for a bar or an account, the same id.
//
// The app's other features ask for the window through the root with a
// short text (see parse()), so they need not know this type.

#include "Library/Bar.hpp"
#include "Library/ID.hpp"
#include "Library/Session.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

struct ManagerSelection {
    enum class Kind { bar, session, settings, advanced, about, proposal };

    Kind kind = Kind::settings;
    // The bar's or the account's UUID; absent for the fixed pages.
    std::optional<UUID> id;

    static ManagerSelection bar(ID<Bar> bar) { return {Kind::bar, bar.uuid}; }
    static ManagerSelection session(ID<Session> session) { return {Kind::session, session.uuid}; }
    static ManagerSelection settings() { return {Kind::settings, std::nullopt}; }
    static ManagerSelection advanced() { return {Kind::advanced, std::nullopt}; }
    static ManagerSelection about() { return {Kind::about, std::nullopt}; }
    static ManagerSelection proposal() { return {Kind::proposal, std::nullopt}; }

    std::optional<ID<Bar>> barID() const {
        return kind == Kind::bar && id ? std::optional<ID<Bar>>(ID<Bar>(*id)) : std::nullopt;
    }
    std::optional<ID<Session>> sessionID() const {
        return kind == Kind::session && id ? std::optional<ID<Session>>(ID<Session>(*id)) : std::nullopt;
    }

    // "settings", "advanced", "about", "proposal", "bar <UUID>",
    // "session <UUID>"; the inverse of parse().
    std::string text() const;
    // A selection's text; absent for anything else.
    static std::optional<ManagerSelection> parse(std::string_view text);

    friend bool operator==(const ManagerSelection&, const ManagerSelection&) = default;
};

// What a request for the window asks of the route.
struct ManagerRequest {
    enum class Kind {
        // Show what was shown last.
        keep,
        // Show this selection (none: nothing selected).
        select,
    };
    Kind kind = Kind::keep;
    std::optional<ManagerSelection> selection;

    // "" keeps the route, "none" clears it, a selection's text selects it;
    // any other text keeps the route.
    static ManagerRequest parse(std::string_view text);
};

} // namespace vellquin
