/*
 * Checks the pure text side of the two Apple Shortcuts tools, with no command run and no file
 * written. For listing, raw command output and optional JSON arguments go in and a pretty JSON
 * answer comes out, with addresses built by runAddress. For creating, createArguments reads and
 * checks the JSON, and shortcutFile turns its result into the bytes of a Shortcut, either the
 * given plist or one built around the shell commands. Failures are compared by their whole
 * sentence, since that text is what the caller gets to read.
 */
#include "Tools/Server/ServerTools.hpp"

#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"
#include "Tools/Common/ToolError.hpp"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <memory>

using namespace vellquin;

namespace {

// Only ToolError is caught, so an exception of another type escapes and fails the test instead of
// passing for a worded error.
std::string errorText(const std::function<void()>& body) {
    try {
        body();
    } catch (const ToolError& error) {
        return error.what();
    }
    return "(no error)";
}

// One empty dictionary in the actions array is enough to be accepted: the check asks for at least
// one action, not for what the action holds.
const std::string minimalShortcut =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>WFWorkflowActions</key>"
    "<array><dict/></array></dict></plist>";

} // namespace

TEST(ServerTools, TheTableHasBothToolsInOrder) {
    EXPECT_EQ(ServerTools::names(), (std::vector<std::string>{"list_apple_shortcuts", "create_apple_shortcut"}));
    const auto& rows = ServerTools::descriptions();
    ASSERT_EQ(rows.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a "starts with" test and
    // leaves the rest of the description free.
    EXPECT_EQ(rows[0].description.rfind("Lists the Apple Shortcuts a Vellquin shortcut could run.", 0), 0u);
    EXPECT_EQ(JSONWriter::line(rows[0].inputSchema),
              R"({"additionalProperties":false,"properties":{"query":{"description":"Part of a name. Omit for all of them.","type":"string"}},"type":"object"})");
    // The schema requires only name. That either shell or plist must come with it is enforced
    // later, by shortcutFile.
    EXPECT_EQ(JSONWriter::line(rows[1].inputSchema),
              R"({"additionalProperties":false,"properties":{"name":{"description":"What the Shortcut is called; also what the link runs it by.","type":"string"},"plist":{"description":"The XML of a whole .shortcut file, instead of shell.","type":"string"},"shell":{"description":"Shell commands, one Shortcut action that runs them.","type":"string"}},"required":["name"],"type":"object"})");
}

TEST(ServerTools, RunAddressesPercentEncodeTheName) {
    struct Row {
        const char* name;
        const char* shortcut;
        const char* address;
    };
    // Characters that would be read as query syntax are encoded, and so is "%" itself, or a name
    // holding one would decode to something else. Encoding goes by UTF-8 byte, so the accented
    // letter gives two escapes, %C3%A9. The name is not trimmed, as the Shortcut is run by its
    // exact name.
    const Row rows[] = {
        {"a space", "Pull repos", "shortcuts://run-shortcut?name=Pull%20repos"},
        {"an ampersand", "Build & test", "shortcuts://run-shortcut?name=Build%20%26%20test"},
        {"plus and equals", "A+B=C", "shortcuts://run-shortcut?name=A%2BB%3DC"},
        {"query characters", "?#% ", "shortcuts://run-shortcut?name=%3F%23%25%20"},
        {"kept characters", "/:()'@-._~!$*,;", "shortcuts://run-shortcut?name=/:()'@-._~!$*,;"},
        {"an accented letter", "Caf\u00E9", "shortcuts://run-shortcut?name=Caf%C3%A9"},
        {"untrimmed", " x ", "shortcuts://run-shortcut?name=%20x%20"},
        {"empty", "", "shortcuts://run-shortcut?name="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ServerTools::runAddress(row.shortcut), row.address);
    }
}

TEST(ServerTools, TheListAnswerIsPrettyWithEscapedSlashes) {
    // The blank line between the two names yields no entry, so the total is 2.
    EXPECT_EQ(ServerTools::appleShortcuts("Pull repos\n\nDeploy\n", std::nullopt),
              "{\n"
              "  \"note\" : \"A link with one of these addresses and openMode system runs the Shortcut from the panel."
              "\",\n"
              "  \"shortcuts\" : [\n"
              "    {\n"
              "      \"address\" : \"shortcuts:\\/\\/run-shortcut?name=Pull%20repos\",\n"
              "      \"name\" : \"Pull repos\"\n"
              "    },\n"
              "    {\n"
              "      \"address\" : \"shortcuts:\\/\\/run-shortcut?name=Deploy\",\n"
              "      \"name\" : \"Deploy\"\n"
              "    }\n"
              "  ],\n"
              "  \"total\" : 2\n"
              "}");
    // An empty listing still has its three keys, with an empty array and 0, but the note changes
    // to say that there is nothing to link to.
    EXPECT_EQ(ServerTools::appleShortcuts("", std::nullopt),
              "{\n"
              "  \"note\" : \"Apple Shortcuts are not available on this computer, so there is none to link to and none "
              "can be made. Propose a shortcut to an app, a file, a folder or a web address with add_shortcuts "
              "instead.\",\n"
              "  \"shortcuts\" : [],\n"
              "  \"total\" : 0\n"
              "}");
}

TEST(ServerTools, ListingSplitsTrimsAndFilters) {
    struct Row {
        const char* name;
        std::string listed;
        ToolProtocol::Arguments arguments;
        std::vector<std::string> names;
        bool emptyNote;
    };
    // The note depends on the listing before the filter: "zzz" matches nothing yet keeps the
    // listed note, while a listing of blank lines gets the empty note. A query that is absent,
    // blank or not text, or arguments that are not JSON, filter nothing; listing has no argument
    // errors, unlike creating. In the CR LF row the middle line is only white space and drops out,
    // which leaves "One" and "Two".
    const Row rows[] = {
        {"query trimmed, case ignored", "Pull repos\nDeploy\n", R"({"query":"  deP\t"})", {"Deploy"}, false},
        {"no match keeps the listed note", "Pull repos\nDeploy", R"({"query":"zzz"})", {}, false},
        {"a numeric query lists all", "A\nB", R"({"query":5})", {"A", "B"}, false},
        {"an empty query lists all", "A\nB", R"({"query":""})", {"A", "B"}, false},
        {"a query of spaces lists all", "A\nB", R"({"query":"   "})", {"A", "B"}, false},
        {"an empty object lists all", "A\nB", "{}", {"A", "B"}, false},
        {"arguments that are not JSON list all", "A\nB", "nope", {"A", "B"}, false},
        {"other keys are ignored", "A\nB", R"({"other":1,"query":"b"})", {"B"}, false},
        {"CR LF, blank lines and spaces", "  One \r\n \t \r\nTwo\r\n", std::nullopt, {"One", "Two"}, false},
        {"every line break", "a\rb\vc\fd\u0085e\u2028f\u2029g", std::nullopt, {"a", "b", "c", "d", "e", "f", "g"}, false},
        {"duplicates stay", "X\nX", std::nullopt, {"X", "X"}, false},
        {"invalid UTF-8 is replaced", "A\xff", std::nullopt, {"A\uFFFD"}, false},
        {"only blank lines", "\n \n\t\n", R"({"query":"x"})", {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json answer = JSONReader::parse(ServerTools::appleShortcuts(row.listed, row.arguments));
        std::vector<std::string> names;
        for (const Json& shortcut : answer["shortcuts"]) {
            names.push_back(shortcut["name"]);
            // The address is built from the name as answered, after trimming and after invalid
            // bytes were replaced.
            EXPECT_EQ(shortcut["address"], ServerTools::runAddress(shortcut["name"].get<std::string>()));
        }
        EXPECT_EQ(names, row.names);
        // The total counts what passed the filter, not what was listed.
        EXPECT_EQ(answer["total"], row.names.size());
        EXPECT_EQ(answer["note"], std::string(row.emptyNote ? ServerTools::emptyNote : ServerTools::listedNote));
    }
}

TEST(ServerTools, CreateArgumentsAreCheckedWithTheirSentences) {
    const std::string prefix = "The arguments could not be read: ";
    struct Row {
        const char* name;
        ToolProtocol::Arguments arguments;
        std::string error;
    };
    // No arguments and empty bytes share one sentence, while an object without the key gets
    // another. A value of the wrong type has its own sentence, the same for name and shell.
    const Row rows[] = {
        {"no arguments", std::nullopt, prefix + "\u201Cname\u201D is missing."},
        {"empty bytes", "", prefix + "\u201Cname\u201D is missing."},
        {"empty object", "{}", prefix + "The data couldn\u2019t be read because it is missing."},
        {"a numeric name", R"({"name":5})", prefix + "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"a numeric shell", R"({"name":"x","shell":1})",
         prefix + "The data couldn\u2019t be read because it isn\u2019t in the correct format."},
        {"a name of spaces and tabs", R"({"name":" \t "})", prefix + "A Shortcut needs a name."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(errorText([&] { ServerTools::createArguments(row.arguments); }), row.error);
    }
    // Only horizontal white space is trimmed for the check; the name keeps it.
    EXPECT_EQ(ServerTools::createArguments(R"({"name":"\n"})").name, "\n");
    // An explicit null reads as if the key were absent, and the name comes back with its spaces.
    ServerTools::CreateArguments read = ServerTools::createArguments(R"({"name":" a ","shell":null,"plist":"p"})");
    EXPECT_EQ(read.name, " a ");
    EXPECT_EQ(read.shell, std::nullopt);
    EXPECT_EQ(read.plist, "p");
}

TEST(ServerTools, APlistArgumentMustBeAShortcut) {
    const std::string notAShortcut =
        "The arguments could not be read: plist is not a Shortcut: it needs a WFWorkflowActions array with at least "
        "one action.";
    struct Row {
        const char* name;
        std::string plist;
    };
    // One sentence covers these rows, whether the text fails to parse or parses to something else.
    // Shell is given as well, which shows that a bad plist is not quietly replaced by the
    // commands. A plist of spaces counts as given, unlike an empty one.
    const Row rows[] = {
        {"empty actions", "<plist version=\"1.0\"><dict><key>WFWorkflowActions</key><array/></dict></plist>"},
        {"actions a string", "<plist version=\"1.0\"><dict><key>WFWorkflowActions</key><string>x</string></dict></plist>"},
        {"no actions", "<plist version=\"1.0\"><dict><key>Other</key><true/></dict></plist>"},
        {"top level an array", "<plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"not a property list", "hello"},
        {"spaces only", "   "},
        {"nested too deep", "<plist version=\"1.0\"><dict><key>WFWorkflowActions</key><array>" +
                                [] {
                                    // The thousand arrays are closed again and sit inside a
                                    // non-empty actions array, so it is the depth alone that gets
                                    // this row refused.
                                    std::string deep;
                                    for (int i = 0; i < 1000; ++i) deep += "<array>";
                                    for (int i = 0; i < 1000; ++i) deep += "</array>";
                                    return deep;
                                }() +
                                "</array></dict></plist>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(errorText([&] { ServerTools::shortcutFile({"x", "echo hi", row.plist}); }), notAShortcut);
    }
    // A Shortcut is kept byte for byte, and shell is then ignored.
    EXPECT_EQ(ServerTools::shortcutFile({"x", "echo hi", minimalShortcut}), minimalShortcut);
}

TEST(ServerTools, ShellNeedsCommands) {
    const std::string error =
        "The arguments could not be read: Give shell (the commands to run) or plist (a whole Shortcut).";
    EXPECT_EQ(errorText([] { ServerTools::shortcutFile({"x", std::nullopt, std::nullopt}); }), error);
    // Commands made only of white space count as none.
    EXPECT_EQ(errorText([] { ServerTools::shortcutFile({"x", "\n \n\t", std::nullopt}); }), error);
    // An empty plist counts as absent, so the sentence asks for either argument and does not call
    // the plist invalid.
    EXPECT_EQ(errorText([] { ServerTools::shortcutFile({"x", std::nullopt, ""}); }), error);
}

TEST(ServerTools, AShellShortcutReadsBackWithItsElevenKeys) {
    // The empty plist falls through to shell. Blank lines around the script are dropped and the
    // one between the commands stays, so the Script value below is "git pull", a blank line, then
    // "make".
    const std::string bytes = ServerTools::shortcutFile({"x", "\n\ngit pull\n\nmake\n  \n", std::string()});
    plist_t raw = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    // The root owns the whole tree. Nodes fetched from it below are borrowed and must not be freed
    // on their own.
    std::unique_ptr<void, decltype(&plist_free)> root(raw, &plist_free);
    ASSERT_TRUE(root);
    ASSERT_EQ(plist_get_node_type(raw), PLIST_DICT);
    // The lookups below name eleven keys, so this size also shows that there are no others.
    EXPECT_EQ(plist_dict_get_size(raw), 11u);
    EXPECT_NE(bytes.find("<plist version=\"1.0\">"), std::string::npos);

    // plist_get_string_val hands over an allocated copy, which is freed here once it has been
    // copied into a string.
    auto string = [](plist_t node) {
        char* value = nullptr;
        plist_get_string_val(node, &value);
        std::string out = value ? value : "";
        free(value);
        return out;
    };
    auto integer = [](plist_t node) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return value;
    };
    auto boolean = [](plist_t node) {
        // Starts at 2, which is neither true nor false, so a missing or differently typed node
        // cannot pass for the 0 expected below.
        uint8_t value = 2;
        plist_get_bool_val(node, &value);
        return value;
    };
    EXPECT_EQ(string(plist_dict_get_item(raw, "WFWorkflowClientVersion")), "2605.0.6");
    EXPECT_EQ(integer(plist_dict_get_item(raw, "WFWorkflowMinimumClientVersion")), 900u);
    EXPECT_EQ(string(plist_dict_get_item(raw, "WFWorkflowMinimumClientVersionString")), "900");
    EXPECT_EQ(boolean(plist_dict_get_item(raw, "WFWorkflowHasOutputFallback")), 0);
    EXPECT_EQ(boolean(plist_dict_get_item(raw, "WFWorkflowHasShortcutInputVariables")), 0);
    plist_t icon = plist_dict_get_item(raw, "WFWorkflowIcon");
    EXPECT_EQ(integer(plist_dict_get_item(icon, "WFWorkflowIconGlyphNumber")), 61440u);
    // This value is above the signed 32-bit range, so it has to be stored and read as unsigned.
    EXPECT_EQ(integer(plist_dict_get_item(icon, "WFWorkflowIconStartColor")), 0xFEC418FFu);
    for (const char* key : {"WFWorkflowImportQuestions", "WFWorkflowInputContentItemClasses", "WFWorkflowTypes",
                            "WFQuickActionSurfaces"}) {
        SCOPED_TRACE(key);
        plist_t list = plist_dict_get_item(raw, key);
        // The type is checked first because the size of a node that is not an array also reads as
        // 0.
        ASSERT_EQ(plist_get_node_type(list), PLIST_ARRAY);
        EXPECT_EQ(plist_array_get_size(list), 0u);
    }
    plist_t actions = plist_dict_get_item(raw, "WFWorkflowActions");
    ASSERT_EQ(plist_array_get_size(actions), 1u);
    plist_t action = plist_array_get_item(actions, 0);
    EXPECT_EQ(plist_dict_get_size(action), 2u);
    EXPECT_EQ(string(plist_dict_get_item(action, "WFWorkflowActionIdentifier")), "is.workflow.actions.runshellscript");
    plist_t parameters = plist_dict_get_item(action, "WFWorkflowActionParameters");
    EXPECT_EQ(plist_dict_get_size(parameters), 4u);
    EXPECT_EQ(string(plist_dict_get_item(parameters, "Shell")), "/bin/zsh");
    EXPECT_EQ(string(plist_dict_get_item(parameters, "InputMode")), "to stdin");
    EXPECT_EQ(string(plist_dict_get_item(parameters, "Script")), "git pull\n\nmake");
    EXPECT_EQ(string(plist_dict_get_item(parameters, "Text")), "");
}

TEST(ServerTools, CreatedAnswerKeysAreSorted) {
    // The fields are given as name, address, opened, message, while the encoded keys come out in
    // alphabetical order. Slashes are escaped in the name and in the address alike.
    ServerTools::CreatedAnswer answer{"a/b", "shortcuts://run-shortcut?name=a/b", false, "m"};
    EXPECT_EQ(answer.encoded(), "{\n"
                                "  \"address\" : \"shortcuts:\\/\\/run-shortcut?name=a\\/b\",\n"
                                "  \"message\" : \"m\",\n"
                                "  \"name\" : \"a\\/b\",\n"
                                "  \"opened\" : false\n"
                                "}");
}
