// The read tools' table, their dispatch and the bar lookup they share.
#include "Tools/Read/ReadTools.hpp"

#include "Support/JSONWriter.hpp"
#include "Tools/Common/ToolError.hpp"
#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {
// The message is built by ToolError itself, so these tests check which bar is named and leave the
// wording to the refusal spelled out for list_shortcuts.
std::string unreadable(const std::string& name) {
    return ToolError::unreadableBar(name).description();
}
} // namespace

TEST(ReadTools, TheTableListsTheTenToolsInOrder) {
    // The order is part of what is checked: the tests below pick a tool's row by its position, for
    // instance 2 for get_shortcut and 9 for find_apps. A tool added in the middle shifts those
    // positions.
    EXPECT_EQ(ReadTools::names(),
              (std::vector<std::string>{"list_bars", "list_shortcuts", "get_shortcut", "list_groups", "search_shortcuts",
                                        "list_sessions", "get_settings", "search_icons", "list_deep_links",
                                        "find_apps"}));
    const auto& rows = ReadTools::descriptions();
    // This stops the test before a shorter table could be indexed past its end.
    ASSERT_EQ(rows.size(), 10u);
    // Only id is required, which agrees with the lookup treating an absent bar as a search of all
    // bars. The keys come out in alphabetical order, so the expected text must keep that order
    // too.
    EXPECT_EQ(JSONWriter::line(rows[2].inputSchema),
              R"({"additionalProperties":false,"properties":{"bar":{"description":"The bar's id or name. Omit to look on every bar.","type":"string"},"id":{"description":"The shortcut's id, from list_shortcuts or search_shortcuts.","type":"string"}},"required":["id"],"type":"object"})");
    // Both arguments are optional, and the schema then has no "required" key instead of an empty
    // list. The 50 in the text is the default the app search applies, so the two have to change
    // together.
    EXPECT_EQ(JSONWriter::line(rows[9].inputSchema),
              R"({"additionalProperties":false,"properties":{"limit":{"description":"At most this many, 50 by default.","type":"integer"},"query":{"description":"Part of an app's name or bundle id. Omit for every app.","type":"string"}},"type":"object"})");
}

TEST(ReadTools, DescriptionsUseLinuxWords) {
    const auto& rows = ReadTools::descriptions();
    // These texts are compared whole because a caller chooses a tool by them; changing a word in
    // the table means changing it here as well.
    EXPECT_EQ(rows[7].description,
              "The symbols this computer can draw, which are the names set_icon and an icon of kind symbol take. Search "
              "by part of a name or a category (arrows, weather, devices, communication, and so on); omit the query for "
              "the categories and how many each holds. Only names from here are sure to draw; a guessed name draws "
              "nothing.");
    EXPECT_EQ(rows[8].description,
              "Links into apps that Vellquin knows the shape of: a WhatsApp chat, a Slack channel, a Figma file, a Zoom "
              "meeting, every Settings pane by name, and more. Each has an address with {blanks} to fill in, the app it "
              "opens and whether that app is installed here. Use these addresses rather than guessing an app's URL "
              "scheme; a Settings pane is only ever right from this list.");
    EXPECT_EQ(rows[9].description,
              "The applications installed on this computer, by name, with the bundle id an app shortcut carries. Search "
              "by part of a name; omit the query for all of them. Use this before proposing an app shortcut, so the "
              "bundle id is one that exists here.");
    for (const ToolDescription& row : rows) {
        SCOPED_TRACE(row.name);
        // The schema is joined to the description so that the words of each argument are searched
        // too.
        const std::string texts = row.description + row.inputSchema.dump();
        // The search minds case, so "Mac" would not trip over a word such as "machine".
        for (const char* word : {"Mac", "SF Symbol", "System Settings"}) EXPECT_EQ(texts.find(word), std::string::npos);
    }
}

TEST(ReadTools, NamesMatchExactly) {
    const ToolContext context = officeContext();
    // Case and blanks are forgiven when a bar is named, but not in the name of a tool. The last
    // entry is well formed and simply not one of the ten.
    for (const char* name : {"List_bars", " list_bars", "list_bars ", "", "switch_bar"}) {
        SCOPED_TRACE(name);
        // The message repeats the name exactly as it was given, blanks included.
        EXPECT_EQ(refusal([&] { ReadTools::call(name, std::nullopt, context); }),
                  std::string("There is no tool called \u201C") + name + "\u201D.");
    }
}

TEST(ReadTools, ArgumentsAreReadPerTool) {
    const ToolContext context = officeContext();
    struct Row {
        const char* name;
        const char* tool;
        // nullopt stands for arguments that were not sent and an empty string for ones sent with
        // no bytes. The rows show both being read as an empty object.
        ToolProtocol::Arguments arguments;
        const char* failure; // nullptr: the call answers
    };
    // Null is treated by need: for the optional bar it means no bar, for the required id it is
    // refused, with other words than a missing id gets. Wrong kinds are named in the message,
    // while a fractional number is quoted, as in 2.5. An argument the tool does not know, such as
    // "other", is passed over.
    const std::vector<Row> rows = {
        {"absent arguments list the bar showing", "list_shortcuts", std::nullopt, nullptr},
        {"zero bytes list apps", "find_apps", std::string(), nullptr},
        {"get_shortcut needs an id", "get_shortcut", std::nullopt, "\u201Cid\u201D is missing."},
        {"search_shortcuts needs a query", "search_shortcuts", std::string(), "\u201Cquery\u201D is missing."},
        {"a null id is missing", "get_shortcut", R"({"id":null})", "id must not be null."},
        {"a bar that is a number", "list_groups", R"({"bar":7})",
         "bar must be text, not a number."},
        {"a null bar is no bar", "list_groups", R"({"bar":null,"other":{"x":1}})", nullptr},
        {"a fractional limit", "search_icons", R"({"limit":2.5})", "limit must be a whole number, not 2.5."},
        {"a Boolean limit", "find_apps", R"({"limit":false})",
         "limit must be a whole number, not a Boolean."},
        {"an app filter that is a number", "list_deep_links", R"({"app":1})",
         "app must be text, not a number."},
        {"arguments that are no JSON", "list_groups", "bar=Work", "The given data was not valid JSON."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.failure) {
            // The opening words are the same for each failure, so the table holds just the part
            // that differs.
            EXPECT_EQ(refusal([&] { ReadTools::call(row.tool, row.arguments, context); }),
                      std::string("The arguments could not be read: ") + row.failure);
        } else {
            // Here it matters only that the call answers; other tests check what the answers say.
            EXPECT_NO_THROW(ReadTools::call(row.tool, row.arguments, context));
        }
    }
}

TEST(ReadTools, ToolsWithoutArgumentsNeverReadThem) {
    const ToolContext context = officeContext();
    for (const char* tool : {"list_bars", "list_sessions", "get_settings"}) {
        SCOPED_TRACE(tool);
        const std::string plain = ReadTools::call(tool, std::nullopt, context);
        // The same kind of text makes list_groups refuse. These tools must give the very answer
        // they give with no arguments, which shows that the text is not parsed at all.
        EXPECT_EQ(ReadTools::call(tool, std::string("not JSON at all"), context), plain);
        EXPECT_EQ(ReadTools::call(tool, std::string(R"({"bar":5})"), context), plain);
    }
}

// A text searched by is taken up to 1,000 characters once trimmed and
// refused past that, however its characters are written.
TEST(ReadTools, SearchTextsAreBounded) {
    const ToolContext context = officeContext();
    // std::string can repeat a single char but not a sequence of bytes, so the longer characters
    // are repeated here.
    auto times = [](std::string_view piece, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += piece;
        return text;
    };
    const std::string e = "\xC3\xA9";                // two bytes
    const std::string face = "\xF0\x9F\x98\x80";    // four bytes
    const std::string nbsp = "\xC2\xA0";             // a space separator, trimmed
    struct Row {
        const char* name;
        std::string text;
        bool refused;
    };
    // The limit counts characters, not bytes: 1,000 four-byte characters pass at 4,000 bytes,
    // while 1,001 plain letters are refused at 1,001. Counting comes after trimming: the padded
    // row has 2 + 1 + 1,000 + 500 + 1 = 1,504 characters as sent and 1,000 once trimmed, so it is
    // taken.
    const std::vector<Row> rows = {
        {"1,000 ASCII characters", std::string(1000, 'q'), false},
        {"1,001 ASCII characters", std::string(1001, 'q'), true},
        {"1,000 two-byte characters", times(e, 1000), false},
        {"1,001 two-byte characters", times(e, 1001), true},
        {"1,000 four-byte characters (4,000 bytes)", times(face, 1000), false},
        {"1,001 four-byte characters", times(face, 1001), true},
        {"1,000 characters within spaces and tabs", "\t " + nbsp + std::string(1000, 'q') + times(nbsp, 500) + " ", false},
        {"a megabyte", std::string(1 << 20, 'q'), true},
    };
    struct Tool {
        const char* name;
        const char* argument;
    };
    // These tools take a free text to search by. list_deep_links calls it app and not query, and
    // the refusal has to use the argument's own name.
    const std::vector<Tool> tools = {
        {"search_shortcuts", "query"}, {"find_apps", "query"}, {"search_icons", "query"}, {"list_deep_links", "app"}};
    for (const Tool& tool : tools) {
        // Each text goes to each tool, which makes 4 times 8 cases, so the trace names both the
        // tool and the row.
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(tool.name) + ": " + row.name);
            // The inner braces hold one pair whose first item is text, and nlohmann::json reads a
            // list of such pairs as an object. The writer also takes care of escaping the tab.
            const std::string arguments = JSONWriter::line(nlohmann::json{{tool.argument, row.text}});
            if (row.refused) {
                EXPECT_EQ(refusal([&] { ReadTools::call(tool.name, arguments, context); }),
                          std::string("The arguments could not be read: ") + tool.argument +
                              " is longer than 1,000 characters; search for a shorter text.");
            } else {
                EXPECT_NO_THROW(ReadTools::call(tool.name, arguments, context));
            }
        }
    }
}

TEST(ReadTools, ResolveFindsBarsByIdOrName) {
    const ToolContext context = officeContext();
    struct Row {
        const char* name;
        std::optional<std::string> reference;
        std::string expected; // a bar's name, or the refusal
    };
    // A reference is trimmed first, of tabs and of spaces such as U+00A0 and U+3000 but not of
    // line breaks, and what is left is tried as an id or a name. A refusal quotes the trimmed
    // text, so " Garden " is reported as Garden. For an unreadable bar it gives the bar's stored
    // name, so asking for "archive" reports Archive.
    const std::vector<Row> rows = {
        {"no reference: the bar showing", std::nullopt, "Work"},
        {"blanks: the bar showing", " \t\u00A0", "Work"},
        {"a name in other case, trimmed of spaces and tabs", "\t hOME \u3000", "Home"},
        {"an id in lower case", "00000000-0000-4000-8000-000000000002", "Home"},
        {"an id between spaces", " " + uuid(2).text() + " ", "Home"},
        {"a line break is not trimmed", "Home\n",
         "There is no bar \u201CHome\n\u201D. list_bars says which there are."},
        {"an unknown name", " Garden ", "There is no bar \u201CGarden\u201D. list_bars says which there are."},
        {"an unreadable bar by name: its own name", "archive", unreadable("Archive")},
        {"an unreadable bar by id", uuid(3).text(), unreadable("Archive")},
        {"an id of no bar", uuid(9).text(),
         "There is no bar \u201C" + uuid(9).text() + "\u201D. list_bars says which there are."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string found;
        // Just the name is kept from what resolve returns; it stays empty if the call throws.
        std::string failure = refusal([&] { found = ReadTools::resolve(row.reference, context).bar.name; });
        EXPECT_EQ(failure == "(no error)" ? found : failure, row.expected);
    }
}

TEST(ReadTools, ResolveEdgesOfTheSnapshot) {
    // With no reference there is no name to quote, so the refusal uses this phrase in its place.
    const std::string noneShowing = "There is no bar \u201Cthe one showing\u201D. list_bars says which there are.";
    Library empty = Library::empty();
    struct Row {
        const char* name;
        LibrarySnapshot snapshot;
        std::optional<std::string> reference;
        // Ids are compared here and not names, since two bars in one row have names that differ
        // only in case.
        std::string expected; // the bar found by its id, or the refusal
    };
    // The index of bars decides what exists. A bar listed without a library is there but
    // unreadable, while an active id missing from the index counts as no bar showing, even though
    // a library is stored under it. Names are compared after full case folding, where one letter
    // may become two: the sharp s folds to "ss", so "STRASSE" finds the bar. A text in the form of
    // an id is looked up as an id alone, even if a bar bears it as its name.
    const std::vector<Row> rows = {
        {"no bar showing", LibrarySnapshot({bar(1, "A")}, std::nullopt, {{id<Bar>(1), empty}}, {}), std::nullopt,
         noneShowing},
        {"the bar showing did not load", LibrarySnapshot({bar(1, "A")}, id<Bar>(1), {}, {}), "  ", unreadable("A")},
        {"the bar showing is no bar of the index", LibrarySnapshot({bar(1, "A")}, id<Bar>(2), {{id<Bar>(2), empty}}, {}),
         std::nullopt, noneShowing},
        {"names equal but for case: the first",
         LibrarySnapshot({bar(1, "Work"), bar(2, "WORK")}, std::nullopt, {{id<Bar>(1), empty}, {id<Bar>(2), empty}}, {}),
         "work", uuid(1).text()},
        {"case folding is full", LibrarySnapshot({bar(1, "Stra\u00DFe")}, std::nullopt, {{id<Bar>(1), empty}}, {}),
         "STRASSE", uuid(1).text()},
        {"an id is never a name",
         LibrarySnapshot({bar(1, uuid(5).text())}, std::nullopt, {{id<Bar>(1), empty}}, {}), uuid(5).text(),
         "There is no bar \u201C" + uuid(5).text() + "\u201D. list_bars says which there are."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row is const, so its snapshot is copied into a context of its own.
        const ToolContext context = toolContext(row.snapshot);
        std::string found;
        std::string failure = refusal([&] { found = ReadTools::resolve(row.reference, context).bar.id.description(); });
        EXPECT_EQ(failure == "(no error)" ? found : failure, row.expected);
    }
}

TEST(ReadTools, AnswersEscapeSlashes) {
    const ToolContext context = toolContext(LibrarySnapshot(Library(1, {web(1, "A/B", "https://a.example/x")}), {}));
    const std::string text = ReadTools::call("list_shortcuts", std::nullopt, context);
    // In the C++ literal "\\/" is a backslash and a slash. JSON allows that escape, and a reader
    // gets a plain slash back, so this fixes the bytes written and not their meaning.
    EXPECT_NE(text.find("\"name\" : \"A\\/B\""), std::string::npos) << text;
    // An address is escaped in the same way as a name, both slashes after the scheme included.
    EXPECT_NE(text.find("\"url\" : \"https:\\/\\/a.example\\/x\""), std::string::npos) << text;
}
