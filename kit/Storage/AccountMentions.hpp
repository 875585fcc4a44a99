#pragma once
// The accounts a library file's bytes name, read from the parser's events
// without building the document: the older top-level "sessions" list, and
// the "sessionID" of every web target (a target whose "kind" is "url"
// inside a shortcut of "shortcuts" or of a group's "members"), in document
// order, which is the shortcuts' pre-order. Only the "sessions" list is
// built as a tree, and read as SessionIndex::Legacy reads it.
//
// Bytes that are not JSON, or nest deeper than JSONReader's cap, name
// nothing. A file that is JSON but not a library that decodes still names
// the accounts its web targets give: the bar is held as unreadable, and its
// accounts stay known for when it reads again. A "sessionID" that is no
// UUID is passed over.

#include "Library/ID.hpp"
#include "Library/Session.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace vellquin {

struct AccountMentions {
    // The "sessions" list; absent when the key is missing, null, or does
    // not read as a list of accounts.
    std::optional<std::vector<Session>> sessions;
    std::vector<ID<Session>> named;

    static std::optional<AccountMentions> read(std::string_view bytes);
    friend bool operator==(const AccountMentions&, const AccountMentions&) = default;
};

} // namespace vellquin
