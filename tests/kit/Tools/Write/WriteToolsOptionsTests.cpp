// The builders of link options, bars and new accounts.
#include "Tools/Write/WriteToolsBuilders.hpp"

#include "kit/Tools/Write/WriteToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
// The link set_link_options proposes for News (zoom 1.5, custom agent).
URLTarget optionsOfNews(const std::string& json) {
    URLTarget news = page("https://news.example.org/");
    news.pageZoom = 1.5;
    news.userAgent = BrowserAgent::custom;
    news.customUserAgent = "Agent/1";
    news.blocksAds = true;
    const ToolContext context = toolContext(LibrarySnapshot(Library(1, {Shortcut(id(20), "News", Target::url(news))}), {}));
    const Proposal proposal = WriteTools::setLinkOptions(read<WriteTools::LinkOptionsArguments>(json), context);
    EXPECT_EQ(proposal.title, "Change how \u201CNews\u201D opens");
    return *proposal.bars.at(0).shortcuts.at(0).target.urlTarget();
}
} // namespace

TEST(WriteToolsOptions, EachOptionIsSetClearedOrKept) {
    URLTarget zoomed = optionsOfNews(R"({"id":"@20","pageZoom":5,"staysOnTop":null,"blocksAds":null,"userAgent":"chrome"})");
    EXPECT_EQ(zoomed.pageZoom, 3.0);
    EXPECT_FALSE(zoomed.staysOnTop);
    EXPECT_EQ(zoomed.blocksAds, std::nullopt);
    EXPECT_EQ(zoomed.userAgent, BrowserAgent::chrome);
    EXPECT_EQ(zoomed.customUserAgent, "Agent/1");
    EXPECT_EQ(optionsOfNews(R"({"id":"@20","pageZoom":0.2})").pageZoom, 0.5);
    EXPECT_EQ(optionsOfNews(R"({"id":"@20","pageZoom":null})").pageZoom, std::nullopt);
    const URLTarget kept = optionsOfNews(R"({"id":"@20"})");
    EXPECT_EQ(kept.pageZoom, 1.5);
    EXPECT_EQ(kept.blocksAds, true);
    const URLTarget sized = optionsOfNews(
        R"({"id":"@20","windowSize":{"width":10,"height":10},"staysOnTop":true,"keepsPlaying":true,"reloadsOnOpen":true,"appearance":"forcedDark","newWindowLinks":"browser"})");
    EXPECT_EQ(sized.windowSize, ContentSize(10, 10));
    EXPECT_TRUE(sized.staysOnTop && sized.keepsPlaying && sized.reloadsOnOpen);
    EXPECT_EQ(sized.pageAppearance, PageAppearance::forcedDark);
    EXPECT_EQ(sized.newWindowLinks, NewWindowLinks::browser);
}

TEST(WriteToolsOptions, ProposalsOfBarsAndAccounts) {
    const ToolContext context = officeContext();
    const ProposalRow rows[] = {
        {"to a bar named in other case",
         [&] { return WriteTools::moveToBar(read<WriteTools::MoveToBarArguments>(R"({"id":"@10","to":"HOME"})"), context); },
         R"({"bars":[],"formatVersion":1,"moves":[{"from":"@1","id":"@10","name":"Mail","to":{"id":"@2","kind":"existing"}}],"sessions":[],"title":"Move \u201CMail\u201D to \u201CHOME\u201D"})"},
        {"to a new bar, trimmed",
         [&] { return WriteTools::moveToBar(read<WriteTools::MoveToBarArguments>(R"({"id":"@20","to":" Garden "})"), context); },
         R"({"bars":[],"formatVersion":1,"moves":[{"from":"@2","id":"@20","name":"News","to":{"kind":"new","name":"Garden"}}],"sessions":[],"title":"Move \u201CNews\u201D to \u201C Garden \u201D"})"},
        {"a blank to is the bar showing",
         [&] { return WriteTools::moveToBar(read<WriteTools::MoveToBarArguments>(R"({"id":"@20","to":" "})"), context); },
         R"({"bars":[],"formatVersion":1,"moves":[{"from":"@2","id":"@20","name":"News","to":{"id":"@1","kind":"existing"}}],"sessions":[],"title":"Move \u201CNews\u201D to \u201C \u201D"})"},
        {"a new bar",
         [&] { return WriteTools::addBar(read<WriteTools::NameArguments>(R"({"name":"  Travel\t"})")); },
         R"({"bars":[{"destination":{"kind":"new","name":"Travel"},"shortcuts":[]}],"formatVersion":1,"sessions":[],"title":"Add the bar \u201CTravel\u201D"})"},
        {"a bar renamed as written",
         [&] { return WriteTools::renameBar(read<WriteTools::RenameBarArguments>(R"({"bar":"home","name":" "})"), context); },
         R"({"bars":[],"formatVersion":1,"renameBars":[{"id":"@2","name":" "}],"sessions":[],"title":"Rename the bar \u201CHome\u201D to \u201C \u201D"})"},
    };
    expectProposals(rows);
    const Proposal account = WriteTools::addSession(read<WriteTools::NameArguments>(R"({"name":" Studio "})"));
    ASSERT_EQ(account.sessions.size(), 1u);
    EXPECT_EQ(account.sessions[0].name, "Studio");
    EXPECT_EQ(account.sessions[0].colour, std::nullopt);
    EXPECT_EQ(account.title, "Add the account \u201CStudio\u201D");
    EXPECT_NE(WriteTools::addSession(read<WriteTools::NameArguments>(R"({"name":"Studio"})")).sessions[0].id,
              account.sessions[0].id);
}

TEST(WriteToolsOptions, RefusalsOfOptionsBarsAndAccounts) {
    const ToolContext context = officeContext();
    const RefusalRow rows[] = {
        {"options of a folder",
         [&] { WriteTools::setLinkOptions(read<WriteTools::LinkOptionsArguments>(R"({"id":"@21"})"), context); },
         "The arguments could not be read: \u201CMusic\u201D is not a link; these options are a link's."},
        // Never a second bar of that name.
        {"to a bar that did not load",
         [&] { WriteTools::moveToBar(read<WriteTools::MoveToBarArguments>(R"({"id":"@20","to":"Archive"})"), context); },
         "The bar \u201CArchive\u201D could not be read: its file is damaged or could not be opened, so nothing on it can be listed or changed. Vellquin keeps the file as it is and its Manager shows the person what to do."},
        {"to an id no bar has",
         [&] { WriteTools::moveToBar(read<WriteTools::MoveToBarArguments>(R"({"id":"@10","to":"@77"})"), context); },
         withIDs("There is no bar \u201C@77\u201D. list_bars says which there are.")},
        {"a blank bar name", [&] { WriteTools::addBar(read<WriteTools::NameArguments>(R"({"name":" \t "})")); },
         "The arguments could not be read: A bar needs a name."},
        {"renaming a bar not there",
         [&] { WriteTools::renameBar(read<WriteTools::RenameBarArguments>(R"({"bar":"Garden","name":"G"})"), context); },
         "There is no bar \u201CGarden\u201D. list_bars says which there are."},
        {"a blank account name", [&] { WriteTools::addSession(read<WriteTools::NameArguments>(R"({"name":""})")); },
         "The arguments could not be read: An account needs a name."},
    };
    expectRefusals(rows);
}
