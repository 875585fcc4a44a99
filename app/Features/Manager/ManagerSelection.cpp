/*
 * Turns a selection into its short text and back through one table of words, so the writing and
 * the reading can't drift apart. Requests are parsed on top of that, with failed parsing turned
 * into keeping the route.
 */
#include "Features/Manager/ManagerSelection.hpp"

#include <array>
#include <utility>

namespace vellquin {

namespace {

// A kind without a row here would write as "", which a request reads as keep.
constexpr std::array<std::pair<ManagerSelection::Kind, std::string_view>, 6> selectionWords{{
    {ManagerSelection::Kind::bar, "bar"},
    {ManagerSelection::Kind::session, "session"},
    {ManagerSelection::Kind::settings, "settings"},
    {ManagerSelection::Kind::advanced, "advanced"},
    {ManagerSelection::Kind::about, "about"},
    {ManagerSelection::Kind::proposal, "proposal"},
}};

bool carriesID(ManagerSelection::Kind kind) {
    return kind == ManagerSelection::Kind::bar || kind == ManagerSelection::Kind::session;
}

} // namespace

std::string ManagerSelection::text() const {
    std::string out;
    for (const auto& [candidate, word] : selectionWords) {
        if (candidate == kind) out = std::string(word);
    }
    // A bar without an id writes just "bar", which parse() refuses.
    if (carriesID(kind) && id) {
        out += ' ';
        out += id->text();
    }
    return out;
}

std::optional<ManagerSelection> ManagerSelection::parse(std::string_view text) {
    // Without a space this is npos, and substr then takes the whole text as the word.
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    for (const auto& [kind, candidate] : selectionWords) {
        if (candidate != word) continue;
        if (!carriesID(kind)) {
            // Strict: "settings " with a trailing space is refused.
            if (space != std::string_view::npos) return std::nullopt;
            return ManagerSelection{kind, std::nullopt};
        }
        if (space == std::string_view::npos) return std::nullopt;
        auto uuid = UUID::parse(text.substr(space + 1));
        if (!uuid) return std::nullopt;
        return ManagerSelection{kind, *uuid};
    }
    return std::nullopt;
}

ManagerRequest ManagerRequest::parse(std::string_view text) {
    // Tested first, since "none" is no selection word and would otherwise end as keep.
    if (text == "none") return {Kind::select, std::nullopt};
    if (auto selection = ManagerSelection::parse(text)) return {Kind::select, selection};
    return {Kind::keep, std::nullopt};
}

} // namespace vellquin
