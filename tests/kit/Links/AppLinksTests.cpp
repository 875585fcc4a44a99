// The app-link table: host matching, the installed test, the nine
// conversions and the names of the shortcuts made from them.
#include "Links/AppLinks.hpp"

#include "kit/Support/ValueChecks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// "link:<app link>", "needs:<requirement>", or "none".
std::string describe(const std::optional<AppLinks::Matched>& matched) {
    if (!matched) return "none";
    if (const URL* link = matched->match.linkURL()) return "link:" + link->text();
    // A match holds either a link or a requirement, so once linkURL() is null the requirement is
    // there and can be dereferenced.
    return "needs:" + std::string(rawValue(*matched->match.requirement()));
}

// No workspaces known: a Slack link that names its workspace only by host cannot be turned into a
// team ID with these.
const AppLinks::Hints noHints{};
// One workspace with three texts that the conversions tell apart: T0ACME becomes the team in the
// link, Acme begins the suggested name, and acme is matched with the host acme.slack.com.
const AppLinks::Hints acme{{{"T0ACME", "Acme", "acme"}}};

} // namespace

TEST(AppLinks, TheRows) {
    struct Row {
        const char* appName;
        const char* bundleID;
        std::vector<std::string> otherBundleIDs;
        std::vector<std::string> hosts;
        std::vector<std::string> copySteps;
        // Whether the rule's name member is set. Where it is not, as for Figma, the suggested name
        // is the plain app name.
        bool names;
    };
    // Rows are compared with the rules by position, so the order of the table is pinned as well. A
    // new rule needs its row at the same place here.
    const Row rows[] = {
        {"Slack",
         "com.tinyspeck.slackmacgap",
         {},
         {"slack.com"},
         {"In Slack, right-click the channel, the person or the file you want.", "Choose Copy link.",
          "Paste it above. What it opens is read from the link."},
         true},
        {"WhatsApp",
         "net.whatsapp.WhatsApp",
         {},
         {"wa.me", "whatsapp.com"},
         {"Type wa.me/ and the number with its country code, no + and no spaces: wa.me/447700900123.",
          "Or paste a link WhatsApp shared, from a chat's info screen.",
          "A message to have waiting can come with it: the screen under Into an App \u203A WhatsApp asks for one."},
         true},
        {"Figma",
         "com.figma.Desktop",
         {},
         {"figma.com"},
         {"Open the file in Figma and click Share, at the top right.", "Choose Copy link.",
          "Paste it above. The file's key is read from it."},
         false},
        {"Zoom",
         "us.zoom.xos",
         {},
         {"zoom.us"},
         {"Open the meeting's invitation, in Mail or Calendar.",
          "Copy the Join link; it carries the passcode when there is one.", "Paste it above."},
         true},
        {"Spotify",
         "com.spotify.client",
         {},
         {"open.spotify.com"},
         {"In Spotify, right-click a playlist, an album or a song.", "Choose Share \u203A Copy link.",
          "Paste it above."},
         false},
        {"Telegram",
         "com.tdesktop.Telegram",
         {"ru.keepcoder.Telegram"},
         {"t.me", "telegram.me"},
         {"In Telegram, open the person's or the channel's info.", "Copy the t.me link there, or note the @name.",
          "Paste the link above, or the @name without its @."},
         true},
        {"Notion",
         "notion.id",
         {},
         {"notion.so", "notion.site"},
         {"Open the page in Notion and click Share, at the top right.", "Choose Copy link.", "Paste it above."},
         false},
        {"Microsoft Teams",
         "com.microsoft.teams2",
         {},
         {"teams.microsoft.com"},
         {"In Teams, open the chat's or the channel's own menu, the three dots.", "Choose Copy link.",
          "Paste it above."},
         false},
        {"Discord",
         "com.hnc.Discord",
         {},
         {"discord.com"},
         {"In Discord, right-click the channel.", "Choose Copy Link.",
          "Paste it above. The server and the channel are read from it."},
         false},
    };
    const auto& rules = AppLinks::rules();
    // Has to stop the test when it fails: the loop indexes rules by row number and would run past
    // the end of a shorter table.
    ASSERT_EQ(rules.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const AppLinks::Rule& rule = rules[i];
        SCOPED_TRACE(row.appName);
        EXPECT_EQ(rule.appName, row.appName);
        EXPECT_EQ(rule.bundleID, row.bundleID);
        // The main bundle ID doubles as the rule's identity; the other bundle IDs play no part in
        // it.
        EXPECT_EQ(rule.id(), row.bundleID);
        EXPECT_EQ(rule.otherBundleIDs, row.otherBundleIDs);
        EXPECT_EQ(rule.hosts, row.hosts);
        EXPECT_EQ(rule.copySteps, row.copySteps);
        EXPECT_EQ(static_cast<bool>(rule.name), row.names);
        // Compares addresses: the lookup must hand out the entry of the table itself, not a copy.
        // It also means that no two rules can share an app name, since the lookup would reach only
        // one of them.
        EXPECT_EQ(AppLinks::rule(row.appName), &rule);
    }
    // Index 5 is Telegram, the row with a second bundle ID. The main ID comes first, and the
    // installed test below asks in this same order.
    EXPECT_EQ(rules[5].allBundleIDs(), (std::vector<std::string>{"com.tdesktop.Telegram", "ru.keepcoder.Telegram"}));
    // App names are looked up exactly: another case or a leading blank finds nothing, and nothing
    // is a null pointer.
    EXPECT_EQ(AppLinks::rule("slack"), nullptr);
    EXPECT_EQ(AppLinks::rule(" Slack"), nullptr);
}

TEST(AppLinks, HostMatching) {
    struct Row {
        const char* link;
        const char* appName; // "" for no rule
    };
    // A host matches when it equals the rule's host or ends with it after a dot: a.b.figma.com
    // does, notfigma.com does not. Case, port, path and query make no difference. The file address
    // has figma.com only in its path, and figma.com/file/K without a scheme is a relative URL with
    // no host at all.
    const Row rows[] = {
        {"https://figma.com/file/K", "Figma"},
        {"https://www.figma.com/file/K", "Figma"},
        {"https://a.b.figma.com/file/K", "Figma"},
        {"https://notfigma.com/file/K", ""},
        {"https://WWW.FIGMA.COM/file/K", "Figma"},
        {"http://figma.com:8080/x?y", "Figma"},
        {"https://wa.me/1", "WhatsApp"},
        {"https://api.whatsapp.com/send", "WhatsApp"},
        {"https://app.slack.com/client/T1", "Slack"},
        {"https://telegram.me/name", "Telegram"},
        {"https://team.notion.site/Page", "Notion"},
        {"file:///home/a/figma.com", ""},
        {"figma.com/file/K", ""},
        {"https://example.com", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        const AppLinks::Rule* rule = AppLinks::rule(address(row.link));
        EXPECT_EQ(rule ? rule->appName : std::string(), row.appName);
    }
}

TEST(AppLinks, OnlyInstalledAppsConvert) {
    // Logs each bundle ID in the order it is asked about, so the test can check the questions as
    // well as the answers. The steps share it, and each must clear it first.
    std::vector<std::string> asked;
    // Builds an installed test that says yes to the listed IDs alone. The list is captured by
    // copy, because the parameter is gone once only() returns; asked is captured by reference,
    // because the test reads it afterwards.
    auto only = [&](std::vector<std::string> installed) {
        return [&asked, installed](const std::string& id) {
            asked.push_back(id);
            return std::find(installed.begin(), installed.end(), id) != installed.end();
        };
    };
    const URL telegram = address("https://t.me/durov");

    asked.clear();
    EXPECT_EQ(describe(AppLinks::match(telegram, noHints, only({}))), "none");
    // With nothing installed, both IDs are asked about before the match is given up.
    EXPECT_EQ(asked, (std::vector<std::string>{"com.tdesktop.Telegram", "ru.keepcoder.Telegram"}));

    asked.clear();
    // The second ID is enough, and the link is the same whichever of the two apps is there.
    EXPECT_EQ(describe(AppLinks::match(telegram, noHints, only({"ru.keepcoder.Telegram"}))),
              "link:tg://resolve?domain=durov");
    // One no for the main ID, then one yes for the other.
    EXPECT_EQ(asked.size(), 2u);

    asked.clear();
    EXPECT_EQ(describe(AppLinks::match(telegram, noHints, only({"com.tdesktop.Telegram", "ru.keepcoder.Telegram"}))),
              "link:tg://resolve?domain=durov");
    EXPECT_EQ(asked, (std::vector<std::string>{"com.tdesktop.Telegram"})); // none after the first yes

    asked.clear();
    // rewrite is held to the installed test just as match is.
    EXPECT_FALSE(AppLinks::rewrite(telegram, noHints, only({})));
    EXPECT_EQ(AppLinks::rewrite(telegram, noHints)->text(), "tg://resolve?domain=durov"); // all installed by default

    asked.clear();
    EXPECT_EQ(describe(AppLinks::match(address("https://example.com/x"), noHints, only({}))), "none");
    EXPECT_TRUE(asked.empty()); // no rule, no question
}

// Every row goes through match with the default installed test, which says yes to all. For a link
// match, the suggested name and the result of rewrite are then checked against the same link, so
// the entry points cannot drift apart.
TEST(AppLinks, Conversions) {
    struct Row {
        const char* name;
        std::string link;
        // These change the outcome for Slack. acme.slack.com/archives/C0123456 becomes a channel
        // link when the workspace is known and a requirement when it is not. The web client's
        // address already carries T0ACME, so it converts without them, under the name Slack
        // Channel. A channel given as "general" is no ID and stays a requirement even with acme,
        // while /signin is no match.
        AppLinks::Hints hints;
        std::string match;                // as describe() writes it
        // Left empty in the rows that give no link, where it is not looked at.
        std::optional<std::string> title; // suggested name of a link match
    };
    // Parts are decoded from the web link and encoded again for the app link. The phone
    // %2B44%207700-900123 decodes to +44 7700-900123 and keeps its digits, 447700900123; at least
    // seven are needed. In a message a-b%26c the hyphen becomes %2D and the ampersand stays %26,
    // or it would begin a new query item. A Figma node is less strict: 12%3A34 comes out as 12:34,
    // but & and # are still encoded. Spotify's intl-de segment is dropped before the kind and the
    // ID are taken.
    const Row rows[] = {
        // The chat app.
        {"chat: web client converts without workspaces", "https://app.slack.com/client/T0ACME/C0123456", noHints,
         "link:slack://channel?team=T0ACME&id=C0123456", "Slack Channel"},
        {"chat: workspace link with its workspace", "https://acme.slack.com/archives/C0123456", acme,
         "link:slack://channel?team=T0ACME&id=C0123456", "Acme Channel"},
        {"chat: workspace link without it needs workspaces", "https://acme.slack.com/archives/C0123456", noHints,
         "needs:slackWorkspaces", std::nullopt},
        {"chat: channel named, not an ID, still needs", "https://acme.slack.com/archives/general", acme,
         "needs:slackWorkspaces", std::nullopt},
        {"chat: other path of a workspace", "https://acme.slack.com/signin", acme, "none", std::nullopt},
        {"chat: bare web domain", "https://slack.com/archives/C0123456", acme, "none", std::nullopt},
        // The messenger with short links.
        {"messenger: number from the segment", "https://wa.me/447700900123", noHints,
         "link:whatsapp://send?phone=447700900123", "WhatsApp +447700900123"},
        {"messenger: the phone item wins", "https://api.whatsapp.com/send?phone=%2B44%207700-900123&x=1", noHints,
         "link:whatsapp://send?phone=447700900123", "WhatsApp +447700900123"},
        {"messenger: phone item wins over the segment", "https://wa.me/111111111?phone=447700900123", noHints,
         "link:whatsapp://send?phone=447700900123", "WhatsApp +447700900123"},
        {"messenger: six digits are too few", "https://wa.me/123456", noHints, "none", std::nullopt},
        {"messenger: seven are enough", "https://wa.me/1234567", noHints, "link:whatsapp://send?phone=1234567",
         "WhatsApp +1234567"},
        {"messenger: message with spaces", "https://wa.me/447700900123?text=See%20you%20at%208", noHints,
         "link:whatsapp://send?phone=447700900123&text=See%20you%20at%208", "WhatsApp +447700900123"},
        {"messenger: message keeps only letters and digits bare", "https://wa.me/447700900123?text=a-b%26c", noHints,
         "link:whatsapp://send?phone=447700900123&text=a%2Db%26c", "WhatsApp +447700900123"},
        {"messenger: empty message adds nothing", "https://wa.me/447700900123?text=", noHints,
         "link:whatsapp://send?phone=447700900123", "WhatsApp +447700900123"},
        {"messenger: no number", "https://wa.me/", noHints, "none", std::nullopt},
        // The design tool.
        {"design: file with title and node", "https://www.figma.com/design/AbC123/My-File?node-id=12-34&t=x", noHints,
         "link:figma://file/AbC123?node-id=12-34", "Figma"},
        {"design: node as decoded", "https://figma.com/file/AbC123?node-id=12%3A34", noHints,
         "link:figma://file/AbC123?node-id=12:34", "Figma"},
        {"design: decoded key and node are encoded again", "https://figma.com/board/a%26b%3Fc?node-id=1%262%23x",
         noHints, "link:figma://file/a%26b%3Fc?node-id=1%262%23x", "Figma"},
        {"design: team page", "https://www.figma.com/files/team/123", noHints, "none", std::nullopt},
        {"design: kind without a key", "https://www.figma.com/proto", noHints, "none", std::nullopt},
        // The meeting service.
        {"meeting: with passcode", "https://us02web.zoom.us/j/85012345678?pwd=AbCd.1", noHints,
         "link:zoommtg://zoom.us/join?confno=85012345678&pwd=AbCd.1", "Zoom 85012345678"},
        {"meeting: decoded passcode is encoded again", "https://zoom.us/j/123456789?pwd=a%26b%3Dc%23d", noHints,
         "link:zoommtg://zoom.us/join?confno=123456789&pwd=a%26b%3Dc%23d", "Zoom 123456789"},
        {"meeting: personal room with letters", "https://zoom.us/j/myroom", noHints, "none", std::nullopt},
        {"meeting: other path", "https://zoom.us/meeting/schedule", noHints, "none", std::nullopt},
        // The music service.
        {"music: playlist", "https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=abc", noHints,
         "link:spotify:playlist:37i9dQZF1DXcBWIGoYBM5M", "Spotify"},
        {"music: locale segment dropped", "https://open.spotify.com/intl-de/album/4aawyAB9vmqN3uQ7FjRGTy", noHints,
         "link:spotify:album:4aawyAB9vmqN3uQ7FjRGTy", "Spotify"},
        {"music: decoded segment encoded again", "https://open.spotify.com/track/a%3Fb%26c", noHints,
         "link:spotify:track:a%3Fb%26c", "Spotify"},
        {"music: user profile", "https://open.spotify.com/user/someone", noHints, "none", std::nullopt},
        // The messenger with names.
        {"names: user", "https://t.me/durov", noHints, "link:tg://resolve?domain=durov", "durov"},
        {"names: later segments ignored", "https://telegram.me/some_channel/123", noHints,
         "link:tg://resolve?domain=some_channel", "some_channel"},
        {"names: invitation", "https://t.me/+AbCdEf", noHints, "none", std::nullopt},
        {"names: dot", "https://t.me/a.b", noHints, "none", std::nullopt},
        {"names: hyphen", "https://t.me/a-b", noHints, "none", std::nullopt},
        // The note service.
        {"notes: page with query", "https://www.notion.so/Plans-0123abcd?pvs=4", noHints,
         "link:notion://www.notion.so/Plans-0123abcd?pvs=4", "Notion"},
        {"notes: root page", "https://www.notion.so", noHints, "link:notion://www.notion.so", "Notion"},
        {"notes: published page keeps its host", "https://team.notion.site/Page-1", noHints,
         "link:notion://team.notion.site/Page-1", "Notion"},
        // Teams.
        {"teams: chat link", "https://teams.microsoft.com/l/chat/0/0?users=a@example.com", noHints,
         "link:msteams:/l/chat/0/0?users=a@example.com", "Microsoft Teams"},
        {"teams: other path", "https://teams.microsoft.com/v2/", noHints, "none", std::nullopt},
        // The community chat.
        {"community: channel, query dropped", "https://discord.com/channels/123/456?x=1", noHints,
         "link:discord://discord.com/channels/123/456", "Discord"},
        {"community: invite", "https://discord.com/invite/abc", noHints, "none", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // No installed test is passed, so the result depends on the link and the hints alone and
        // not on the machine running the tests.
        auto matched = AppLinks::match(address(row.link), row.hints);
        EXPECT_EQ(describe(matched), row.match);
        // A requirement is a match without a link, so having a match is not enough to go on to the
        // name.
        if (matched && matched->match.linkURL()) {
            // The name is taken from the app link, not from the web address: phone=447700900123
            // gives "WhatsApp +447700900123", and confno=85012345678 gives "Zoom 85012345678". The
            // hints are needed again, to turn team=T0ACME into "Acme Channel".
            EXPECT_EQ(AppLinks::suggestedName(*matched->match.linkURL(), *matched->rule, row.hints), row.title);
            EXPECT_EQ(AppLinks::rewrite(address(row.link), row.hints), *matched->match.linkURL());
        } else {
            // Reached for a requirement as well as for no match. rewrite gives nothing in both
            // cases, so a caller that must tell them apart has to use match.
            EXPECT_FALSE(AppLinks::rewrite(address(row.link), row.hints));
        }
    }
}

TEST(AppLinks, NamesFallBackToTheAppName) {
    // Dereferenced without a check, since TheRows pins both names used in this test.
    const AppLinks::Rule& zoom = *AppLinks::rule("Zoom");
    EXPECT_EQ(AppLinks::suggestedName(address("zoommtg://zoom.us/join"), zoom, noHints), "Zoom");
    // An item that is present but has no value counts like a missing one. Without this, the name
    // could end in a blank with no meeting number after it.
    EXPECT_EQ(AppLinks::suggestedName(address("zoommtg://zoom.us/join?confno"), zoom, noHints), "Zoom");
    const AppLinks::Rule& figma = *AppLinks::rule("Figma");
    // Figma's rule has no name of its own, so the key K in the link is not used.
    EXPECT_EQ(AppLinks::suggestedName(address("figma://file/K"), figma, noHints), "Figma");
}

TEST(AppLinks, MatchesAndRequirements) {
    using Match = AppLinks::Match;
    using Requirement = AppLinks::Requirement;
    // Matches compare by what they hold: two links built apart are equal when their addresses are,
    // and a link never equals a requirement.
    const Match link = Match::link(address("tg://resolve?domain=a"));
    const Match needs = Match::needs(Requirement::slackWorkspaces);
    EXPECT_EQ(link, Match::link(address("tg://resolve?domain=a")));
    EXPECT_NE(link, Match::link(address("tg://resolve?domain=b")));
    EXPECT_NE(link, needs);
    EXPECT_EQ(needs, Match::needs(Requirement::slackWorkspaces));
    // Equal matches must hash alike even when they were built separately, or hashed containers
    // would not find them.
    EXPECT_EQ(std::hash<Match>{}(link), std::hash<Match>{}(Match::link(address("tg://resolve?domain=a"))));
    // Each accessor answers for its own kind only: a null pointer when there is no link, an empty
    // optional when there is no requirement. describe() relies on this.
    EXPECT_EQ(needs.linkURL(), nullptr);
    EXPECT_EQ(link.requirement(), std::nullopt);

    expectRawCases<Requirement>({{Requirement::slackWorkspaces, "slackWorkspaces"}});
    // The raw text is matched with its case, so a capital S is already unknown and gives nothing.
    EXPECT_EQ(fromRawValue<Requirement>("SlackWorkspaces"), std::nullopt);
    EXPECT_EQ(AppLinks::title(Requirement::slackWorkspaces), "Find My Workspaces\u2026");
    // The same bundle ID as in the Slack row of the table; the two have to change together for the
    // requirement to stay with its app.
    EXPECT_EQ(AppLinks::bundleID(Requirement::slackWorkspaces), "com.tinyspeck.slackmacgap");
    EXPECT_TRUE(AppLinks::appliesTo(Requirement::slackWorkspaces, "com.tinyspeck.slackmacgap"));
    EXPECT_FALSE(AppLinks::appliesTo(Requirement::slackWorkspaces, "com.tinyspeck.SlackMacGap"));
    EXPECT_FALSE(AppLinks::appliesTo(Requirement::slackWorkspaces, "com.hnc.Discord"));
}
