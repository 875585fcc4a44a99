// The Advanced and About pages' texts without a window: folder labels, the
// assistants footer, the server's path, the version line and its
// fallbacks, and the support rows' addresses.
#include "Features/Settings/AboutPane.hpp"
#include "Features/Settings/AdvancedPaneTexts.hpp"
#include "Features/Settings/BuildInfo.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

// The match must end at a folder boundary: "/home/personal" begins with the same characters as
// "/home/person" but is a different folder and stays whole. The home's parent stays whole too, and
// the home itself becomes a bare tilde.
TEST(AdvancedPaneTexts, FolderLabelsShortenOnlyHomeAndWhatIsInsideIt) {
    const std::string home = "/home/person";
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/person", "~"},
        {"/home/person/Documents/Work", "~/Documents/Work"},
        {"/home/personal/Notes", "/home/personal/Notes"},
        {"/srv/Data/Projects", "/srv/Data/Projects"},
        {"/home", "/home"},
    };
    for (const auto& each : cases) EXPECT_EQ(AdvancedPaneTexts::abbreviated(each.path, home), each.shown) << each.path;
}

// The text for "on" is checked by phrases, so its wording can change around them. The last two
// checks keep it from mentioning a sandbox or a container.
TEST(AdvancedPaneTexts, TheFooterSaysWhatIsTrueOnAndOff) {
    EXPECT_EQ(AdvancedPaneTexts::assistantsFooter(false),
              "Off, nothing listens. Turn it on to see the server\u2019s path and the configuration an assistant "
              "needs.");
    const std::string on(AdvancedPaneTexts::assistantsFooter(true));
    EXPECT_NE(on.find("private runtime folder"), std::string::npos);
    EXPECT_NE(on.find("only you can read"), std::string::npos);
    EXPECT_NE(on.find("runs as you"), std::string::npos);
    EXPECT_EQ(on.find("sandbox"), std::string::npos);
    EXPECT_EQ(on.find("container"), std::string::npos);
}

// The server is looked for beside the program first and then in a sibling "server" folder. With
// both present, /usr/bin/vellquin gets /usr/bin/vellquin-mcp; /src/build/app/vellquin, with none
// beside it, gets /src/build/server/vellquin-mcp. If neither exists there is no path at all.
TEST(AdvancedPaneTexts, TheServerIsTheOneThatExists) {
    struct Case {
        const char* program;
        std::vector<std::string> programs;
        std::optional<std::string> server;
    };
    const Case cases[] = {
        {"/opt/My \"Apps\"/bin/vellquin", {"/opt/My \"Apps\"/bin/vellquin-mcp"}, "/opt/My \"Apps\"/bin/vellquin-mcp"},
        {"/usr/bin/vellquin", {"/usr/bin/vellquin-mcp", "/usr/server/vellquin-mcp"}, "/usr/bin/vellquin-mcp"},
        {"/src/build/app/vellquin", {"/src/build/server/vellquin-mcp"}, "/src/build/server/vellquin-mcp"},
        {"/src/build/app/vellquin", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Takes the place of the disk: only the paths listed in the case exist.
        const auto exists = [&](const std::string& path) {
            return std::find(c.programs.begin(), c.programs.end(), path) != c.programs.end();
        };
        EXPECT_EQ(AdvancedPaneTexts::serverPath(c.program, exists), c.server) << c.program;
    }
    // The tests run from the build tree, where the server is server/vellquin-mcp.
    const std::optional<std::string> running = AdvancedPaneTexts::serverPath();
    // Without arguments the lookup uses the running program and the real disk, so the server must
    // be built before this test can pass.
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->ends_with("/server/vellquin-mcp")) << *running;
}

// Only a third part that is exactly zero goes. "1.2.10" ends in the character 0 but its patch is
// ten, and in "1.0" the zero is the minor number, so both stay as they are.
TEST(BuildInfo, VersionsDropOnlyAZeroPatch) {
    const struct {
        const char* version;
        const char* shown;
    } cases[] = {
        {"0.1.0", "0.1"}, {"1.2.3", "1.2.3"}, {"1.0", "1.0"}, {"2", "2"}, {"1.2.10", "1.2.10"}, {"3.0.0", "3.0"},
    };
    for (const auto& each : cases) EXPECT_EQ(BuildInfo::shortVersion(each.version), each.shown) << each.version;
}

TEST(BuildInfo, MissingOrEmptyValuesShowTheirFallbacks) {
    // An absent value and an empty one must behave alike. The page shows a dash for a missing
    // version, but the feedback form gets an empty string, so the dash is never sent as a version.
    for (const std::optional<std::string>& nothing : {std::optional<std::string>(), std::optional<std::string>("")}) {
        BuildInfo info{nothing, nothing, nothing, nothing};
        EXPECT_EQ(info.appName(), "App");
        EXPECT_EQ(info.appVersion(), "-");
        EXPECT_EQ(info.appBuild(), "1");
        EXPECT_EQ(info.copyrightText(), "");
        EXPECT_EQ(info.feedbackVersion(), "");
    }
    BuildInfo given{"Vellquin", "1.4.0", "812", "\u00a9 Tessaloven"};
    EXPECT_EQ(given.appName(), "Vellquin");
    EXPECT_EQ(given.appVersion(), "1.4");
    EXPECT_EQ(given.appBuild(), "812");
    EXPECT_EQ(given.feedbackVersion(), "1.4");
    EXPECT_EQ(BuildInfo::current().appName(), "Vellquin");
}

// The order of the rows is part of the contract, since the page's buttons follow it. "2.1.0" goes
// into the feedback address as "2.1", and the second argument goes in unchanged.
TEST(AboutInfoPane, SupportRowsAreFeedbackDocumentationAndMail) {
    auto rows = AboutInfoPane::supportRows(BuildInfo{{}, "2.1.0", {}, {}}, "12");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].action, "Send Feedback");
    EXPECT_NE(rows[0].url.find("entry.1770075866=2.1&"), std::string::npos) << rows[0].url;
    EXPECT_NE(rows[0].url.find("entry.1625293163=12"), std::string::npos) << rows[0].url;
    EXPECT_EQ(rows[1].url, AboutInfoPane::website() + "/docs/");
    EXPECT_TRUE(rows[2].url.starts_with("mailto:"));
    // A build without a version sends an empty one.
    auto bare = AboutInfoPane::supportRows(BuildInfo{}, "12");
    // The ampersand straight after the equals sign shows that the field is still sent, with
    // nothing in it.
    EXPECT_NE(bare[0].url.find("entry.1770075866=&"), std::string::npos) << bare[0].url;
    // The scheme and the path are dropped. Text that is not an address comes back whole, so a link
    // never ends up with an empty label.
    EXPECT_EQ(AboutPane::hostOf("https://vellquin.tessaloven.com/docs/"), "vellquin.tessaloven.com");
    EXPECT_EQ(AboutPane::hostOf("not an address"), "not an address");
}
