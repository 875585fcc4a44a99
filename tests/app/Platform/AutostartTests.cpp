/*
 * Tests the desktop entry that starts the program with the session, using real files in a folder
 * of its own for each test. Entries are written, switched off, damaged or replaced by things that
 * are no regular file, and each time the object is asked whether it counts as enabled. The last
 * test goes a step further and launches the written entries through GIO, so the quoting of the
 * program's path is judged by what actually runs.
 */
#include "Platform/Autostart.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "support/ReadFile.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

using namespace vellquin;
using namespace vellquin::testing;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder named after it below testRoot(). The folder is removed but not created
// in SetUp, so a test that calls enable() first also proves that enabling makes the folder.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testRoot() / ("autostart-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    void writeEntry(const std::string& text) {
        fs::create_directories(folder);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(folder / Autostart::fileName) << text;
    }

    fs::path folder;
};

} // namespace

TEST_F(AutostartTest, EnableWritesTheEntryAndDisableRemovesIt) {
    Autostart autostart(folder, "/usr/bin/vellquin");
    EXPECT_FALSE(autostart.isEnabled());
    // enable() and disable() return something that tests true on failure, so ASSERT_FALSE here
    // means that it worked.
    ASSERT_FALSE(autostart.enable());
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_EQ(autostart.file(), folder / "com.tessaloven.Vellquin.desktop");
    EXPECT_EQ(readFile(autostart.file()), "[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=Vellquin\n"
                                          "Exec=/usr/bin/vellquin\n"
                                          "Icon=com.tessaloven.Vellquin\n"
                                          "Terminal=false\n"
                                          "X-GNOME-Autostart-enabled=true\n");
    // Enabling twice keeps one entry; no temporary file is left beside it.
    ASSERT_FALSE(autostart.enable());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    ASSERT_FALSE(autostart.disable());
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_FALSE(fs::exists(autostart.file()));
    EXPECT_FALSE(autostart.disable()) << "disabling what is off is fine";
}

TEST_F(AutostartTest, EntriesSwitchedOffBySessionSettingsCountAsOff) {
    struct Row {
        const char* name;
        std::string text;
        bool enabled;
    };
    // A missing GNOME key counts as on, while a false key, Hidden=true or the lack of a [Desktop
    // Entry] group counts as off.
    const Row rows[] = {
        {"ours", Autostart::entry("vellquin"), true},
        {"switched off in GNOME's settings",
         "[Desktop Entry]\nType=Application\nExec=vellquin\nX-GNOME-Autostart-enabled=false\n", false},
        {"hidden", "[Desktop Entry]\nType=Application\nExec=vellquin\nHidden=true\n", false},
        {"without GNOME's key", "[Desktop Entry]\nType=Application\nExec=vellquin\n", true},
        {"not a desktop entry", "garbage\n", false},
        {"another group only", "[Something]\nExec=vellquin\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeEntry(row.text);
        EXPECT_EQ(Autostart(folder, "vellquin").isEnabled(), row.enabled);
    }
}

// GLib would open a named pipe and wait for a writer; the app would hang at
// start with SIGTERM unanswered.
TEST_F(AutostartTest, AnEntryThatIsNoRegularFileIsOffWithoutWaitingAndEnablingReplacesIt) {
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> make;
        // Where this is false, only the reading is tested and the loop goes on before enable() is
        // called.
        bool replacedOnEnable;
    };
    const Row rows[] = {
        {"a named pipe", [](const fs::path& entry) { ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0); }, true},
        {"a link to an endless device", [](const fs::path& entry) { fs::create_symlink("/dev/zero", entry); }, false},
        {"a folder", [](const fs::path& entry) { fs::create_directory(entry); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row makes its own object at the same path, and mkfifo or a new link would fail if
        // the one from the row before were still there.
        fs::remove_all(folder);
        fs::create_directories(folder);
        Autostart autostart(folder, "/usr/bin/vellquin");
        row.make(autostart.file());
        EXPECT_FALSE(autostart.isEnabled());
        if (!row.replacedOnEnable) continue;
        ASSERT_FALSE(autostart.enable());
        // symlink_status does not follow links, so this looks at the entry itself.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(autostart.file())));
        EXPECT_TRUE(autostart.isEnabled());
    }
}

TEST_F(AutostartTest, TheDefaultFolderIsUnderTheConfigHome) {
    EXPECT_EQ(Autostart::defaultFolder(), testRoot() / "config" / "autostart");
    EXPECT_EQ(Autostart().file(), testRoot() / "config" / "autostart" / "com.tessaloven.Vellquin.desktop");
}

// The session starts the entry as GIO does: the program at an awkward path
// must start, and only it.
TEST_F(AutostartTest, ProgramsAtAwkwardPathsStartAsWritten) {
    // Each name becomes a folder in the program's path, for example "with space/vellquin", so the
    // awkward character must survive the quoting in the Exec line.
    const char* names[] = {"plain",        "with space",     "quote\"and'apostrophe", "dollar$HOME",
                           "back\\slash", "semi;colon&amp", "back`tick`",            "tab\there"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path program = folder / name / "vellquin";
        fs::create_directories(program.parent_path());
        // The script writes its argument count to a file beside itself. A path split at a space or
        // a stray argument would leave no such file, or a count other than 0.
        std::ofstream(program) << "#!/bin/sh\necho \"$#\" > \"$0.ran\"\n";
        fs::permissions(program, fs::perms::owner_all);
        Autostart autostart(folder, program.string());
        ASSERT_FALSE(autostart.enable());

        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(autostart.file().c_str());
        ASSERT_NE(info, nullptr);
        GError* error = nullptr;
        EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(info);
        const fs::path ran = program.string() + ".ran";
        // The launch returns without waiting for the script, and the shell creates the file before
        // echo fills it, so existence alone would be too early to read.
        EXPECT_TRUE(iterateUntil([&] { return fs::exists(ran) && fs::file_size(ran) > 0; }));
        EXPECT_EQ(readFile(ran), "0\n") << "the program got no stray arguments";
    }
}
