/*
 * Checks the reading of accounts straight from a library's JSON text, without decoding the library
 * first. `AccountMentions::read` gives nothing for text that can't be parsed; otherwise it gives
 * the account numbers that web pages name, and the older accounts list if there is a usable one.
 * The helpers below put together small JSON texts, and tables pair them with the expected result.
 * One test decodes the same text as a whole `Library` and demands the same accounts, which ties
 * the two ways of reading together.
 */
#include "Storage/AccountMentions.hpp"

#include "Library/Library.hpp"
#include "Library/LibraryWalk.hpp"
#include "Library/SessionIndex.hpp"
#include "Support/JSONReader.hpp"
#include "Support/UUID.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

namespace {

// Pads the number to the twelve digits of a UUID's last group, so 7 ends in 000000000007. The text
// is 36 characters plus the terminator, which fits the buffer.
ID<Session> account(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return ID<Session>(*UUID::parse(text));
}

// Returns the account's number with its JSON quotes, ready to be pasted in as a value. Going
// through `toJSON` keeps the spelling the same as the one the ID type writes.
std::string id(int n) {
    return "\"" + account(n).toJSON().get<std::string>() + "\"";
}

// The name also becomes the last digit of the shortcut's UUID, so it must be a single hex digit
// wherever the text is decoded as a library. `sessionID` is pasted in unquoted and must already be
// valid JSON, as `id` returns it.
std::string web(const std::string& name, const std::string& sessionID) {
    return R"({"id":"00000000-0000-0000-0000-0000000000a)" + name + R"(","name":")" + name +
           R"(","isInMenuBar":true,"target":{"kind":"url","url":"https://example.com/","sessionID":)" + sessionID +
           "}}";
}

} // namespace

TEST(AccountMentions, NamesWebTargetsInPreOrderAndNothingElse) {
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<ID<Session>> named;
    };
    // Repeats are kept: the first row names account 1 twice. For repeated keys the later value
    // replaces everything the earlier one gave: 1 gives way to 2, the second target replaces that
    // with 3, and the second `shortcuts` leaves only 4.
    const Row rows[] = {
        {"pages and a group's members, in pre-order",
         R"({"version":1,"shortcuts":[)" + web("1", id(1)) +
             R"(,{"id":"x","name":"G","target":{"kind":"group","members":[)" + web("2", id(2)) + "," +
             web("3", id(1)) + "]}}," + web("4", id(3)) + "]}",
         {account(1), account(2), account(1), account(3)}},
        {"the kind after the account",
         R"({"shortcuts":[{"target":{"sessionID":)" + id(4) + R"(,"url":"https://a.example/","kind":"url"}}]})",
         {account(4)}},
        {"keys spelled with escapes",
         R"({"short\u0063uts":[{"target":{"kind":"\u0075rl","session\u0049D":)" + id(5) + "}}]}", {account(5)}},
        {"an app target's or a shortcut's own key is no account",
         R"({"sessionID":)" + id(1) + R"(,"shortcuts":[{"sessionID":)" + id(2) +
             R"(,"target":{"kind":"app","sessionID":)" + id(3) + "}}]}",
         {}},
        {"a value that is no UUID is passed over",
         R"({"shortcuts":[{"target":{"kind":"url","sessionID":"work"}},{"target":{"kind":"url","sessionID":7}}]})", {}},
        {"a repeated key keeps the last, as the tree does",
         R"({"shortcuts":[{"target":{"kind":"url","sessionID":)" + id(1) + R"(,"sessionID":)" + id(2) +
             R"(},"target":{"kind":"url","sessionID":)" + id(3) + R"(}}],"shortcuts":[{"target":{"kind":"url","sessionID":)" +
             id(4) + "}}]}",
         {account(4)}},
        {"a repeated target drops what the first named",
         R"({"shortcuts":[{"target":{"kind":"url","sessionID":)" + id(1) + R"(},"target":{"kind":"url","sessionID":)" +
             id(2) + "}}]}",
         {account(2)}},
        {"not a library's shape", R"([{"target":{"kind":"url","sessionID":)" + id(1) + "}}]", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<AccountMentions> found = AccountMentions::read(row.bytes);
        // Ends the test on an empty result, because the lines below dereference it. Even JSON of
        // the wrong shape must give a result here, only with no accounts in it.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->named, row.named);
        EXPECT_EQ(found->sessions, std::nullopt);
    }
}

// The pages' accounts come out as decoding the whole library finds them.
TEST(AccountMentions, AgreesWithTheDecodedLibrary) {
    // Account 7 sits on a top-level page and account 8 inside a group, so agreement also covers
    // the descent into members.
    const std::string bytes = R"({"version":1,"shortcuts":[)" + web("1", id(7)) +
                              R"(,{"id":"00000000-0000-0000-0000-0000000000b1","name":"G","isInMenuBar":false,)"
                              R"("target":{"kind":"group","members":[)" +
                              web("2", id(8)) + "]}}]}";
    const Library library = JSONReader(JSONReader::parse(bytes)).as<Library>();
    std::vector<ID<Session>> decoded;
    visitPreOrder(library.shortcuts, [&](const Shortcut& shortcut) {
        // The pointer is null for a shortcut that is not a page, such as the group, so it is
        // tested before the account is read.
        if (const URLTarget* page = shortcut.target.urlTarget(); page && page->sessionID) decoded.push_back(*page->sessionID);
        return true;
    });
    EXPECT_EQ(AccountMentions::read(bytes)->named, decoded);
}

TEST(AccountMentions, TheOlderAccountsListReadsAsTheOlderReaderReadsIt) {
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<std::vector<Session>> sessions;
    };
    // An empty list and no list are different results: in the row with two lists, the escaped key
    // also spells `sessions`, and its empty array wins over the entry for "A". Null, an object or
    // an unreadable entry gives no list at all.
    const Row rows[] = {
        {"a list", R"({"sessions":[{"id":)" + id(1) + R"(,"name":"Mail","colour":3},{"id":)" + id(2) + R"(,"name":"W"}],"shortcuts":[]})",
         std::vector<Session>{Session(account(1), "Mail", 3), Session(account(2), "W")}},
        {"null", R"({"sessions":null})", std::nullopt},
        {"not a list", R"({"sessions":{"id":)" + id(1) + "}}", std::nullopt},
        {"an entry that does not read", R"({"sessions":[{"id":"x","name":"M"}]})", std::nullopt},
        {"the last of two", R"({"sessions":[{"id":)" + id(1) + R"(,"name":"A"}],"se\u0073sions":[]})",
         std::vector<Session>{}},
        {"nested deeper is not the list", R"({"other":{"sessions":[{"id":)" + id(1) + R"(,"name":"A"}]}})", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<AccountMentions> found = AccountMentions::read(row.bytes);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->sessions, row.sessions);
    }
}

TEST(AccountMentions, BytesThatAreNotJSONOrNestTooDeepNameNothing) {
    // The 600 brackets are closed properly, so depth is the only reason to refuse that text. The
    // last one is a complete object followed by a stray word, which must spoil the whole.
    for (const std::string& bytes : {std::string("{ damaged"), std::string(""),
                                     R"({"sessions":)" + std::string(600, '[') + std::string(600, ']') + "}",
                                     std::string(R"({"shortcuts":[]} trailing)")}) {
        // Shortens the text in the failure message, as the nested one runs to more than 1200
        // characters.
        EXPECT_EQ(AccountMentions::read(bytes), std::nullopt) << bytes.substr(0, 40);
    }
}
