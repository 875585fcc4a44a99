// The vellquin program as a child process on a private home folder: what it
// writes on a first and a later start, a second launch handing its
// arguments to the first, an alert with a parent window, a clean quit on
// SIGTERM and SIGINT, and the help and version answers.

#include "App/AppDelegate.hpp"
#include "support/AppProcess.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

using namespace vellquin::testing;

namespace {
namespace fs = std::filesystem;

constexpr const char* started = "Vellquin started";

// Every file under the folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = *readText(entry.path());
    }
    return files;
}

class AppProcessTest : public ::testing::Test {
protected:
    fs::path log(const std::string& name) const { return home / (name + ".log"); }

    // Starts the app, waits until it runs, and quits it with the signal.
    void runOnce(const std::string& name, int signal = SIGTERM) {
        AppProcess app(VELLQUIN_APP_PATH, home.path(), log(name));
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        app.signal(signal);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
    }
    // What the app keeps: its preferences, autostart entry and support
    // folder (the cache is the graphics driver's).
    std::map<std::string, std::string> written() const {
        auto files = snapshot(home / "config");
        for (auto& [name, bytes] : snapshot(home / "data")) files["data/" + name] = bytes;
        return files;
    }

    TemporaryFolder home;
};

TEST_F(AppProcessTest, AFirstStartMakesTheStarterBarsAndALaterStartWritesNothing) {
    runOnce("first");
    auto first = written();
    for (const char* file : {"data/Vellquin/bars.json", "data/Vellquin/library.json", "data/Vellquin/sessions.json",
                             "Vellquin/settings.json", "autostart/com.tessaloven.Vellquin.desktop"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(first.count(file));
    }
    EXPECT_NE(first["data/Vellquin/bars.json"].find("\"Personal\""), std::string::npos);
    EXPECT_NE(first["data/Vellquin/bars.json"].find("\"Work\""), std::string::npos);
    EXPECT_EQ(modeOf(home / "data" / "Vellquin"), 0700);
    EXPECT_NE(readText(log("first"))->find("a first launch: the starter shortcuts are on the bar"), std::string::npos);

    runOnce("second");
    EXPECT_EQ(written(), first);
    EXPECT_EQ(readText(log("second"))->find("a first launch"), std::string::npos);
}

TEST_F(AppProcessTest, ASecondLaunchHandsItsArgumentsToTheFirstAndExits) {
    AppProcess first(VELLQUIN_APP_PATH, home.path(), log("first"));
    ASSERT_TRUE(first.waitForLog(started)) << first.log();

    // A relative path is taken in the second launch's folder.
    fs::create_directory(home / "documents");
    writeText(home / "documents" / "change.vellquin", "{}");
    AppProcess second(VELLQUIN_APP_PATH, home.path(), log("second"), {"change.vellquin", "https://example.com"}, {},
                      home / "documents");
    EXPECT_EQ(second.waitForExit(), 0) << second.log();
    EXPECT_EQ(second.log().find(started), std::string::npos);

    EXPECT_TRUE(first.waitForLog("opened change.vellquin")) << first.log();
    EXPECT_TRUE(first.waitForLog("1 dropped on the app's icon")) << first.log();
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0);
}

// GTK's GL probe alone would load the system's GL driver into a process
// that draws nothing with it.
TEST_F(AppProcessTest, DrawsItsWindowsWithoutLoadingAGLDriver) {
    AppProcess app(VELLQUIN_APP_PATH, home.path(), log("app"));
    ASSERT_TRUE(app.waitForLog(started)) << app.log();
    // The drop panel: a window realized and drawn.
    writeText(home / "notes.txt", "notes");
    AppProcess second(VELLQUIN_APP_PATH, home.path(), log("second"), {(home / "notes.txt").string()});
    EXPECT_EQ(second.waitForExit(), 0) << second.log();
    ASSERT_TRUE(app.waitForLog("1 dropped on the app's icon")) << app.log();

    const std::string maps = *readText("/proc/" + std::to_string(app.pid()) + "/maps");
    for (const char* driver : {"libGLX_mesa", "libEGL_mesa", "_dri.so", "libLLVM"}) {
        EXPECT_EQ(maps.find(driver), std::string::npos) << "the app mapped " << driver;
    }
    // Each window takes the cairo renderer without trying GL first.
    EXPECT_EQ(app.log().find("Failed to realize renderer"), std::string::npos) << app.log();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
}

TEST_F(AppProcessTest, AnAlertHasAWindowToBelongTo) {
    AppProcess first(VELLQUIN_APP_PATH, home.path(), log("first"));
    ASSERT_TRUE(first.waitForLog(started)) << first.log();
    fs::create_directory(home / "documents");
    writeText(home / "documents" / "broken.vellquin", "not a proposal");
    AppProcess second(VELLQUIN_APP_PATH, home.path(), log("second"), {"broken.vellquin"}, {}, home / "documents");
    EXPECT_EQ(second.waitForExit(), 0) << second.log();

    EXPECT_TRUE(first.waitForLog("could not read broken.vellquin")) << first.log();
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0) << first.log();
    EXPECT_EQ(first.log().find("without a transient parent"), std::string::npos) << first.log();
}

TEST_F(AppProcessTest, HelpAndVersionAreAnsweredWithoutStartingOrTellingAnInstance) {
    const std::string version = std::string("Vellquin ") + VELLQUIN_VERSION + "\n";
    struct Row {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {{"--help"}, vellquin::AppDelegate::usage()},
        {{"-h"}, vellquin::AppDelegate::usage()},
        {{"--version"}, version},
        {{"https://example.com", "--version"}, version},
        {{"--version", "--help"}, vellquin::AppDelegate::usage()},
    };
    auto askAll = [&](const std::string& when) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(when + " " + rows[i].arguments.front());
            const std::string name = when + "-" + std::to_string(i);
            AppProcess asked(VELLQUIN_APP_PATH, home.path(), log(name), rows[i].arguments);
            EXPECT_EQ(asked.waitForExit(), 0);
            EXPECT_EQ(*readText(log(name)), rows[i].expected);
        }
    };

    askAll("alone");
    EXPECT_TRUE(written().empty());

    AppProcess first(VELLQUIN_APP_PATH, home.path(), log("first"));
    ASSERT_TRUE(first.waitForLog(started)) << first.log();
    // With no tray here the first instance opens the Manager on its own, on a
    // later turn: the snapshot is taken after that.
    if (first.waitForLog("status items cannot show")) first.waitForLog("show the Manager");
    const std::string before = first.log();
    askAll("beside");
    // A reopen or a drop would be logged by the first instance by now.
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_EQ(first.log().substr(0, before.size()), before);
    for (const char* sign : {"dropped", "Manager", "not taken"}) {
        EXPECT_EQ(first.log().find(sign, before.size()), std::string::npos) << first.log();
    }
}

// GLib's key-file reader would wait on the pipe for a writer, and the main
// loop that answers SIGTERM would never run.
TEST_F(AppProcessTest, ANamedPipeAtTheAutostartEntryNeitherHangsTheStartNorTheQuit) {
    const fs::path entry = home / "config" / "autostart" / "com.tessaloven.Vellquin.desktop";
    for (bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart ? "the first start" : "a later start");
        if (!firstStart) fs::remove(entry);
        fs::create_directories(entry.parent_path());
        ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
        const std::string name = firstStart ? "pipe-first" : "pipe-later";
        AppProcess app(VELLQUIN_APP_PATH, home.path(), log(name));
        ASSERT_TRUE(app.waitForLog(started, std::chrono::seconds(10))) << app.log();
        EXPECT_NE(app.log().find("the autostart entry " + entry.string() + " could not be read: is a named pipe"),
                  std::string::npos)
            << app.log();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(std::chrono::seconds(5)), 0) << app.log();
        // The first start registers the login item once, over the pipe;
        // a later one leaves what is there.
        EXPECT_EQ(fs::is_regular_file(fs::symlink_status(entry)), firstStart);
        EXPECT_EQ(fs::is_fifo(fs::symlink_status(entry)), !firstStart);
    }
}

// Every file read at a start, a named pipe in its place on a later start:
// the app starts and answers SIGTERM at once.
TEST_F(AppProcessTest, ANamedPipeInPlaceOfAnyFileReadAtStartHangsNothing) {
    const char* files[] = {"config/Vellquin/settings.json", "data/Vellquin/bars.json", "data/Vellquin/library.json",
                           "data/Vellquin/sessions.json", "data/Vellquin/bookmark.key", "data/Vellquin/grants.json"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        TemporaryFolder own;
        {
            AppProcess setup(VELLQUIN_APP_PATH, own.path(), own / "setup.log");
            ASSERT_TRUE(setup.waitForLog(started)) << setup.log();
            setup.signal(SIGTERM);
            ASSERT_EQ(setup.waitForExit(), 0) << setup.log();
        }
        const fs::path path = own / file;
        fs::remove(path);
        fs::create_directories(path.parent_path());
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        AppProcess app(VELLQUIN_APP_PATH, own.path(), own / "pipe.log");
        ASSERT_TRUE(app.waitForLog(started, std::chrono::seconds(10))) << app.log();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(std::chrono::seconds(5)), 0) << app.log();
    }
}

TEST_F(AppProcessTest, QuittingOnASignalWritesAPendingEdit) {
    runOnce("setup");
    const fs::path library = home / "data" / "Vellquin" / "library.json";
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // The edit waits the store's write delay; a run where the signal
        // came too late to find it pending proves nothing and is repeated.
        bool pendingWhenSignalled = false;
        for (int attempt = 0; attempt < 3 && !pendingWhenSignalled; ++attempt) {
            const std::string name = "edit-" + std::to_string(signal) + "-" + std::to_string(attempt);
            const std::string edit = "Edited " + name;
            AppProcess app(VELLQUIN_APP_PATH, home.path(), log(name), {}, {"VELLQUIN_TEST_PENDING_EDIT=" + edit});
            ASSERT_TRUE(app.waitForLog("test edit pending")) << app.log();
            pendingWhenSignalled = readText(library)->find(edit) == std::string::npos;
            app.signal(signal);
            EXPECT_EQ(app.waitForExit(), 0) << app.log();
            EXPECT_NE(readText(library)->find(edit), std::string::npos);
        }
        EXPECT_TRUE(pendingWhenSignalled) << "the edit was always written before the signal arrived";
    }
}

} // namespace
