// The feedback form's address and the system version it carries.
#include "Support/FeedbackForm.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vellquin;

namespace {

const std::string base(FeedbackForm::address);

class OSRelease : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the folder's name, so tests of this fixture do not
        // share one.
        dir = std::filesystem::temp_directory_path() /
              ("vellquin-os-release-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Each call replaces the same file. The stream is a temporary, so it is flushed and closed at
    // the end of its statement, before the path is handed to a reader.
    std::string write(const std::string& contents) {
        std::string path = dir / "os-release";
        std::ofstream(path) << contents;
        return path;
    }

    std::filesystem::path dir;
};

} // namespace

TEST(FeedbackForm, URLCarriesBothVersions) {
    struct Row {
        const char* name;
        const char* app;
        const char* system;
        std::string query;
    };
    // Values are percent-encoded byte by byte, so é gives %C3%A9. &, = and # must not reach the
    // query bare, or a value could add an item or end the query: 1&usp=x becomes 1%26usp%3Dx.
    // Slashes and brackets may stand in a query and stay as they are.
    const Row rows[] = {
        {"plain", "1.4", "12", "usp=pp_url&entry.1770075866=1.4&entry.1625293163=12"},
        {"empty app version", "", "14.5", "usp=pp_url&entry.1770075866=&entry.1625293163=14.5"},
        {"spaces and slashes", "1.0 (7)", "Debian GNU/Linux 12 (bookworm)",
         "usp=pp_url&entry.1770075866=1.0%20(7)&entry.1625293163=Debian%20GNU/Linux%2012%20(bookworm)"},
        {"no value adds an item", "1&usp=x", "a=b+c#d%",
         "usp=pp_url&entry.1770075866=1%26usp%3Dx&entry.1625293163=a%3Db%2Bc%23d%25"},
        {"non-ASCII bytes", "é", "\n", "usp=pp_url&entry.1770075866=%C3%A9&entry.1625293163=%0A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        URL url = FeedbackForm::url(row.app, row.system);
        EXPECT_EQ(url.text(), base + "?" + row.query);
        EXPECT_EQ(url.query(), row.query);
        EXPECT_EQ(url.fragment(), std::nullopt);
    }
    // The address has no query of its own, which is why the expected text can join the two with a
    // question mark.
    EXPECT_EQ(URL::parse(base)->query(), std::nullopt);
}

TEST(FeedbackForm, VersionText) {
    // A patch of zero is dropped but a minor of zero is kept, so 26, 0, 0 gives 26.0 and not 26.
    EXPECT_EQ(FeedbackForm::macOSVersion(14, 5, 0), "14.5");
    EXPECT_EQ(FeedbackForm::macOSVersion(15, 1, 1), "15.1.1");
    EXPECT_EQ(FeedbackForm::macOSVersion(26, 0, 0), "26.0");
}

TEST_F(OSRelease, SystemVersionIsVersionIDElsePrettyName) {
    struct Row {
        const char* name;
        std::string contents;
        std::string expected;
    };
    // Either kind of quote is removed and an escaped quote inside is restored. An empty VERSION_ID
    // counts as none and gives way to PRETTY_NAME, and of repeated keys the last one holds.
    const Row rows[] = {
        {"version id", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\n", "12"},
        {"single quotes", "VERSION_ID='22.04'\n", "22.04"},
        {"bare", "VERSION_ID=39", "39"},
        {"no version id", "NAME=Arch\nPRETTY_NAME=\"Arch Linux\"\n", "Arch Linux"},
        {"empty version id", "VERSION_ID=\"\"\nPRETTY_NAME=\"Rolling \\\"edge\\\"\"\n", "Rolling \"edge\""},
        {"neither", "NAME=Thing\n# comment\n\ngarbage\n", ""},
        {"last one counts", "VERSION_ID=1\nVERSION_ID=2\n", "2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FeedbackForm::systemVersion(write(row.contents)), row.expected);
    }
    // A file that cannot be opened gives the same empty text as one with neither key.
    EXPECT_EQ(FeedbackForm::systemVersion((dir / "missing").string()), "");
}
