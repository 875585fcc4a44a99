// Reading the chat app's workspaces out of its state file, and where that
// file lies.
#include "Links/SlackWorkspaces.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

// Reads the chat app's state file into a sorted list of workspaces and works out the folder that
// holds the file. Parsing never reports an error in these tests: input that is malformed,
// oversized or of the wrong shape gives an empty list, and a bad member is skipped while its
// neighbours are kept. The folder depends only on the environment passed in, so the tests need no
// real home folder.
TEST(SlackWorkspaces, Parse) {
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<SlackWorkspace> workspaces;
    };
    const Row rows[] = {
        {"not JSON", "{workspaces", {}},
        {"top-level array", R"([{"workspaces": {}}])", {}},
        {"no workspaces", R"({"teams": {}})", {}},
        {"workspaces not an object", R"({"workspaces": []})", {}},
        {"whole member",
         R"({"workspaces": {"T1": {"id": "T1", "name": "Acme", "domain": "acme", "url": "https://x.slack.com/"}}})",
         {{"T1", "Acme", "acme"}}},
        {"id from the key", R"({"workspaces": {"T2": {"name": "Beta", "domain": "beta"}}})", {{"T2", "Beta", "beta"}}},
        {"id that is not a string falls back to the key",
         R"({"workspaces": {"T3": {"id": 7, "name": "C"}}})",
         {{"T3", "C", ""}}},
        {"neither key nor id begins with T", R"({"workspaces": {"E1": {"id": "E1", "name": "Org"}}})", {}},
        {"id wins over the key", R"({"workspaces": {"x": {"id": "T4", "name": "D"}}})", {{"T4", "D", ""}}},
        {"no name: the identifier", R"({"workspaces": {"T5": {"domain": "e"}}})", {{"T5", "T5", "e"}}},
        {"domain from the address",
         R"({"workspaces": {"T6": {"name": "F", "url": "https://fox.slack.com/"}}})",
         {{"T6", "F", "fox"}}},
        {"empty domain is read from the address too",
         R"({"workspaces": {"T7": {"name": "G", "domain": "", "url": "https://goat.slack.com"}}})",
         {{"T7", "G", "goat"}}},
        {"neither domain nor address", R"({"workspaces": {"T8": {"name": "H"}}})", {{"T8", "H", ""}}},
        {"address without a host",
         R"({"workspaces": {"T9": {"name": "I", "url": "not an address"}}})",
         {{"T9", "I", ""}}},
        {"member that is not an object", R"({"workspaces": {"T1": "Acme", "T2": {"name": "B"}}})", {{"T2", "B", ""}}},
        {"other keys ignored",
         R"({"version": 3, "workspaces": {"T1": {"name": "A", "icon": {"x": 1}}}})",
         {{"T1", "A", ""}}},
        {"bytes that are not UTF-8", "{\"workspaces\": {\"T1\": {\"name\": \"\xFF\"}}}", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SlackWorkspaces::parse(row.bytes), row.workspaces);
    }
}

TEST(SlackWorkspaces, SortedByNameIgnoringCase) {
    // The names run against the order of the keys: T1 is beta and T2 is Alpha. The expected list
    // therefore shows that the name decides the order.
    const char* bytes = R"({"workspaces": {"T1": {"name": "beta"}, "T2": {"name": "Alpha"}, "T3": {"name": "gamma"}}})";
    std::vector<std::string> names;
    for (const SlackWorkspace& w : SlackWorkspaces::parse(bytes)) names.push_back(w.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
}

TEST(SlackWorkspaces, OversizedStateFileIsNotRead) {
    // The text is valid JSON with a good workspace in it, so the size alone can make the result
    // empty. The padding is as long as the limit, and the text around it takes the total over.
    std::string bytes = R"({"workspaces": {"T1": {"name": "A"}}, "pad": ")";
    bytes.append(SlackWorkspaces::stateFileSizeLimit, 'x');
    bytes += "\"}";
    EXPECT_TRUE(SlackWorkspaces::parse(bytes).empty());
}

TEST(SlackWorkspaces, StateFolderUnderTheConfigFolder) {
    struct Row {
        const char* name;
        SlackWorkspaces::Environment environment;
        const char* folder;
    };
    // XDG_CONFIG_HOME counts only when it is an absolute path. Unset, relative and empty values
    // all fall back to .config in the home folder.
    const Row rows[] = {
        {"default config folder", {std::nullopt, "/home/ana"}, "/home/ana/.config/Slack/storage"},
        {"XDG_CONFIG_HOME", {"/data/config", "/home/ana"}, "/data/config/Slack/storage"},
        {"relative XDG_CONFIG_HOME is ignored", {"config", "/home/ana"}, "/home/ana/.config/Slack/storage"},
        {"empty XDG_CONFIG_HOME is ignored", {"", "/home/ana"}, "/home/ana/.config/Slack/storage"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SlackWorkspaces::stateDirectory(row.environment), row.folder);
    }
    // The file name is kept apart from the folder, so a caller has to join the two.
    EXPECT_EQ(SlackWorkspaces::stateFileName, "root-state.json");
}
