// The write tools' table and where it stands in the tool list.
#include "Tools/Write/WriteTools.hpp"

#include "Library/BrowserAgent.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Library/PageAppearance.hpp"
#include "Support/JSONWriter.hpp"

#include <algorithm>

#include <gtest/gtest.h>

using namespace vellquin;

TEST(WriteTools, TheTableListsTheEighteenToolsInOrder) {
    EXPECT_EQ(WriteTools::names(),
              (std::vector<std::string>{"add_shortcuts", "add_group", "rename_shortcut", "set_open_mode", "set_icon",
                                        "move_shortcut", "show_in_menu_bar", "set_account", "set_link_options",
                                        "move_to_bar", "add_bar", "rename_bar", "add_session", "rename_session",
                                        "remove_session", "remove_shortcuts", "remove_bar", "propose"}));
    const auto& rows = WriteTools::descriptions();
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(JSONWriter::line(rows[3].inputSchema),
              R"({"additionalProperties":false,"properties":{"bar":{"description":"The bar's id or name. Omit to look on every bar.","type":"string"},"id":{"type":"string"},"openMode":{"enum":["system","popover","window",null],"type":["string","null"]}},"required":["id"],"type":"object"})");
    EXPECT_EQ(JSONWriter::line(rows[10].inputSchema),
              R"({"additionalProperties":false,"properties":{"name":{"type":"string"}},"required":["name"],"type":"object"})");
    EXPECT_EQ(rows[2].description,
              "Gives a shortcut, or a group, a new name. Nothing changes until the person reviews it in Vellquin and "
              "applies; the answer says what would happen.");
}

TEST(WriteTools, EverySchemaIsAClosedObject) {
    for (const ToolDescription& row : WriteTools::descriptions()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.inputSchema["type"], "object");
        EXPECT_EQ(row.inputSchema["additionalProperties"], false);
        EXPECT_TRUE(row.inputSchema["properties"].is_object());
        EXPECT_EQ(row.inputSchema.contains("required"), row.name != "propose");
    }
}

TEST(WriteTools, ProposeAdmitsEveryMemberItsDescriptionInvites) {
    const nlohmann::json& properties = WriteTools::descriptions().back().inputSchema["properties"];
    for (const char* key : {"renameBars", "removeSessions", "moves", "removeBars", "bars", "sessions"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(properties[key]["type"], "array");
    }
    EXPECT_EQ(properties["formatVersion"]["type"], "integer");
    EXPECT_EQ(properties["title"]["type"], "string");
}

TEST(WriteTools, DescriptionsUseLinuxWords) {
    const auto& rows = WriteTools::descriptions();
    EXPECT_EQ(rows[1].inputSchema["properties"]["icon"]["description"],
              "A symbol name, up to three characters of text, or the address of a picture.");
    EXPECT_EQ(rows[4].description.substr(0, 80),
              "The icon a shortcut wears in the panel: a symbol name (kind symbol), up to three");
    EXPECT_EQ(rows[4].inputSchema["properties"]["colour"]["description"], "#RRGGBB, \u0022monochrome\u0022, or null.");
    for (const ToolDescription& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string texts = row.description + row.inputSchema.dump();
        for (const char* word : {"Mac", "SF Symbol", "System Settings"}) EXPECT_EQ(texts.find(word), std::string::npos);
    }
}

// set_link_options' choices are listed as the values it takes, so a client
// that checks a call against the schema refuses what the tool would.
TEST(WriteTools, LinkOptionsListTheValuesTheyTake) {
    const auto& rows = WriteTools::descriptions();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const ToolDescription& each) { return each.name == "set_link_options"; });
    ASSERT_NE(row, rows.end());
    auto values = [](auto cases) {
        Json all = Json::array();
        for (const auto& each : cases) all.push_back(std::string(each.second));
        all.push_back(nullptr);
        return all;
    };
    const Json& properties = row->inputSchema["properties"];
    EXPECT_EQ(properties["userAgent"]["enum"], values(RawValueCases<BrowserAgent>::cases));
    EXPECT_EQ(properties["appearance"]["enum"], values(RawValueCases<PageAppearance>::cases));
    EXPECT_EQ(properties["newWindowLinks"]["enum"], values(RawValueCases<NewWindowLinks>::cases));
}
