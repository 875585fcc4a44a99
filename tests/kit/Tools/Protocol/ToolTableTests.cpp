// The order in which both programs list the tools.
#include "Tools/Protocol/ToolTable.hpp"

#include "Tools/Action/ActionTools.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Write/WriteTools.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(ToolTable, ReadToolsFirstThenWriteThenActionToolsThenTheServersOwn) {
    // The expected order is built from each group's own names, so a tool added to a group must
    // turn up in the table at the matching place.
    std::vector<std::string> expected = ReadTools::names();
    for (const std::string& name : WriteTools::names()) expected.push_back(name);
    for (const std::string& name : ActionTools::names()) expected.push_back(name);
    std::vector<std::string> app;
    for (const ToolDescription& row : ToolTable::appTools()) app.push_back(row.name);
    EXPECT_EQ(app, expected);
    // Comparing the lists can't notice a tool missing from both, so the total is pinned too and
    // has to change whenever an app tool is added or removed.
    EXPECT_EQ(app.size(), 30u);
    // Expected still holds the app tools here, so the full table must be that same list followed
    // by the server's names.
    for (const std::string& name : ServerTools::names()) expected.push_back(name);
    std::vector<std::string> all;
    for (const ToolDescription& row : ToolTable::allTools()) all.push_back(row.name);
    EXPECT_EQ(all, expected);
}

TEST(ToolTable, EveryToolAndTheInstructionsSpeakOfThePanelNotAMenuBar) {
    // Pairs a label for the failure trace with the text to search. The dumped input schema is
    // joined to the description, so wording inside the schema is searched as well.
    std::vector<std::pair<std::string, std::string>> texts;
    for (const ToolDescription& row : ToolTable::allTools())
        texts.emplace_back(row.name, row.description + row.inputSchema.dump());
    texts.emplace_back("instructions", ToolProtocol::instructions());
    texts.emplace_back("listed note", ServerTools::appleShortcuts("Deploy\n", std::nullopt));
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        for (const char* word : {"menu bar", "Menu Bar", "menu-bar", "macOS"})
            EXPECT_EQ(text.find(word), std::string::npos) << word;
    }
}

TEST(ToolTable, ARequestMayBeAsLargeAsItsToolCouldTake) {
    // Names, ids, a query or an icon: refused long before a megabyte.
    for (const char* tool : {"list_bars", "search_shortcuts", "search_icons", "find_apps", "rename_shortcut",
                             "set_icon", "add_bar", "open_shortcut", "no_such_tool"}) {
        SCOPED_TRACE(tool);
        // The shift gives 65536 bytes as the upper limit and, on the next line, 16384 as the
        // lower. An unknown tool name has to land in the same range.
        EXPECT_LE(ToolTable::requestCap(tool), std::size_t{64} << 10);
        EXPECT_GE(ToolTable::requestCap(tool), std::size_t{16} << 10);
    }
    // Sixty thousand shortcuts at a hundred bytes each, or a whole
    // shortcut file for the server's own tools.
    std::vector<std::string> large = {"add_shortcuts", "add_group", "propose"};
    // Taken from the server's list instead of written out, so a new server tool is held to the
    // full size at once.
    for (const std::string& own : ServerTools::names()) large.push_back(own);
    for (const std::string& tool : large) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(ToolTable::requestCap(tool), ToolProtocol::maxRequestBytes);
    }
    // Tens of thousands of ids.
    EXPECT_GE(ToolTable::requestCap("remove_shortcuts"), std::size_t{40} * 60000);
}
