// Browsing accounts: colour marks, the accounts file and the older form.
#include "Library/SessionIndex.hpp"

#include "kit/Library/CodingHelpers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The parse result is dereferenced unchecked, so the text must be a well-formed UUID.
ID<Session> sessionID(const char* text) {
    return ID<Session>(*UUID::parse(text));
}

// Accounts made without an id share one, which is fine for colour tests: colours are counted per
// account, not per id. That shared id hashes to 468363, so an uncoloured account shows index 3 in
// a palette of eight.
Session account(std::optional<std::int64_t> colour, const char* id = "123E4567-E89B-12D3-A456-426614174000") {
    return Session(sessionID(id), "Work", colour);
}

// Returns the stored values, not the indices shown, so a test can tell an account without a colour
// from one that merely shows the same mark.
std::vector<std::optional<std::int64_t>> coloursOf(const std::vector<Session>& accounts) {
    std::vector<std::optional<std::int64_t>> out;
    for (const Session& s : accounts) out.push_back(s.colour);
    return out;
}

} // namespace

TEST(Session, UncolouredAccountsShowTheirIdHash) {
    struct Row {
        const char* id;
        std::int64_t index;
    };
    // The index is the hash modulo the palette size: 188407 = 8 * 23550 + 7 gives 7, and 468363 =
    // 8 * 58545 + 3 gives 3.
    const Row rows[] = {
        {"00000000-0000-0000-0000-000000000000", 0}, // hash 0
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", 7}, // hash 188407
        {"123E4567-E89B-12D3-A456-426614174000", 3}, // hash 468363
        {"123e4567-e89b-12d3-a456-426614174000", 3}, // case of the text plays no part
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(account(std::nullopt, row.id).colourIndex(8), row.index);
    }
    // A palette larger than the hash leaves it unreduced, so these two lines pin the whole hash
    // and not just its remainder by eight. A changed hash would change the marks of uncoloured
    // accounts.
    EXPECT_EQ(account(std::nullopt, "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF").colourIndex(1000003), 188407);
    EXPECT_EQ(account(std::nullopt).colourIndex(1000003), 468363);
}

TEST(Session, StoredColoursWrapIntoThePalette) {
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    struct Row {
        const char* name;
        std::optional<std::int64_t> colour;
        std::int64_t count;
        std::int64_t index;
    };
    // The remainder is never negative: -1 of 8 shows 7. A palette of zero or fewer gives 0 instead
    // of dividing by it. With the largest palette M, the lowest integer is -(M + 1), which wraps
    // to M - 1; negating it first would overflow.
    const Row rows[] = {
        {"8 of 8", 8, 8, 0},
        {"9 of 8", 9, 8, 1},
        {"-1 of 8", -1, 8, 7},
        {"10 of 8", 10, 8, 2},
        {"palette of 0, coloured", 3, 0, 0},
        {"palette of 0, uncoloured", std::nullopt, 0, 0},
        {"negative palette", 3, -4, 0},
        {"lowest integer", lowest, 8, 0},
        {"highest integer", highest, 8, 7},
        {"lowest integer in the largest palette", lowest, highest, highest - 1},
        {"-1 in the largest palette", -1, highest, highest - 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Session s = account(row.colour);
        EXPECT_EQ(s.colourIndex(row.count), row.index);
        // Wrapping happens only when the index is asked for; the stored colour stays as it was,
        // even when it lies outside the palette.
        EXPECT_EQ(s.colour, row.colour);
    }
}

TEST(Session, NextColourIsTheLowestLeastUsed) {
    EXPECT_EQ(Session::nextColour({}), 0);
    // Index 0 is used twice and 1 once, so 2 is the lowest index nobody uses.
    EXPECT_EQ(Session::nextColour({account(0), account(0), account(1)}), 2);
    std::vector<Session> everyColour;
    // With all eight indices used once the tie goes to the lowest, 0. An answer of 8 would mean
    // the palette had grown beyond eight.
    for (std::int64_t c = 0; c < 8; ++c) everyColour.push_back(account(c));
    EXPECT_EQ(Session::nextColour(everyColour), 0);
    // Stored colours count by the index they show; uncoloured ones by their hash.
    EXPECT_EQ(Session::nextColour({account(-8), account(9), account(std::nullopt)}), 2);
}

TEST(Session, SpreadColoursCountsOnlyTheAccountsBefore) {
    // The second account sees only the 0 before it and takes 1. The third keeps its own 1, and the
    // fourth then sees 0, 1, 1 and takes 2. Counting the whole list at once would have given the
    // second account 2 instead.
    std::vector<Session> accounts = {account(0), account(std::nullopt), account(1), account(std::nullopt)};
    EXPECT_TRUE(Session::spreadColours(accounts));
    EXPECT_EQ(coloursOf(accounts), (std::vector<std::optional<std::int64_t>>{0, 1, 1, 2}));

    // False tells the caller that nothing was changed. Shared colours are not spread apart, and
    // -20 is not rewritten to the index it shows.
    std::vector<Session> coloured = {account(3), account(3), account(-20)};
    const std::vector<Session> before = coloured;
    EXPECT_FALSE(Session::spreadColours(coloured));
    EXPECT_EQ(coloured, before);

    std::vector<Session> none;
    EXPECT_FALSE(Session::spreadColours(none));
}

TEST(Session, JSONForm) {
    // A null colour reads like a missing one and is left out again on writing. The id may come in
    // lower case but is written in upper case, and an empty name is accepted.
    Session plain = read<Session>(R"({"id": "123e4567-e89b-12d3-a456-426614174000", "name": "", "colour": null})");
    EXPECT_EQ(plain, Session(sessionID("123E4567-E89B-12D3-A456-426614174000"), "", std::nullopt));
    EXPECT_EQ(line(plain), R"({"id":"123E4567-E89B-12D3-A456-426614174000","name":""})");

    Session coloured = account(-3);
    EXPECT_EQ(line(coloured), R"({"colour":-3,"id":"123E4567-E89B-12D3-A456-426614174000","name":"Work"})");
    EXPECT_EQ(roundTrip(coloured), coloured);
    // Names are kept exactly, spaces included.
    EXPECT_EQ(roundTrip(Session(coloured.id, "  Home ", 2)).name, "  Home ");
}

TEST(Session, ReadFailures) {
    struct Row {
        const char* name;
        const char* document;
    };
    // Only id and name are required. A colour that is present must be a whole number that fits 64
    // bits: 2.5 is not rounded and 1e300 is not cut to the limit.
    const Row rows[] = {
        {"no id", R"({"name": "A"})"},
        {"no name", R"({"id": "123E4567-E89B-12D3-A456-426614174000"})"},
        {"id not a UUID", R"({"id": "abc", "name": "A"})"},
        {"name a number", R"({"id": "123E4567-E89B-12D3-A456-426614174000", "name": 1})"},
        {"colour a string", R"({"id": "123E4567-E89B-12D3-A456-426614174000", "name": "A", "colour": "2"})"},
        {"colour a fraction", R"({"id": "123E4567-E89B-12D3-A456-426614174000", "name": "A", "colour": 2.5})"},
        {"colour too large", R"({"id": "123E4567-E89B-12D3-A456-426614174000", "name": "A", "colour": 1e300})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(readFailure<Session>(row.document));
    }
}

TEST(SessionIndex, AccountsFile) {
    EXPECT_EQ(SessionIndex::fileName, "sessions.json");
    EXPECT_EQ(read<SessionIndex>(R"({"sessions": []})"), SessionIndex());
    EXPECT_EQ(line(SessionIndex()), R"({"sessions":[]})");

    SessionIndex two({account(1), Session(ID<Session>::make(), "Home")});
    EXPECT_EQ(roundTrip(two), two);

    // The sessions key must be there and hold an array. One unreadable account fails the whole
    // file instead of being skipped, so a damaged list can't pass for a shorter one.
    for (const char* broken : {R"({})", R"({"sessions": null})", R"({"sessions": [{}]})", R"({"sessions": {}})"}) {
        SCOPED_TRACE(broken);
        EXPECT_TRUE(readFailure<SessionIndex>(broken));
    }
}

TEST(SessionIndex, LegacyAccountsInsideALibraryFile) {
    // Only the sessions key is looked at, so a shortcut that could not be read on its own does no
    // harm here. Without the key, or with null, the result is nullopt, which differs from an empty
    // list.
    auto without = read<SessionIndex::Legacy>(R"({"schemaVersion": 1, "shortcuts": [{"broken": true}]})");
    EXPECT_EQ(without.sessions, std::nullopt);
    EXPECT_EQ(read<SessionIndex::Legacy>(R"({"sessions": null})").sessions, std::nullopt);

    auto with = read<SessionIndex::Legacy>(
        R"({"shortcuts": 5, "sessions": [{"id": "123E4567-E89B-12D3-A456-426614174000", "name": "Work", "colour": 4}]})");
    ASSERT_TRUE(with.sessions);
    EXPECT_EQ(*with.sessions, std::vector<Session>{account(4)});

    // Being optional covers absence only: a list that is present but broken still fails, so it
    // can't be mistaken for a file without accounts.
    EXPECT_TRUE(readFailure<SessionIndex::Legacy>(R"({"sessions": [{"name": "x"}]})"));
    EXPECT_TRUE(readFailure<SessionIndex::Legacy>(R"({"sessions": "Work"})"));
}
