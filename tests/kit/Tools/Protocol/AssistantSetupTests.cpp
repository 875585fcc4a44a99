/*
 * Checks the texts AssistantSetup hands out for connecting an assistant: a JSON config, a command
 * line and the address of a guide.
 */
#include "Tools/Protocol/AssistantSetup.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

// Seven lines means six line feeds: the text ends at the closing brace without a newline.
TEST(AssistantSetup, ConfigJSONIsSevenLines) {
    EXPECT_EQ(AssistantSetup::configJSON("/usr/bin/vellquin-mcp"),
              "{\n"
              "  \"mcpServers\": {\n"
              "    \"vellquin\": {\n"
              "      \"command\": \"/usr/bin/vellquin-mcp\"\n"
              "    }\n"
              "  }\n"
              "}");
}

TEST(AssistantSetup, PathsAreQuotedForWhereTheyGo) {
    struct Row {
        const char* name;
        std::string path;
        std::string inJSON;
        std::string inCommand;
    };
    const Row rows[] = {
        {"empty", "", "\"\"", "\"\""},
        {"spaces stay", "/opt/My Apps/vellquin-mcp", "\"/opt/My Apps/vellquin-mcp\"", "\"/opt/My Apps/vellquin-mcp\""},
        {"a quote", "/a\"b", "\"/a\\\"b\"", "\"/a\\\"b\""},
        {"a backslash", "/a\\b", "\"/a\\\\b\"", "\"/a\\\\b\""},
        {"a dollar and a backtick", "/$HOME/`x`", "\"/$HOME/`x`\"", "\"/\\$HOME/\\`x\\`\""},
        {"a line feed", "/a\nb", "\"/a\\u000ab\"", "\"/a\nb\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string config = AssistantSetup::configJSON(row.path);
        // The key before the value and the line feed after it make the search match the whole
        // quoted path, not a part of it.
        EXPECT_NE(config.find("\"command\": " + row.inJSON + "\n"), std::string::npos) << config;
        // Empty flags must not leave a second space between "add" and "vellquin".
        EXPECT_EQ(AssistantSetup::addCommand("assistant", row.path, ""), "assistant mcp add vellquin -- " + row.inCommand);
    }
}

// The flags go in unquoted, so "--scope user" stays two words for the shell.
TEST(AssistantSetup, AddCommandWithFlags) {
    EXPECT_EQ(AssistantSetup::addCommand("tool", "/usr/bin/vellquin-mcp", "--scope user"),
              "tool mcp add --scope user vellquin -- \"/usr/bin/vellquin-mcp\"");
}

TEST(AssistantSetup, GuideAddress) {
    const std::string& url = AssistantSetup::guideURL();
    EXPECT_EQ(url.rfind("https://", 0), 0u);
    // 17 is the length of "/docs/assistants/".
    EXPECT_EQ(url.substr(url.size() - 17), "/docs/assistants/");
}
