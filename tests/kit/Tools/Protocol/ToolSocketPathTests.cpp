#include "Tools/Protocol/ToolSocketPath.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace vellquin;
namespace fs = std::filesystem;

namespace {

class ToolSocketPathTest : public ::testing::Test {
public:
    void SetUp() override {
        char pattern[] = "/tmp/vellquin-socketpath-XXXXXX";
        // mkdtemp writes the real name over the X's, so pattern must be a writable array and is
        // copied to root only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directory(root + "/run");
        fs::create_directory(root + "/tmp");
        environment.userRuntimeRoot = root + "/run";
        environment.temporaryDirectory = root + "/tmp";
        environment.uid = getuid();
    }
    void TearDown() override { fs::remove_all(root); }

    std::string userFolder() const { return root + "/run/" + std::to_string(environment.uid); }
    std::string fallback() const { return root + "/tmp/Vellquin-" + std::to_string(environment.uid); }

    std::string root;
    ToolSocketPath::Environment environment;
};

} // namespace

TEST_F(ToolSocketPathTest, TheRuntimeDirectoryNamesTheSocket) {
    environment.runtimeDirectory = "/run/user/1000";
    EXPECT_EQ(ToolSocketPath::path(environment), "/run/user/1000/vellquin/vellquin.sock");
    EXPECT_EQ(ToolSocketPath::folder(environment), "/run/user/1000/vellquin");
}

TEST_F(ToolSocketPathTest, WithoutARuntimeDirectoryTheFolderIsChosenSafely) {
    struct Row {
        const char* name;
        std::function<void(ToolSocketPathTest&)> prepare;
        // "user": /run/user/<uid>; "fallback": the temporary folder's; "": none.
        std::string expected;
    };
    const Row rows[] = {
        {"the user's own private folder",
         [](ToolSocketPathTest& t) { ASSERT_EQ(mkdir(t.userFolder().c_str(), 0700), 0); }, "user"},
        {"no user folder: the fallback is made", [](ToolSocketPathTest&) {}, "fallback"},
        {"a user folder open to others",
         [](ToolSocketPathTest& t) {
             ASSERT_EQ(mkdir(t.userFolder().c_str(), 0700), 0);
             // The umask trims the mode given to mkdir but not the one given to chmod, so the
             // wider mode is set in a second step.
             chmod(t.userFolder().c_str(), 0755);
         },
         "fallback"},
        {"a user folder that is a symbolic link",
         [](ToolSocketPathTest& t) {
             ASSERT_EQ(mkdir((t.root + "/real").c_str(), 0700), 0);
             fs::create_directory_symlink(t.root + "/real", t.userFolder());
         },
         "fallback"},
        {"a fallback open to others is refused",
         [](ToolSocketPathTest& t) {
             ASSERT_EQ(mkdir(t.fallback().c_str(), 0700), 0);
             chmod(t.fallback().c_str(), 0777);
         },
         ""},
        {"a fallback that is a symbolic link is refused",
         [](ToolSocketPathTest& t) {
             ASSERT_EQ(mkdir((t.root + "/elsewhere").c_str(), 0700), 0);
             fs::create_directory_symlink(t.root + "/elsewhere", t.fallback());
         },
         ""},
        {"a fallback that is a file is refused",
         [](ToolSocketPathTest& t) { ASSERT_EQ(std::system(("touch " + t.fallback()).c_str()), 0); }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The framework has already run SetUp once. Running the pair again gives each row an empty
        // root, so a fallback made by one row can't decide the next; the last root goes in the
        // framework's own TearDown.
        TearDown();
        SetUp();
        row.prepare(*this);
        // Stays without a value for rows that expect "", which is how a refusal compares equal.
        std::optional<std::string> expected;
        if (row.expected == "user") expected = userFolder() + "/vellquin/vellquin.sock";
        if (row.expected == "fallback") expected = fallback() + "/vellquin/vellquin.sock";
        EXPECT_EQ(ToolSocketPath::path(environment), expected);
        if (row.expected == "fallback") {
            struct stat info {};
            // lstat doesn't follow a link, so the mode read is that of the entry itself; the mask
            // drops the file type bits.
            ASSERT_EQ(lstat(fallback().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

TEST_F(ToolSocketPathTest, AFolderOfAnotherUserIsNotUsed) {
    // Both folders belong to the test's user, not to the one asked about.
    environment.uid += 4242;
    // Both helpers build their names from the changed uid, so the folders are where path looks and
    // have the private mode. Only their owner is wrong.
    ASSERT_EQ(mkdir(userFolder().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(fallback().c_str(), 0700), 0);
    EXPECT_EQ(ToolSocketPath::path(environment), std::nullopt);
}

TEST(ToolSocketPath, AddressesFitSunPathOrAreRefused) {
    // sun_path holds 108 bytes on Linux, so 107 characters and the closing null just fit.
    const std::string fits(107, 'a');
    std::optional<ToolSocketPath::Address> address = ToolSocketPath::address(fits);
    ASSERT_TRUE(address);
    EXPECT_EQ(address->address.sun_family, AF_UNIX);
    EXPECT_EQ(std::string(address->address.sun_path), fits);
    EXPECT_EQ(address->length, offsetof(sockaddr_un, sun_path) + 108);

    EXPECT_FALSE(ToolSocketPath::address(std::string(108, 'a')));
    // The explicit count of 8 keeps the null and the "b" after it; without it the string would end
    // at "/tmp/a".
    EXPECT_FALSE(ToolSocketPath::address(std::string("/tmp/a\0b", 8)));
    EXPECT_FALSE(ToolSocketPath::address(""));
}
