// The account write tools' builders.
#include "Tools/Write/WriteToolsBuilders.hpp"

#include "kit/Tools/Write/WriteToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

// Runs the builders that set, rename and remove accounts against the office fixture and checks
// what each proposes or refuses. Arguments are decoded from JSON first, so each case goes through
// the reader as well as the builder. Whole proposals are compared where the outcome is fixed. A
// new account is checked field by field instead, by linking the shortcut's session id to the id
// the same proposal made.
TEST(WriteToolsAccounts, ProposalsOfAccounts) {
    const ToolContext context = officeContext();
    // The builders run only inside expectProposals, so the context they capture by reference has
    // to outlive that call. The rows pin how the session text is read: blank text such as a space
    // and a tab means the default account and drops sessionID, while " spare" is trimmed and
    // matched without regard to case, giving @2. Titles still quote the text as sent, so the space
    // stays in the title, and an id is shown as an id.
    const ProposalRow rows[] = {
        {"the default account",
         [&] { return WriteTools::setAccount(read<WriteTools::AccountArguments>(R"({"id":"@10","session":" \t"})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@10","isInMenuBar":true,"name":"Mail","target":{"kind":"url","url":"https://mail.example.org/inbox"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Open \u201cMail\u201d with the default account"})"},
        {"an account by name in other case, trimmed",
         [&] { return WriteTools::setAccount(read<WriteTools::AccountArguments>(R"({"id":"@10","session":" spare"})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@10","isInMenuBar":true,"name":"Mail","target":{"kind":"url","sessionID":"@2","url":"https://mail.example.org/inbox"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Open \u201cMail\u201d with \u201c spare\u201d"})"},
        {"an account by id",
         [&] { return WriteTools::setAccount(read<WriteTools::AccountArguments>(R"({"id":"@20","bar":"Home","session":"@3"})"), context); },
         R"({"bars":[{"destination":{"id":"@2","kind":"existing"},"shortcuts":[{"id":"@20","isInMenuBar":true,"name":"News","target":{"kind":"url","lastVisitedURL":"https://news.example.org/story-xyz","popoverSize":{"height":700,"width":500},"sessionID":"@3","url":"https://news.example.org/"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Open \u201cNews\u201d with \u201c@3\u201d"})"},
        {"rename an account, name as sent",
         [&] { return WriteTools::renameSession(read<WriteTools::RenameSessionArguments>(R"({"session":"personal","name":" Me "})"), context); },
         R"({"bars":[],"formatVersion":1,"sessions":[{"colour":3,"id":"@1","name":" Me "}],"title":"Rename the account \u201CPersonal\u201D to \u201C Me \u201D"})"},
        {"remove an account by id",
         [&] { return WriteTools::removeSession(read<WriteTools::SessionArguments>(R"({"session":"@3"})"), context); },
         R"({"bars":[],"formatVersion":1,"removeSessions":["@3"],"sessions":[],"title":"Remove the account \u201CUnused\u201D"})"},
    };
    expectProposals(rows);
}

TEST(WriteToolsAccounts, ANewNameMakesAnAccountEvenForAPrivateLink) {
    const ToolContext context = officeContext();
    // No account is called Studio, so the trimmed text names a new one, while the title keeps the
    // trailing space.
    const Proposal named = WriteTools::setAccount(read<WriteTools::AccountArguments>(R"({"id":"@10","session":"Studio "})"), context);
    ASSERT_EQ(named.sessions.size(), 1u);
    EXPECT_EQ(named.sessions[0].name, "Studio");
    EXPECT_EQ(named.sessions[0].colour, std::nullopt);
    // The shortcut must point at the id made in this very proposal, or the link would name an
    // account that does not exist.
    EXPECT_EQ(named.bars.at(0).shortcuts.at(0).target.urlTarget()->sessionID, named.sessions[0].id);
    EXPECT_EQ(named.title, "Open \u201CMail\u201D with \u201CStudio \u201D");

    // News starts with an account and a last visited address. Going private drops both from the
    // link, yet the new account is still proposed.
    const Proposal secret = WriteTools::setAccount(
        read<WriteTools::AccountArguments>(R"({"id":"@20","session":"Studio","private":true})"), context);
    ASSERT_EQ(secret.sessions.size(), 1u);
    const URLTarget& link = *secret.bars.at(0).shortcuts.at(0).target.urlTarget();
    EXPECT_TRUE(link.isPrivate);
    EXPECT_EQ(link.sessionID, std::nullopt);
    EXPECT_EQ(link.lastVisitedURL, std::nullopt);
    EXPECT_EQ(secret.title, "Open \u201CNews\u201D privately");
}

TEST(WriteToolsAccounts, RefusalsOfAccounts) {
    const ToolContext context = officeContext();
    // The first row is wrong twice, a target that is not a link and an unknown account, which
    // proves that the link check comes first. The next two show that setAccount trims before it
    // looks up and quotes, while renameSession takes " Spare" literally and finds nothing.
    const RefusalRow rows[] = {
        {"a folder has no account",
         [&] { WriteTools::setAccount(read<WriteTools::AccountArguments>(R"({"id":"@21","session":"@99"})"), context); },
         "The arguments could not be read: \u201CMusic\u201D is not a link; only a link has an account."},
        {"an id no account has",
         [&] { WriteTools::setAccount(read<WriteTools::AccountArguments>(R"({"id":"@10","session":" @99 "})"), context); },
         withIDs("There is no account \u201C@99\u201D. list_sessions says which there are.")},
        {"renaming is not trimmed",
         [&] { WriteTools::renameSession(read<WriteTools::RenameSessionArguments>(R"({"session":" Spare","name":"S"})"), context); },
         "There is no account \u201C Spare\u201D. list_sessions says which there are."},
        {"removing an account not there",
         [&] { WriteTools::removeSession(read<WriteTools::SessionArguments>(R"({"session":"Studio"})"), context); },
         "There is no account \u201CStudio\u201D. list_sessions says which there are."},
    };
    expectRefusals(rows);
}
