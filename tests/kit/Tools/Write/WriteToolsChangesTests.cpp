// The builders of icons, moves, removals and the menu bar.
#include "Tools/Write/WriteToolsBuilders.hpp"

#include "kit/Tools/Write/WriteToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

TEST(WriteToolsChanges, ColoursAreReadAsThePartsSay) {
    using Tint = std::optional<std::optional<IconTint>>;
    struct Row {
        const char* name;
        const char* colour;
        Tint expected;
    };
    const Row rows[] = {
        {"between spaces, lower case", " \t#a1b2c3 ", std::optional<IconTint>(IconTint::colour("#A1B2C3"))},
        {"full-width digits", "#\uFF41\uFF11\uFF22\uFF12c\uFF13", std::optional<IconTint>(IconTint::colour("#A1B2C3"))},
        {"monochrome in any case", "Monochrome", std::optional<IconTint>(IconTint::monochrome())},
        {"none in any case", "NONE", std::optional<IconTint>()},
        {"only spaces keep the tint", "   ", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WriteTools::iconTint(row.colour), row.expected);
    }
    for (const char* bad : {"#A1B2C", "#GGGGGG", "A1B2C3D", "#A1B2C3\n", "red"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(refusal([&] { WriteTools::iconTint(bad); }),
                  std::string("The arguments could not be read: ") + bad + " is not a colour; use #RRGGBB.");
    }
}

TEST(WriteToolsChanges, ProposalsOfIconsMovesRemovalsAndTheMenuBar) {
    const ToolContext context = officeContext();
    const ProposalRow rows[] = {
        {"a colour without an icon",
         [&] { return WriteTools::setIcon(read<WriteTools::IconArguments>(R"({"id":"@16","colour":"#00ff00"})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"iconTint":{"kind":"colour","value":"#00FF00"},"id":"@16","isInMenuBar":true,"name":"Calculator","target":{"bundleID":"org.gnome.Calculator","kind":"app"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Change the icon of \u201cCalculator\u201d"})"},
        {"move into a group at 0",
         [&] { return WriteTools::move(read<WriteTools::MoveArguments>(R"({"id":"@16","group":" @11 ","position":0})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@16","isInMenuBar":true,"name":"Calculator","placement":{"group":"@11","kind":"group","position":0},"target":{"bundleID":"org.gnome.Calculator","kind":"app"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Move \u201cCalculator\u201d"})"},
        {"a blank group is the top level",
         [&] { return WriteTools::move(read<WriteTools::MoveArguments>(R"({"id":"@16","group":"  "})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@16","isInMenuBar":true,"name":"Calculator","placement":{"kind":"top"},"target":{"bundleID":"org.gnome.Calculator","kind":"app"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Move \u201cCalculator\u201d"})"},
        {"removals over two bars, one twice",
         [&] { return WriteTools::removeShortcuts(read<WriteTools::RemoveArguments>(R"({"ids":["@21","@16","@21"]})"), context); },
         R"({"bars":[{"destination":{"id":"@2","kind":"existing"},"removals":["@21","@21"],"shortcuts":[],"removalNames":{"@21":"Music"}},{"destination":{"id":"@1","kind":"existing"},"removals":["@16"],"shortcuts":[],"removalNames":{"@16":"Calculator"}}],"formatVersion":1,"sessions":[],"title":"Remove 3 shortcuts"})"},
        {"one removal",
         [&] { return WriteTools::removeShortcuts(read<WriteTools::RemoveArguments>(R"({"ids":["@11"]})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"removals":["@11"],"shortcuts":[],"removalNames":{"@11":"Clients"}}],"formatVersion":1,"sessions":[],"title":"Remove \u201cClients\u201d"})"},
        {"remove the bar showing",
         [&] { return WriteTools::removeBar(read<WriteTools::RemoveBarArguments>(R"({"bar":""})"), context); },
         R"({"bars":[],"formatVersion":1,"removeBars":["@1"],"sessions":[],"title":"Remove the bar \u201CWork\u201D"})"},
        {"a divider off the menu bar",
         [&] { return WriteTools::showInMenuBar(read<WriteTools::ShowArguments>(R"({"id":"@15","shown":false})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@15","isInMenuBar":false,"name":"","target":{"kind":"divider"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Take \u201C\u201D off the panel"})"},
    };
    expectProposals(rows);
}

TEST(WriteToolsChanges, RefusalsOfIconsMovesRemovalsAndTheMenuBar) {
    const ToolContext context = officeContext();
    const RefusalRow rows[] = {
        {"the id before the colour",
         [&] { WriteTools::setIcon(read<WriteTools::IconArguments>(R"({"id":"@99","colour":"blue"})"), context); },
         withIDs("There is no shortcut with the id @99 on that bar.")},
        {"a group that is not an id",
         [&] { WriteTools::move(read<WriteTools::MoveArguments>(R"({"id":"@16","group":" Work "})"), context); },
         "The arguments could not be read: Work is not a group id."},
        {"no ids, before the bar",
         [&] { WriteTools::removeShortcuts(read<WriteTools::RemoveArguments>(R"({"bar":"Nowhere","ids":[]})"), context); },
         "The arguments could not be read: ids is empty."},
        {"the second id unknown",
         [&] { WriteTools::removeShortcuts(read<WriteTools::RemoveArguments>(R"({"ids":["@16","@98"]})"), context); },
         withIDs("There is no shortcut with the id @98 on that bar.")},
        {"a bar that is not there",
         [&] { WriteTools::removeBar(read<WriteTools::RemoveBarArguments>(R"({"bar":"Garden"})"), context); },
         "There is no bar \u201CGarden\u201D. list_bars says which there are."},
        {"a member of a group",
         [&] { WriteTools::showInMenuBar(read<WriteTools::ShowArguments>(R"({"id":"@12","shown":true})"), context); },
         "The arguments could not be read: \u201CAcme client\u201D is inside a group; it is behind the group's icon "
         "either way."},
    };
    expectRefusals(rows);
}
