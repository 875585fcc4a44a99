#include "Tools/Server/ServerToolRunner.hpp"

#include "Support/JSONReader.hpp"
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Common/ToolError.hpp"

#include "support/ReadFile.hpp"

#include <gtest/gtest.h>

#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vellquin;
using vellquin::testing::readFile;
namespace fs = std::filesystem;

namespace {

// Records every command as one line and answers as set up; "sign" copies
// the unsigned file to the signed path unless told not to.
class StandInRunner : public ShortcutCommandRunner {
public:
    bool available() const override { return true; }
    Result run(const std::string& program, const std::vector<std::string>& arguments,
               std::optional<Stream> read) override {
        std::string line = program;
        for (const std::string& argument : arguments) line += " " + argument;
        // The suffix records which stream the caller asked to read back: listing is expected with
        // " >out", signing with " >err", and opening with none.
        line += read == Stream::standardOutput ? " >out" : read == Stream::standardError ? " >err" : "";
        calls.push_back(line);
        if (arguments.at(0) == "list") return {0, listed};
        if (arguments.at(0) == "sign") {
            // Positions 4 and 6 fit "sign -m anyone -i in -o out" counted from "sign" as 0.
            // copy_file throws when the target exists, so an earlier signed file must be removed
            // before signing starts.
            if (signs) fs::copy_file(arguments.at(4), arguments.at(6));
            return {signStatus, signError};
        }
        return {openStatus, {}};
    }

    std::vector<std::string> calls;
    std::string listed;
    // Kept apart from signStatus so that a test can have a file written with a failing status, or
    // a zero status with no file.
    bool signs = true;
    int signStatus = 0;
    std::string signError;
    int openStatus = 0;
};

class ServerToolRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vellquin-servertools-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp = pattern;
    }
    void TearDown() override { fs::remove_all(tmp); }

    ServerToolRunner runner(ShortcutCommandRunner& commands) {
        // The callback captures the fixture and copies the line, since a string_view may not
        // outlive the call.
        return ServerToolRunner(commands, [this](std::string_view line) { logged.emplace_back(line); }, tmp, getuid());
    }
    std::string folder() const { return tmp + "/Vellquin-" + std::to_string(getuid()) + "/vellquin-mcp-shortcuts"; }

    // Turns the exception into its text so that tests can compare the exact sentence; a call that
    // throws nothing yields "(no error)" and fails that comparison.
    std::string failure(ServerToolRunner& tools, const ToolProtocol::Arguments& arguments) {
        try {
            tools.call("create_apple_shortcut", arguments);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(no error)";
    }

    std::string tmp;
    std::vector<std::string> logged;
};

} // namespace

TEST_F(ServerToolRunnerTest, ListingRunsTheShortcutsCommand) {
    StandInRunner commands;
    commands.listed = "Deploy\n";
    ServerToolRunner tools = runner(commands);
    // "dep" matches "Deploy" whatever the case, so the filtered answer equals the unfiltered one
    // for the same listing.
    EXPECT_EQ(tools.call("list_apple_shortcuts", R"({"query":"dep"})"), ServerTools::appleShortcuts("Deploy\n", std::nullopt));
    EXPECT_EQ(commands.calls, std::vector<std::string>{"/usr/bin/shortcuts list >out"});
    EXPECT_TRUE(logged.empty());
}

TEST_F(ServerToolRunnerTest, WithoutTheCommandsListingAnswersNoneAndLogs) {
    ServerToolRunner tools = runner(ShortcutCommandRunner::unavailable());
    // Listing does not throw here: it answers as for an empty listing, and the reason goes to the
    // log alone.
    EXPECT_EQ(tools.call("list_apple_shortcuts", std::nullopt), ServerTools::appleShortcuts("", std::nullopt));
    EXPECT_EQ(logged, std::vector<std::string>{
                          "shortcuts list could not run: Apple Shortcuts are not available on this computer."});
}

TEST_F(ServerToolRunnerTest, WithoutTheCommandsCreatingFailsBeforeWritingAnything) {
    ServerToolRunner tools = runner(ShortcutCommandRunner::unavailable());
    // Argument checks come first.
    EXPECT_EQ(failure(tools, R"({"name":"x"})"),
              "The arguments could not be read: Give shell (the commands to run) or plist (a whole Shortcut).");
    // With shell given the arguments pass, so this call gets as far as the check for the commands.
    EXPECT_EQ(failure(tools, R"({"name":"x","shell":"ls"})"),
              "Apple Shortcuts are not available on this computer, so the Shortcut could not be made.");
    EXPECT_TRUE(fs::is_empty(tmp));
}

TEST_F(ServerToolRunnerTest, CreatingWritesSignsAndOpens) {
    StandInRunner commands;
    ServerToolRunner tools = runner(commands);
    // The slash becomes "-" in the file names only; the answer and the Shortcut keep the name as
    // given, outer spaces included. The script loses its final line break.
    const std::string answer = tools.call("create_apple_shortcut", R"({"name":" Build/test ","shell":"make\n"})");

    const std::string unsignedFile = folder() + "/ Build-test .unsigned.shortcut";
    const std::string signedFile = folder() + "/ Build-test .shortcut";
    EXPECT_EQ(commands.calls, (std::vector<std::string>{
                                  "/usr/bin/shortcuts sign -m anyone -i " + unsignedFile + " -o " + signedFile + " >err",
                                  "/usr/bin/open " + signedFile,
                              }));
    EXPECT_EQ(readFile(unsignedFile), ServerTools::shortcutFile({" Build/test ", "make", std::nullopt}));
    EXPECT_EQ(answer, "{\n"
                      "  \"address\" : \"shortcuts:\\/\\/run-shortcut?name=%20Build\\/test%20\",\n"
                      "  \"message\" : \"Shortcuts is showing \u201C Build\\/test \u201D and asking the person to add "
                      "it. Nothing is installed until they do. Once they have, propose a Vellquin link that runs it: "
                      "add_shortcuts with a url target of shortcuts:\\/\\/run-shortcut?name=%20Build\\/test%20 and "
                      "openMode system.\",\n"
                      "  \"name\" : \" Build\\/test \",\n"
                      "  \"opened\" : true\n"
                      "}");
    // Private all the way down.
    for (const std::string& path : {tmp + "/Vellquin-" + std::to_string(getuid()), folder()}) {
        // lstat looks at the path itself, so a symbolic link put there would not pass for the
        // folder it points to.
        struct stat info {};
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
    }
}

TEST_F(ServerToolRunnerTest, OpenFailingStillAnswers) {
    StandInRunner commands;
    commands.openStatus = 1;
    ServerToolRunner tools = runner(commands);
    Json answer = JSONReader::parse(tools.call("create_apple_shortcut", R"({"name":"x","shell":"ls"})"));
    // The signed file exists by then, so a failing open is reported as a value in the answer and
    // not thrown.
    EXPECT_EQ(answer["opened"], false);
}

TEST_F(ServerToolRunnerTest, SigningFailuresCarryTheCommandsWords) {
    struct Row {
        const char* name;
        bool signs;
        int status;
        std::string said;
        std::string error;
    };
    const Row rows[] = {
        {"non-zero status", true, 1, "  Error: bad\n", "The Shortcut could not be signed: Error: bad"},
        {"no signed file", false, 0, "", "The Shortcut could not be signed: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StandInRunner commands;
        commands.signs = row.signs;
        commands.signStatus = row.status;
        commands.signError = row.said;
        ServerToolRunner tools = runner(commands);
        fs::create_directories(folder());
        // create_directories follows the umask, which may let others in. Both levels are closed to
        // them here, or the runner would refuse the folder before it came to signing.
        fs::permissions(fs::path(folder()).parent_path(), fs::perms::owner_all);
        fs::permissions(folder(), fs::perms::owner_all);
        std::ofstream(folder() + "/x.shortcut") << "earlier";
        EXPECT_EQ(failure(tools, R"({"name":"x","shell":"ls"})"), row.error);
        // One call means that signing was tried and opening was not reached.
        EXPECT_EQ(commands.calls.size(), 1u);
        EXPECT_TRUE(fs::exists(folder() + "/x.unsigned.shortcut"));
        // The earlier signed file is gone whatever signing did.
        EXPECT_NE(readFile(folder() + "/x.shortcut"), "earlier");
    }
}

TEST_F(ServerToolRunnerTest, AFolderOthersCanEnterIsNotWrittenTo) {
    StandInRunner commands;
    ServerToolRunner tools = runner(commands);
    const std::string parent = tmp + "/Vellquin-" + std::to_string(getuid());
    fs::create_directory(parent);
    // Set explicitly because the umask would otherwise narrow the mode. The runner must refuse the
    // folder as it stands, before it makes the inner folder or runs a command.
    fs::permissions(parent, fs::perms::all);
    EXPECT_EQ(failure(tools, R"({"name":"x","shell":"ls"})"),
              "\u201C" + parent + "\u201D is not a private folder of this user, so no Shortcut was written there.");
    EXPECT_TRUE(fs::is_empty(parent));
    EXPECT_TRUE(commands.calls.empty());
}

TEST_F(ServerToolRunnerTest, OtherNamesAreNotItsTools) {
    StandInRunner commands;
    ServerToolRunner tools = runner(commands);
    EXPECT_THROW(tools.call("list_bars", std::nullopt), ToolError);
}
