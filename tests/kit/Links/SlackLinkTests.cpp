// The chat service's web links turned into the chat app's links, and the
// workspace value the conversion needs.
#include "Links/SlackLink.hpp"

#include "kit/Library/CodingHelpers.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Converts the chat service's web links into links that its app opens, and checks the naming and
// the JSON form of the workspaces involved. Links on the web client host carry the team identifier
// in their path, while links on a workspace's subdomain need a list of known workspaces to find
// it. This helper writes an absent result as "none", so the tables can hold plain strings for both
// outcomes.
std::string text(const std::optional<URL>& url) {
    return url ? url->text() : "none";
}

const std::vector<SlackWorkspace> known{{"T0ACME", "Acme", "Acme"}, {"T0BETA", "Beta", "beta"}};

} // namespace

// The third path segment picks the verb: C gives a channel, U or W a user. A segment that is no
// ID, such as c0123456 or C1234, is dropped and the link still opens the workspace, but a bad team
// or first segment gives no link at all.
TEST(SlackLink, WebClientLinks) {
    struct Row {
        const char* name;
        const char* link;
        const char* app;
    };
    const Row rows[] = {
        {"team only opens the workspace", "https://app.slack.com/client/T0ACME", "slack://open?team=T0ACME"},
        {"conversation", "https://app.slack.com/client/T0ACME/C0123456", "slack://channel?team=T0ACME&id=C0123456"},
        {"person with U", "https://app.slack.com/client/T0ACME/U0123456", "slack://user?team=T0ACME&id=U0123456"},
        {"person with W", "https://APP.slack.com/client/T0ACME/W0123456/x", "slack://user?team=T0ACME&id=W0123456"},
        {"third segment in lower case", "https://app.slack.com/client/T0ACME/c0123456", "slack://open?team=T0ACME"},
        {"third segment too short", "https://app.slack.com/client/T0ACME/C1234", "slack://open?team=T0ACME"},
        {"team must begin with T", "https://app.slack.com/client/X0ACME/C0123456", "none"},
        {"first segment must be client", "https://app.slack.com/docs/T0ACME", "none"},
        {"workspace host is no web client", "https://acme.slack.com/client/T0ACME", "none"},
        {"decoded team is encoded again", "https://app.slack.com/client/T1%26id%3DX", "slack://open?team=T1%26id%3DX"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(SlackLink::deepLink(address(row.link))), row.app);
        // The workspaces are not consulted for these.
        EXPECT_EQ(text(SlackLink::deepLink(address(row.link), {})), row.app);
    }
}

// Here the subdomain has to be looked up to get a team identifier. Unlike on the web client host,
// a bad ID gives no link instead of falling back to opening the workspace: /archives/C1234 yields
// "none".
TEST(SlackLink, WorkspaceLinks) {
    struct Row {
        const char* name;
        const char* link;
        const char* withKnown;
        const char* withNone;
        bool needs;
    };
    const Row rows[] = {
        {"no path opens the workspace", "https://acme.slack.com", "slack://open?team=T0ACME", "none", true},
        {"subdomain in other case", "https://ACME.slack.com/", "slack://open?team=T0ACME", "none", true},
        {"archives", "https://beta.slack.com/archives/C0123456/p123", "slack://channel?team=T0BETA&id=C0123456", "none",
         true},
        {"messages", "https://beta.slack.com/messages/C0123456", "slack://channel?team=T0BETA&id=C0123456", "none",
         true},
        {"team with a person", "https://beta.slack.com/team/U0123456", "slack://user?team=T0BETA&id=U0123456", "none",
         true},
        {"five characters are no ID", "https://acme.slack.com/archives/C1234", "none", "none", true},
        {"six are", "https://acme.slack.com/archives/C12345", "slack://channel?team=T0ACME&id=C12345", "none", true},
        {"channel name", "https://acme.slack.com/archives/general", "none", "none", true},
        {"files: first file ID wherever it stands", "https://acme.slack.com/files/U0123456/F0123456/report.pdf",
         "slack://file?team=T0ACME&id=F0123456", "none", true},
        {"files without a file ID", "https://acme.slack.com/files/U0123456", "none", "none", true},
        {"other first segment", "https://acme.slack.com/signin", "none", "none", false},
        {"unknown workspace", "https://gamma.slack.com/archives/C0123456", "none", "none", true},
        {"bare web domain", "https://slack.com/archives/C0123456", "none", "none", false},
        {"web client host is no workspace", "https://app.slack.com/archives/C0123456", "none", "none", false},
        {"other service", "https://acme.example.com/archives/C0123456", "none", "none", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(SlackLink::deepLink(address(row.link), known)), row.withKnown);
        // With no workspaces to search, the subdomain cannot be turned into a team, so even
        // well-formed links give nothing.
        EXPECT_EQ(text(SlackLink::deepLink(address(row.link), {})), row.withNone);
        // The answer depends on the form of the link and not on whether it converts.
        // /archives/general needs workspaces although it gives no link, while /signin does not
        // need them.
        EXPECT_EQ(SlackLink::needsWorkspaces(address(row.link)), row.needs);
    }
    // The whole subdomain must equal the stored domain, so x.beta does not match beta.
    EXPECT_EQ(SlackLink::workspace(address("https://x.beta.slack.com"), known), std::nullopt);
    EXPECT_EQ(SlackLink::workspace(address("https://beta.slack.com"), known), known[1]);
    // An address without a host must be answered too, with false.
    EXPECT_FALSE(SlackLink::needsWorkspaces(address("slack:open")));
}

TEST(SlackLink, IDsAndVerbs) {
    struct Row {
        const char* text;
        bool isID;
    };
    // An ID has at least six characters, each a capital letter or a digit. The last row counts
    // characters and not bytes: É takes two bytes and makes six characters with ABCDE. Its literal
    // is split because A to E are hex digits and would otherwise be read as part of the \x89
    // escape.
    const Row rows[] = {
        {"C0123456", true},
        {"ABCDEF", true},
        {"123456", true},
        {"C1234", false},
        {"c01234", false},
        {"C0123-45", false},
        {"", false},
        {"\xC3\x89"
         "ABCDE",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SlackLink::isID(row.text), row.isID);
    }
    EXPECT_EQ(SlackLink::verb("U0123456"), "user");
    EXPECT_EQ(SlackLink::verb("W0123456"), "user");
    EXPECT_EQ(SlackLink::verb("C0123456"), "channel");
}

TEST(SlackLink, SuggestedNames) {
    struct Row {
        const char* link;
        std::vector<SlackWorkspace> workspaces;
        std::optional<std::string> name;
    };
    const Row rows[] = {
        {"slack://channel?team=T0ACME&id=C0123456", known, "Acme Channel"},
        {"slack://channel?team=T0ACME&id=C0123456", {}, "Slack Channel"},
        {"slack://user?team=T0BETA&id=U0123456", known, "Beta Message"},
        {"slack://file?team=T0BETA&id=F0123456", known, "Beta File"},
        {"slack://open?team=T0ACME", known, "Acme"},
        {"slack://open?team=T0OTHER", known, "Slack"},
        {"slack://channel?team", known, "Slack Channel"},
        {"slack:channel", known, "Slack"},
        {"SLACK://channel?team=T0ACME", known, std::nullopt},
        {"https://acme.slack.com/archives/C0123456", known, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(SlackLink::suggestedName(address(row.link), row.workspaces), row.name);
    }
}

TEST(SlackWorkspace, JSONForm) {
    const SlackWorkspace acme{"T0ACME", "Acme", ""};
    EXPECT_EQ(roundTrip(acme), acme);
    // Keys are written in alphabetical order, and an empty domain is still written out.
    EXPECT_EQ(line(acme), R"({"domain":"","id":"T0ACME","name":"Acme"})");
    EXPECT_EQ(std::hash<SlackWorkspace>{}(acme), std::hash<SlackWorkspace>{}(SlackWorkspace(acme)));
    // Every member is required when reading. A missing key is reported with an empty path, whereas
    // a wrong type or a null is reported under the member's own name.
    expectReadFailure<SlackWorkspace>(R"({"id": "T1", "name": "A"})", DecodingError::Kind::keyNotFound, "");
    expectReadFailure<SlackWorkspace>(R"({"id": "T1", "name": 3, "domain": "a"})", DecodingError::Kind::typeMismatch,
                                      "name");
    expectReadFailure<SlackWorkspace>(R"({"id": null, "name": "A", "domain": "a"})", DecodingError::Kind::valueNotFound,
                                      "id");
}
