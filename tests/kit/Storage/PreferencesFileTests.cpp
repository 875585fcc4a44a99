/*
 * Checks a settings file in which a value is stored under its key as a small JSON object tagged
 * with its type. A test usually writes through one PreferencesFile and then opens a second on the
 * same path, which reads the file afresh and so stands for a restart; others plant bytes, a folder
 * or a pipe at the path before opening. Nothing here turns the executor, so what is found on disk
 * after a set() was written inside that call. The last test first runs SettingsFolder::prepare,
 * which must leave a usable folder.
 */
#include "Storage/PreferencesFile.hpp"
#include "Storage/SettingsFolder.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"

#include "TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace vellquin;
using vellquin::testing::modeOf;
using vellquin::testing::readText;
using vellquin::testing::TemporaryFolder;
using vellquin::testing::writeText;

namespace {
namespace fs = std::filesystem;

class PreferencesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is static and holds a pointer to this fixture, so TearDown has to take it away
        // before the fixture is destroyed; a line logged later would otherwise reach freed memory.
        Log::setSink([this](const Log::Line& line) { logged.push_back(line.message); });
    }
    void TearDown() override { Log::setSink(nullptr); }

    // The fixture does not make the Vellquin folder. A test that plants something at this path
    // creates the parent first, and otherwise the first set() has to make it.
    fs::path file() const { return folder / "Vellquin" / "settings.json"; }

    TemporaryFolder folder;
    ManualExecutor executor;
    std::vector<std::string> logged;
};

TEST_F(PreferencesFileTest, StandardPathFollowsXDGConfigHome) {
    struct Row {
        const char* name;
        std::optional<std::string> xdgConfigHome;
        const char* expected;
    };
    const Row rows[] = {
        {"set", "/config", "/config/Vellquin/settings.json"},
        {"unset", std::nullopt, "/home/p/.config/Vellquin/settings.json"},
        {"empty", "", "/home/p/.config/Vellquin/settings.json"},
        {"relative, which the XDG rules ignore", "config", "/home/p/.config/Vellquin/settings.json"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PreferencesFile::standardPath({row.xdgConfigHome, "/home/p"}), fs::path(row.expected));
    }
}

// The braces destroy the first instance before the second one opens, so the values read below can
// only have come through the file. The writes are asserted, since a failed one would make the
// reads after it say nothing.
TEST_F(PreferencesFileTest, EveryTypeReadsBackAsItself) {
    {
        PreferencesFile preferences(file(), executor);
        ASSERT_TRUE(preferences.set("flag", true));
        ASSERT_TRUE(preferences.set("count", std::int64_t{786432}));
        ASSERT_TRUE(preferences.set("width", 2.0));
        ASSERT_TRUE(preferences.set("half", 320.5));
        ASSERT_TRUE(preferences.set("name", std::string("dark")));
        ASSERT_TRUE(preferences.set("bytes", Bytes{'{', '}'}));
        ASSERT_TRUE(preferences.set("empty", Bytes{}));
    }
    PreferencesFile preferences(file(), executor);
    EXPECT_EQ(preferences.boolean("flag"), true);
    EXPECT_EQ(preferences.integer("count"), 786432);
    // 2.0 is written as 2 but stays a double.
    EXPECT_EQ(preferences.real("width"), 2.0);
    // The stored tag decides the type, not the look of the number: the file holds 2 under a double
    // tag, and asking for an integer gives nothing instead of 2.
    EXPECT_EQ(preferences.integer("width"), std::nullopt);
    EXPECT_EQ(preferences.real("half"), 320.5);
    EXPECT_EQ(preferences.string("name"), "dark");
    EXPECT_EQ(preferences.data("bytes"), (Bytes{'{', '}'}));
    EXPECT_EQ(preferences.data("empty"), Bytes{});
    // No type turns into another.
    EXPECT_EQ(preferences.integer("flag"), std::nullopt);
    EXPECT_EQ(preferences.boolean("count"), std::nullopt);
    EXPECT_EQ(preferences.data("name"), std::nullopt);
    EXPECT_EQ(preferences.string("bytes"), std::nullopt);
}

TEST_F(PreferencesFileTest, WritesTheWholeFileAtOnceWithItsTypes) {
    PreferencesFile preferences(file(), executor);
    EXPECT_FALSE(fs::exists(file())) << "reading writes nothing";
    // Set in the opposite order to the text expected below: keys are written sorted, so appearance
    // comes out first although it was set second.
    preferences.set("blocksAds", false);
    preferences.set("appearance", std::string("dark"));
    // No executor turn needed: the write happened inside set().
    EXPECT_EQ(readText(file()), "{\n"
                                "  \"appearance\" : {\n"
                                "    \"string\" : \"dark\"\n"
                                "  },\n"
                                "  \"blocksAds\" : {\n"
                                "    \"bool\" : false\n"
                                "  }\n"
                                "}");
    EXPECT_EQ(modeOf(file()), 0600);
    EXPECT_EQ(modeOf(file().parent_path()), 0700);
}

// An entry can be present without being readable. Here one has an unknown tag, one is no object at
// all, one carries two tags, one holds invalid Base64, and one is 2^64 - 1, above the largest
// signed 64-bit integer, 9223372036854775807. contains() says yes for them while value() gives
// nothing, so a caller must not take nullopt to mean that the key is free.
TEST_F(PreferencesFileTest, EntriesItDoesNotUnderstandSurviveEveryWrite) {
    fs::create_directories(file().parent_path());
    writeText(file(), R"({
  "drawerWidth" : { "double" : 280 },
  "future" : { "colour" : "#ff0000" },
  "plain" : 5,
  "twoTags" : { "bool" : true, "int" : 1 },
  "badData" : { "data" : "not base64!" },
  "tooBig" : { "int" : 18446744073709551615 }
})");
    PreferencesFile preferences(file(), executor);
    for (const char* key : {"future", "plain", "twoTags", "badData", "tooBig"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(preferences.contains(key));
        EXPECT_EQ(preferences.value(key), std::nullopt);
    }
    // Both calls rewrite the whole file, so entries that were not understood have to be carried
    // through each write in their raw form; keeping only the decoded values would drop them.
    preferences.set("blocksAds", true);
    preferences.remove("drawerWidth");

    PreferencesFile again(file(), executor);
    EXPECT_EQ(again.boolean("blocksAds"), true);
    EXPECT_FALSE(again.contains("drawerWidth"));
    Json document = Json::parse(*readText(file()));
    EXPECT_EQ(document["future"], Json::parse(R"({ "colour" : "#ff0000" })"));
    EXPECT_EQ(document["plain"], 5);
    EXPECT_EQ(document["twoTags"], Json::parse(R"({ "bool" : true, "int" : 1 })"));
    EXPECT_EQ(document["badData"], Json::parse(R"({ "data" : "not base64!" })"));
}

TEST_F(PreferencesFileTest, SettingTheSameValueWritesAgain) {
    PreferencesFile preferences(file(), executor);
    preferences.set("flag", true);
    // With the file gone, only a real write can bring it back, so a shortcut that skips an
    // unchanged value would show here.
    fs::remove(file());
    preferences.set("flag", true);
    EXPECT_TRUE(fs::exists(file()));
}

TEST_F(PreferencesFileTest, ANumberWithoutJSONFormIsRefused) {
    PreferencesFile preferences(file(), executor);
    preferences.set("width", 1.5);
    // JSON has no notation for infinity or NaN. set() returns false for them and leaves the value
    // held before, here 1.5, in place.
    EXPECT_FALSE(preferences.set("width", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(preferences.set("width", std::nan("")));
    EXPECT_EQ(preferences.real("width"), 1.5);
    // Changing another key writes the whole file again, which shows that the refused numbers did
    // not stay in memory to reach the disk with a later write.
    preferences.set("other", true);
    EXPECT_EQ(PreferencesFile(file(), executor).real("width"), 1.5);
}

TEST_F(PreferencesFileTest, ADamagedFileIsCopiedAsideAndTheRestStartsEmpty) {
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        {"not JSON", "{ \"blocksAds\" : "},
        {"not an object", "[1, 2]"},
        {"not UTF-8", "{ \"a\" : \"\xff\" }"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the .corrupt copy of the row before, which could otherwise be mistaken for this
        // row's.
        fs::remove_all(file().parent_path());
        fs::create_directories(file().parent_path());
        writeText(file(), row.bytes);
        PreferencesFile preferences(file(), executor);
        EXPECT_FALSE(preferences.contains("blocksAds"));
        EXPECT_EQ(readText(file().string() + ".corrupt"), row.bytes);
        // Told, with its copy, so the app can say the settings were reset.
        ASSERT_TRUE(preferences.damage());
        EXPECT_EQ(preferences.damage()->copy, fs::path(file().string() + ".corrupt"));
        EXPECT_FALSE(preferences.damage()->error.empty());
        preferences.set("blocksAds", false);
        EXPECT_EQ(PreferencesFile(file(), executor).boolean("blocksAds"), false);
        EXPECT_FALSE(PreferencesFile(file(), executor).damage());
    }
}

TEST_F(PreferencesFileTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    // A folder or a named pipe at the file's place reads as an I/O failure,
    // not as damage, and a pipe is not waited on.
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        fs::file_type type;
    };
    const Row rows[] = {
        {"a folder", [](const fs::path& f) { fs::create_directories(f); }, fs::file_type::directory},
        {"a named pipe",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
         },
         fs::file_type::fifo},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(file());
        row.make(file());
        PreferencesFile preferences(file(), executor);
        // Unlike damage, a failed read leaves unknown what the path holds, so the store changes
        // its value in memory only and reports the write as not saved.
        preferences.set("blocksAds", true);
        EXPECT_EQ(fs::symlink_status(file()).type(), row.type);
        EXPECT_FALSE(fs::exists(file().string() + ".corrupt"));
        EXPECT_EQ(preferences.lastSaveError(),
                  "The file \u201Csettings.json\u201D wasn\u2019t saved because it couldn\u2019t be read.");
        // The value still holds for this run.
        EXPECT_EQ(preferences.boolean("blocksAds"), true);
    }
}

TEST_F(PreferencesFileTest, OpeningRemovesTheTemporariesOfWritesCutShortEarlier) {
    fs::create_directories(file().parent_path());
    // Both names follow the pattern of a write's temporary: a dot, the file's name and six
    // characters. Age alone tells them apart; the fresh one might belong to a write still under
    // way elsewhere and has to stay.
    const fs::path old = file().parent_path() / ".settings.json.a1B2c3";
    const fs::path fresh = file().parent_path() / ".settings.json.d4E5f6";
    writeText(old, "{");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
    writeText(fresh, "{");
    PreferencesFile preferences(file(), executor);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
}

} // namespace

// Whatever stands where the settings folder goes, a folder is there
// afterwards that the settings are written to and read back from; what was
// in the way is kept beside it and said once.
TEST_F(PreferencesFileTest, AnythingInPlaceOfTheFolderIsSetAsideForAFreshOne) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        // Whether the thing in the way must be moved to Vellquin.corrupt; a folder, or a link that
        // leads to one, is used as it stands.
        bool setAside;
    };
    const Row rows[] = {
        {"nothing", [](const fs::path&) {}, false},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }, false},
        {"a link to a folder",
         [](const fs::path& at) {
             fs::create_directory(at.parent_path() / "elsewhere");
             fs::create_directory_symlink("elsewhere", at);
         },
         false},
        {"a file", [](const fs::path& at) { writeText(at, "in the way"); }, true},
        {"a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true},
        {"a link to nothing", [](const fs::path& at) { fs::create_symlink("gone", at); }, true},
        {"a folder it may not open",
         [](const fs::path& at) {
             fs::create_directory(at);
             // Root passes over permission bits and can open this folder anyway, so the row
             // expects a move only when the tests run as another user.
             fs::permissions(at, fs::perms::none);
         },
         ::geteuid() != 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder own;
        const fs::path settings = own / "Vellquin" / "settings.json";
        row.make(settings.parent_path());
        const std::optional<std::string> said = SettingsFolder::prepare(settings);
        EXPECT_EQ(said.has_value(), row.setAside) << said.value_or("");
        if (row.setAside) {
            EXPECT_NE(said->find((own / "Vellquin.corrupt").string()), std::string::npos) << *said;
            // Asks about the entry itself: for the link to nothing, an exists() on the plain path
            // would follow the link and answer no.
            EXPECT_TRUE(fs::exists(fs::symlink_status(own / "Vellquin.corrupt")));
            // So the test's folder can be emptied.
            if (fs::is_directory(fs::symlink_status(own / "Vellquin.corrupt"))) {
                fs::permissions(own / "Vellquin.corrupt", fs::perms::owner_all);
            }
        }
        {
            PreferencesFile file(settings, executor);
            EXPECT_TRUE(file.set("kept", true));
        }
        PreferencesFile again(settings, executor);
        EXPECT_EQ(again.boolean("kept"), true);
        // A second look finds the folder as it should be.
        EXPECT_EQ(SettingsFolder::prepare(settings), std::nullopt);
        if (fs::exists(settings.parent_path())) fs::permissions(settings.parent_path(), fs::perms::owner_all);
    }
}
