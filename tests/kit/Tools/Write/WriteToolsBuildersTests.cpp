// The builders of adding and renaming: the whole proposal each one writes,
// and every refusal in the order the builder meets it.
#include "Tools/Write/WriteToolsBuilders.hpp"

#include "kit/Tools/Write/WriteToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

// Runs the builders that add, group, rename and set the open mode, each given decoded arguments
// and a context, and compares the proposal or the refusal text. Tables cover the cases whose whole
// outcome is known beforehand. A new group gets a fresh id on each call, so it is checked by
// field. The last test brings its own small library, because it needs links with unusual schemes.
TEST(WriteToolsBuilders, ProposalsOfAddingAndRenaming) {
    const ToolContext context = officeContext();
    // Added shortcuts carry no change mark, while edited ones have change set to true. Renaming
    // group @13 marks its member @14 as changed too, though the member's own name stays. Without a
    // bar the lookup covers more than the first one, which is how @20 is found on bar @2. Clearing
    // the open mode leaves the last visited address, the popover size and the account of that link
    // alone.
    const ProposalRow rows[] = {
        {"add_shortcuts, one",
         [&] {
             // No bar is named, so the shortcut goes to bar @1, and isInMenuBar, which was not
             // sent, comes out true. A single shortcut is named in the title.
             return WriteTools::addShortcuts(
                 read<WriteTools::AddShortcutsArguments>(
                     R"({"shortcuts":[{"id":"@90","name":"Mail","target":{"kind":"url","url":"https://m.example/"}}]})"),
                 context);
         },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@90","isInMenuBar":true,"name":"Mail","target":{"kind":"url","url":"https://m.example/"}}]}],"formatVersion":1,"sessions":[],"title":"Add \u201CMail\u201D"})"},
        {"add_shortcuts, three on Home with a new account",
         [&] {
             // The text " home " is trimmed and matched without regard to case, giving bar @2. The
             // link may use account @91 because the same call declares it. The title counts each
             // entry, so a divider, an empty group and a link make 3.
             return WriteTools::addShortcuts(
                 read<WriteTools::AddShortcutsArguments>(
                     R"({"bar":" home ","sessions":[{"id":"@91","name":"Work"}],"shortcuts":[{"id":"@92","name":"","target":{"kind":"divider"}},{"id":"@93","name":"G","target":{"kind":"group","members":[]}},{"id":"@94","name":"W","target":{"kind":"url","url":"https://w.example/","sessionID":"@91"}}]})"),
                 context);
         },
         R"({"bars":[{"destination":{"id":"@2","kind":"existing"},"shortcuts":[{"id":"@92","isInMenuBar":true,"name":"","target":{"kind":"divider"}},{"id":"@93","isInMenuBar":true,"name":"G","target":{"kind":"group","members":[]}},{"id":"@94","isInMenuBar":true,"name":"W","target":{"kind":"url","sessionID":"@91","url":"https://w.example/"}}]}],"formatVersion":1,"sessions":[{"id":"@91","name":"Work"}],"title":"Add 3 shortcuts"})"},
        {"add_shortcuts, a title as sent",
         [&] {
             // An empty title that was sent is kept; a title is made up only when none was given.
             return WriteTools::addShortcuts(
                 read<WriteTools::AddShortcutsArguments>(
                     R"({"title":"","shortcuts":[{"id":"@90","name":"","target":{"kind":"divider"}}]})"),
                 context);
         },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@90","isInMenuBar":true,"name":"","target":{"kind":"divider"}}]}],"formatVersion":1,"sessions":[],"title":""})"},
        {"rename a group, on every bar",
         [&] { return WriteTools::rename(read<WriteTools::RenameArguments>(R"({"id":"@13","name":" "})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@13","isInMenuBar":true,"name":" ","target":{"kind":"group","members":[{"id":"@14","isInMenuBar":true,"name":"Report","target":{"bookmark":{"data":"AQID","displayPath":"/home/me/report.pdf"},"kind":"file","path":"/home/me/report.pdf"},"change":true}]},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Rename \u201c\u201d to \u201c \u201d"})"},
        {"open mode cleared",
         [&] { return WriteTools::setOpenMode(read<WriteTools::OpenModeArguments>(R"({"id":"@20","openMode":null})"), context); },
         R"({"bars":[{"destination":{"id":"@2","kind":"existing"},"shortcuts":[{"id":"@20","isInMenuBar":true,"name":"News","target":{"kind":"url","lastVisitedURL":"https://news.example.org/story-xyz","popoverSize":{"height":700,"width":500},"sessionID":"@1","url":"https://news.example.org/"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Open \u201cNews\u201d as the default says"})"},
        {"open mode window",
         [&] { return WriteTools::setOpenMode(read<WriteTools::OpenModeArguments>(R"({"id":"@10","bar":"","openMode":"window"})"), context); },
         R"({"bars":[{"destination":{"id":"@1","kind":"existing"},"shortcuts":[{"id":"@10","isInMenuBar":true,"name":"Mail","target":{"kind":"url","openMode":"window","sessionID":"@1","url":"https://mail.example.org/inbox"},"change":true}]}],"formatVersion":1,"sessions":[],"title":"Open \u201cMail\u201d in a window"})"},
    };
    expectProposals(rows);
}

TEST(WriteToolsBuilders, AGroupIsNewEveryTime) {
    const ToolContext context = officeContext();
    // Both builds share these arguments, so a difference between the two ids can come only from
    // the builder.
    const auto arguments = read<WriteTools::AddGroupArguments>(R"({"name":"Tools","icon":{"kind":"emoji","value":"T"}})");
    const Proposal first = WriteTools::addGroup(arguments, context);
    const Proposal second = WriteTools::addGroup(arguments, context);
    // The sizes are asserted before the reference below is taken, since indexing an empty vector
    // is undefined behaviour.
    ASSERT_EQ(first.bars.size(), 1u);
    ASSERT_EQ(first.bars[0].shortcuts.size(), 1u);
    const ProposedShortcut& group = first.bars[0].shortcuts[0];
    // A repeated id would make two separate additions look like the same group.
    EXPECT_NE(group.id, second.bars[0].shortcuts[0].id);
    EXPECT_EQ(first.title, "Add the group \u201CTools\u201D");
    EXPECT_EQ(first.bars[0].destination, BarDestination::existing(id<Bar>(1)));
    EXPECT_EQ(group.name, "Tools");
    EXPECT_EQ(group.target, ProposedTarget::group({}));
    // The expected icon is read from the same JSON as the one sent, so the test does not depend on
    // how an icon is stored.
    EXPECT_EQ(group.icon, IconOverride::fromJSON(JSONReader(Json::parse(R"({"kind":"emoji","value":"T"})"))));
    EXPECT_TRUE(group.isInMenuBar);
    // A false that was sent has to win over the default of true checked just above.
    EXPECT_FALSE(WriteTools::addGroup(read<WriteTools::AddGroupArguments>(R"({"name":"x","isInMenuBar":false})"), context)
                     .bars[0]
                     .shortcuts[0]
                     .isInMenuBar);
}

TEST(WriteToolsBuilders, RefusalsOfAddingAndRenaming) {
    const ToolContext context = officeContext();
    // The first row has both an unknown bar and an empty list, and the bar is reported, so it is
    // looked up before the list is checked. Archive is recognised by name but refused as
    // unreadable, which is a different answer from an unknown bar. An empty bar text means the
    // first bar, not every bar, so @20, which sits on Home, is not found there.
    const RefusalRow rows[] = {
        {"an unknown bar before an empty list",
         [&] { WriteTools::addShortcuts(read<WriteTools::AddShortcutsArguments>(R"({"bar":" Nowhere ","shortcuts":[]})"), context); },
         "There is no bar \u201CNowhere\u201D. list_bars says which there are."},
        {"an empty list",
         [&] { WriteTools::addShortcuts(read<WriteTools::AddShortcutsArguments>(R"({"shortcuts":[]})"), context); },
         "The arguments could not be read: shortcuts is empty."},
        {"a group on a bar that did not load",
         [&] { WriteTools::addGroup(read<WriteTools::AddGroupArguments>(R"({"bar":"Archive","name":"G"})"), context); },
         "The bar \u201CArchive\u201D could not be read: its file is damaged or could not be opened, so nothing on it can be listed or changed. Vellquin keeps the file as it is and its Manager shows the person what to do."},
        {"an id that is not an id",
         [&] { WriteTools::rename(read<WriteTools::RenameArguments>(R"({"id":"mail","name":"M"})"), context); },
         "The arguments could not be read: mail is not an id"},
        {"an id on another bar than named",
         [&] { WriteTools::rename(read<WriteTools::RenameArguments>(R"({"id":"@20","bar":"","name":"M"})"), context); },
         withIDs("There is no shortcut with the id @20 on that bar.")},
        {"an app has no open mode",
         [&] { WriteTools::setOpenMode(read<WriteTools::OpenModeArguments>(R"({"id":"@22","openMode":"system"})"), context); },
         "The arguments could not be read: \u201CCaf\u00E9\u201D is not a link; only a link has an open mode."},
    };
    expectRefusals(rows);
}

TEST(WriteToolsBuilders, OnlyWebAddressesOpenInAPanelOrWindow) {
    // This library has one mailto link and one web link written in capitals, so both sides of the
    // scheme check can be tried on the same bar.
    const ToolContext context = toolContext(LibrarySnapshot(
        Library(1, {web(40, "Write", "mailto:me@example.org"), web(41, "Loud", "HTTPS://LOUD.EXAMPLE/")}), {}));
    // The refusal depends on the pairing of address and mode: @40 is turned down for popover here,
    // but accepted for system just below.
    EXPECT_EQ(refusal([&] {
                  WriteTools::setOpenMode(read<WriteTools::OpenModeArguments>(R"({"id":"@40","openMode":"popover"})"), context);
              }),
              "The arguments could not be read: mailto:me@example.org is not a web address, so it can only open in its "
              "app (system).");
    EXPECT_EQ(WriteTools::setOpenMode(read<WriteTools::OpenModeArguments>(R"({"id":"@40","openMode":"system"})"), context)
                  .title,
              "Open \u201CWrite\u201D in a browser");
    // HTTPS in capitals still counts as a web address, so the scheme must be compared without
    // regard to case.
    EXPECT_EQ(WriteTools::setOpenMode(read<WriteTools::OpenModeArguments>(R"({"id":"@41","openMode":"window"})"), context)
                  .title,
              "Open \u201CLoud\u201D in a window");
}
