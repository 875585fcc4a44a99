// Parsing the two action tools against the fixture library.
#include "Tools/Action/ActionTools.hpp"

#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// What a call comes to: "switch <bar>", "open <shortcut> on <bar>", or the refusal.
std::string outcome(const std::string& name, const ToolProtocol::Arguments& arguments, const ToolContext& context) {
    // Stays empty when parse throws; the refusal's sentence is then returned in its place.
    std::string out;
    std::string failure = refusal([&] {
        ActionTools::Action action = ActionTools::parse(name, arguments, context);
        // The shortcut is read through a pointer-like result, so the kind is asked first and a
        // switch does not touch it.
        out = action.kind() == ActionTools::Action::Kind::switchBar
                  ? "switch " + action.bar().name
                  : "open " + action.shortcut()->name + " on " + action.bar().name;
    });
    return failure == "(no error)" ? out : failure;
}

// Starts the refusals for arguments that do not decode or that name something the tool cannot
// open. A bar or shortcut that was looked up and not found gives its sentence without this start.
const std::string notRead = "The arguments could not be read: ";

} // namespace

TEST(ActionTools, TheTableHasBothToolsInOrder) {
    EXPECT_EQ(ActionTools::names(), (std::vector<std::string>{"switch_bar", "open_shortcut"}));
    const auto& rows = ActionTools::descriptions();
    // ASSERT and not EXPECT, since the lines below index both rows and must not run on a shorter
    // table.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].description,
              "Opens a shortcut as a click on its icon would: a page in Vellquin's popover or window, an app, a file or a "
              "folder, a link into an app. A group cannot be opened this way; open one of its members. Nothing to "
              "review, since nothing changes.");
    // The schemas are compared as whole lines of text, with the keys in alphabetical order, so a
    // change to a single word or key shows up here.
    EXPECT_EQ(JSONWriter::line(rows[0].inputSchema),
              R"({"additionalProperties":false,"properties":{"bar":{"description":"The bar's id or name.","type":"string"}},"required":["bar"],"type":"object"})");
    EXPECT_EQ(JSONWriter::line(rows[1].inputSchema),
              R"({"additionalProperties":false,"properties":{"bar":{"description":"The bar's id or name. Omit to look on every bar.","type":"string"},"id":{"type":"string"}},"required":["id"],"type":"object"})");
}

TEST(ActionTools, SwitchBar) {
    const ToolContext context = officeContext();
    struct Row {
        const char* name;
        ToolProtocol::Arguments arguments;
        std::string expected;
    };
    // A name matches whatever its case, so "home" finds Home. A blank text stands for the bar
    // showing, but a missing key does not: it is refused, as "bar" is required.
    const std::vector<Row> rows = {
        {"by name", R"({"bar":"home"})", "switch Home"},
        {"the bar already showing", R"({"bar":"Work"})", "switch Work"},
        {"by id", withIDs(R"({"bar":"@2"})"), "switch Home"},
        {"blanks mean the bar showing", R"({"bar":" \t"})", "switch Work"},
        {"absent arguments", std::nullopt, notRead + "\u201Cbar\u201D is missing."},
        {"an empty object", "{}", notRead + "\u201Cbar\u201D is missing."},
        {"a number", R"({"bar":2})", notRead + "bar must be text, not a number."},
        {"an unreadable bar", R"({"bar":"Archive"})",
         "The bar \u201CArchive\u201D could not be read: its file is damaged or could not be opened, so nothing on it can be listed or changed. Vellquin keeps the file as it is and its Manager shows the person what to do."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcome("switch_bar", row.arguments, context), row.expected);
    }
    // With no active bar a blank has nothing to stand for, and the refusal says "the one showing"
    // where the caller's text would otherwise be.
    ToolContext noneShowing = officeContext();
    noneShowing.snapshot.activeBarID.reset();
    EXPECT_EQ(outcome("switch_bar", R"({"bar":" "})", noneShowing),
              "There is no bar \u201Cthe one showing\u201D. list_bars says which there are.");
}

TEST(ActionTools, OpenShortcut) {
    ToolContext context = officeContext();
    // A hidden page with the id of one on Work, on a later bar.
    Library home = *context.snapshot.library(id<Bar>(2));
    home.shortcuts.push_back(web(10, "Hidden twin"));
    home.shortcuts.back().isInMenuBar = false;
    // The snapshot holds its libraries as shared const ones, so the copy is changed first and then
    // takes the old one's place.
    context.snapshot.libraries[id<Bar>(2)] = std::make_shared<const Library>(std::move(home));
    // The id keeps its lower-case digits to show that the refusal repeats the caller's own text.
    // UUID::text() would give 2A in place of 2a.
    const std::string lower = "00000000-0000-4000-8000-00000000002a";
    struct Row {
        const char* name;
        ToolProtocol::Arguments arguments;
        std::string expected;
    };
    // A bar that is left out or null means a search through the bars in order, so @10 finds Mail
    // on Work before its twin on Home. A blank bar means the one showing: @21 is on Home, so it is
    // refused there although the search without a bar finds it. Being hidden from the menu bar
    // does not keep a page from opening, as the twin shows once Home is named. Groups and dividers
    // are found by their id and then refused for what they are.
    const std::vector<Row> rows = {
        {"a page at the top", withIDs(R"({"id":"@10"})"), "open Mail on Work"},
        {"the first bar holding the id", withIDs(R"({"id":"@10","bar":null})"), "open Mail on Work"},
        {"on the bar named", withIDs(R"({"id":"@10","bar":"Home"})"), "open Hidden twin on Home"},
        {"inside groups on a bar not showing", withIDs(R"({"id":"@21"})"), "open Music on Home"},
        {"a file deep in groups", withIDs(R"({"id":"@14"})"), "open Report on Work"},
        {"an app", withIDs(R"({"id":"@22"})"), "open Caf\u00E9 on Home"},
        {"a blank bar searches the bar showing only", withIDs(R"({"id":"@21","bar":""})"),
         "There is no shortcut with the id " + uuid(21).text() + " on that bar."},
        {"an id nowhere, in the caller's case", R"({"id":")" + lower + R"("})",
         "There is no shortcut with the id " + lower + " on that bar."},
        {"an id with a space before it", withIDs(R"({"id":" @14"})"), notRead + " " + uuid(14).text() + " is not an id"},
        {"the bar is looked up before the shortcut", withIDs(R"({"id":"@14","bar":"Garden"})"),
         "There is no bar \u201CGarden\u201D. list_bars says which there are."},
        {"a group", withIDs(R"({"id":"@11"})"),
         notRead + "\u201CClients\u201D is a group; open one of its members, from list_shortcuts."},
        {"a divider", withIDs(R"({"id":"@15"})"), notRead + "A divider opens nothing."},
        {"no id", R"({"bar":"Work"})", notRead + "\u201Cid\u201D is missing."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(outcome("open_shortcut", row.arguments, context), row.expected);
    }
}

TEST(ActionTools, OtherNamesAreNoActionTools) {
    const ToolContext context = officeContext();
    // Names must match to the letter: a capital or a trailing blank is enough to miss. Text that
    // is not JSON is passed along, so reading the arguments first would give a different refusal.
    for (const char* name : {"Switch_bar", "open_shortcut ", "list_bars"}) {
        SCOPED_TRACE(name);
        // The arguments are not read before the name matches.
        EXPECT_EQ(outcome(name, std::string("not JSON"), context),
                  std::string("There is no tool called \u201C") + name + "\u201D.");
    }
}

TEST(ActionTools, ActionsCompareByWholePayload) {
    const ToolContext context = officeContext();
    ActionTools::Action a = ActionTools::parse("open_shortcut", withIDs(R"({"id":"@12"})"), context);
    // The third entry of Work's flattened list is the shortcut with the id @12, and the parsed
    // action must carry it whole, not just its id.
    EXPECT_EQ(a, ActionTools::Action::open(context.snapshot.library(id<Bar>(1))->allShortcuts()[2], bar(1, "Work")));
    // The id is the same, but a page built from id and name alone lacks what the library's
    // shortcut holds, so the two differ.
    EXPECT_NE(a, ActionTools::Action::open(web(12, "Acme client"), bar(1, "Work")));
    // The same bar id with another spelling of the name makes another action, though a lookup by
    // name ignores case.
    EXPECT_NE(ActionTools::Action::switchBar(bar(1, "Work")), ActionTools::Action::switchBar(bar(1, "work")));
    EXPECT_EQ(std::hash<ActionTools::Action>{}(a), std::hash<ActionTools::Action>{}(a));
}

TEST(ActionTools, AnswersAreWrittenPretty) {
    // The expected text fixes the writer's style: two blanks of indent, a blank on both sides of
    // the colon, a slash escaped with a backslash, and curly quotes left as they are.
    EXPECT_EQ((ActionTools::Answer{true, "Opened \u201CMail\u201D / Work."}).encoded(),
              "{\n  \"done\" : true,\n  \"message\" : \"Opened \u201CMail\u201D \\/ Work.\"\n}");
}
