// The vellquin program as a child process on a private home folder: what it
// writes on a first and a later start, a second launch handing its
// arguments to the first, an alert with a parent window, a clean quit on
// SIGTERM and SIGINT, the help and version answers, and the browser
// mapped only once a page is asked for.

#include "App/AppDelegate.hpp"
#include "Support/BuildVersion.hpp"
#include "support/AppProcess.hpp"
#include "support/FileFlags.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Write/WriteTools.hpp"

#include "kit/Storage/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>


#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>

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

// One tool call over the app's assistant socket; its reply line as JSON
// (discarded when it does not read).
nlohmann::json callTool(const fs::path& socketPath, const std::string& tool, const std::string& arguments) {
    const std::string reply =
        askTheApp(socketPath, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
                                  R"(","arguments":)" + arguments + "}}");
    return nlohmann::json::parse(reply, nullptr, false);
}

// Settings with assistants on, past the introduction, and a runtime folder
// of the home's own, so the socket is this run's; that folder.
fs::path withAssistantsIn(const fs::path& homeFolder) {
    fs::create_directories(homeFolder / "config" / "Vellquin");
    writeText(homeFolder / "config" / "Vellquin" / "settings.json",
              R"({ "assistantsEnabled" : { "bool" : true }, "welcomeShown" : { "bool" : true } })");
    const fs::path runtime = homeFolder / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    return runtime;
}

class AppProcessTest : public ::testing::Test {
protected:
    fs::path log(const std::string& name) const { return home / (name + ".log"); }

    // Starts the app, waits until it runs, and quits it with the signal.
    void runOnce(const std::string& name, int signal = SIGTERM) {
        AppProcess app(VELLQUIN_APP_PATH, home.path(), log(name));
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        // With no tray here the app shows the Manager, which keeps its frame
        // at the quit: every run quits after that, so each does the same.
        app.waitForLog("status items cannot show");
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

    // Settings with assistants on, past the introduction, and a runtime
    // folder of the run's own, so the socket is this run's; that folder.
    fs::path withAssistants() { return withAssistantsIn(home.path()); }

    // Starts the app on that runtime folder, gives `during` its socket, and
    // quits it; the bars list_bars answered.
    nlohmann::json barsAtAStart(const fs::path& runtime, const std::string& name,
                                const std::function<void(const fs::path& socket)>& during = {}) {
        const fs::path socketPath = runtime / "vellquin" / "vellquin.sock";
        AppProcess app(VELLQUIN_APP_PATH, home.path(), log(name), {}, {"XDG_RUNTIME_DIR=" + runtime.string()});
        nlohmann::json bars;
        [&] {
            ASSERT_TRUE(app.waitForLog(started)) << app.log();
            ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << app.log();
            const nlohmann::json listed = callTool(socketPath, "list_bars", "{}");
            ASSERT_TRUE(listed.contains("result")) << listed.dump();
            bars = nlohmann::json::parse(std::string(listed["result"]["content"][0]["text"]))["bars"];
            if (during) during(socketPath);
        }();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
        return bars;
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
    EXPECT_NE(readText(log("first")).value_or("").find("a first launch: the starter shortcuts are on the bar"), std::string::npos);

    runOnce("second");
    EXPECT_EQ(written(), first);
    EXPECT_EQ(readText(log("second")).value_or("a first launch").find("a first launch"), std::string::npos);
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
    // About's version line: the short version and the commit it was built from.
    const std::string version = "Vellquin " + vellquin::BuildVersion::text() + "\n";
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
    // With no tray here the first instance opens the Manager on its own, as
    // it logs that the tray is missing: the snapshot is taken after that.
    first.waitForLog("status items cannot show");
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
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        EXPECT_NE(app.log().find("the autostart entry " + entry.string() + " could not be read: is a named pipe"),
                  std::string::npos)
            << app.log();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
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
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
    }
}

// GIO's index would open the pipe and wait for a writer, on whichever
// thread asked: the installed apps' scan at a tool call, an app
// shortcut's icon at start. The app answers and a signal ends it at once.
// A home whose library holds one app shortcut, "VQ App", with assistants on
// and a runtime folder of its own; the shortcut's id.
std::string withAnAppShortcut(const fs::path& home) {
    const std::string app = "00000000-0000-4000-8000-0000000000a1";
    const fs::path data = home / "data" / "Vellquin";
    fs::create_directories(data);
    writeText(data / "library.json",
              R"({ "schemaVersion" : 1, "shortcuts" : [ { "id" : ")" + app +
                  R"(", "name" : "VQ App", "target" : { "kind" : "app", "bundleID" : "vq-app" } } ] })");
    fs::create_directories(home / "config" / "Vellquin");
    writeText(home / "config" / "Vellquin" / "settings.json",
              R"({ "assistantsEnabled" : { "bool" : true }, "welcomeShown" : { "bool" : true } })");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    return app;
}

// A tool call's answer, read from its text.
nlohmann::json answerOf(const nlohmann::json& reply) {
    if (!reply.contains("result")) return nlohmann::json();
    return nlohmann::json::parse(std::string(reply["result"]["content"][0]["text"]), nullptr, false);
}

// A named pipe or an oversized entry among the desktop's entries hangs
// neither a call nor the quit; its own app says why it is not read while
// every other app opens, a MIME list GIO would wait on is named by every
// launch, and a launch GIO refuses is told rather than answered "Opened".
TEST_F(AppProcessTest, EachAppOpensOrSaysWhyNotWhateverTheDesktopsEntriesHold) {
    // vq-app's entry, when it is a file: one that leaves a mark when it
    // runs, or one with no command.
    enum class Entry { none, marking, noCommand };
    const std::string ownEntry = "data/applications/vq-app.desktop";
    struct Row {
        const char* name;
        const char* odd;     // where something odd is put, if anywhere
        bool pipe;           // a named pipe there, else a 2 MB entry
        Entry entry;
        std::string said;    // the answer's message; {path} for the odd file's
    };
    const Row rows[] = {
        {"its own entry a named pipe", "data/applications/vq-app.desktop", true, Entry::none,
         "VQ App couldn\u2019t be started. Its desktop entry, {path}, is not a regular file, so Vellquin does not read "
         "it."},
        {"another entry a named pipe", "data/applications/sub/nested.desktop", true, Entry::marking,
         "Opened \u201CVQ App\u201D."},
        {"the MIME list a named pipe", "config/mimeapps.list", true, Entry::marking,
         "VQ App couldn\u2019t be started. Apps can\u2019t be started while {path} is not a regular file."},
        {"another entry of 2 MB", "data/applications/big.desktop", false, Entry::marking, "Opened \u201CVQ App\u201D."},
        {"another entry a named pipe, its command empty", "data/applications/sub/nested.desktop", true,
         Entry::noCommand, "VQ App couldn\u2019t be started. Its desktop entry gives no command to run."},
        {"a working entry", nullptr, false, Entry::marking, "Opened \u201CVQ App\u201D."},
        {"its command empty", nullptr, false, Entry::noCommand,
         "VQ App couldn\u2019t be started. Its desktop entry gives no command to run."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder own;
        const std::string app = withAnAppShortcut(own.path());
        fs::create_directories(own / "data" / "applications");
        const fs::path mark = own / "vq-app-ran";
        const std::string marking =
            "[Desktop Entry]\nType=Application\nName=VQ App\nExec=/usr/bin/touch " + mark.string() + "\n";
        if (row.entry == Entry::marking) writeText(own / ownEntry, marking);
        if (row.entry == Entry::noCommand) writeText(own / ownEntry, "[Desktop Entry]\nType=Application\nName=VQ App\nExec=\n");
        std::string said = row.said;
        if (row.odd) {
            const fs::path path = own / row.odd;
            fs::create_directories(path.parent_path());
            if (row.pipe) {
                ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            } else {
                writeText(path, "# " + std::string(2u << 20, 'x') + "\n" + marking);
            }
            if (const auto at = said.find("{path}"); at != std::string::npos) said.replace(at, 6, path.string());
        }
        const fs::path socketPath = own / "run" / "vellquin" / "vellquin.sock";

        AppProcess running(VELLQUIN_APP_PATH, own.path(), own / "run.log", {},
                           {"XDG_RUNTIME_DIR=" + (own / "run").string()});
        ASSERT_TRUE(running.waitForLog(started)) << running.log();
        ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << running.log();
        const nlohmann::json listed = callTool(socketPath, "list_bars", "{}");
        ASSERT_TRUE(listed.contains("result")) << listed.dump() << running.log();
        EXPECT_NE(listed["result"]["isError"], true) << listed.dump();
        if (row.odd && row.pipe) {
            EXPECT_TRUE(running.waitForLog((own / row.odd).string() + " is not a regular file")) << running.log();
        }
        const nlohmann::json answer = answerOf(callTool(socketPath, "open_shortcut", R"({"id":")" + app + R"("})"));
        const bool opened = said.starts_with("Opened");
        EXPECT_EQ(answer.value("done", true), opened) << answer.dump() << running.log();
        EXPECT_EQ(answer.value("message", ""), said) << answer.dump();
        if (opened) {
            // It really ran.
            EXPECT_TRUE(pollUntil([&] { return fs::exists(mark); })) << running.log();
        } else {
            // The person is told too (the log may write the apostrophe as "?"
            // outside a UTF-8 locale).
            EXPECT_TRUE(running.waitForLog("open VQ App: VQ App couldn")) << running.log();
        }

        // A clean quit: not the forced end QuitSignals keeps for a loop that
        // does not answer.
        running.signal(SIGTERM);
        EXPECT_EQ(running.waitForExit(), 0) << running.log();
        EXPECT_EQ(running.log().find("quitting at once"), std::string::npos) << running.log();
        if (row.odd && row.pipe) {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(own / row.odd)));
        }
        if (!opened) {
            EXPECT_FALSE(fs::exists(mark));
        }
    }
}

// A refused launch is told however many entries the desktop holds: ten
// thousand, read one at a time, refuse what a few read by GIO refuse, at
// once and once the apps are read; and a program that cannot be run (its
// interpreter missing) is a refusal too, not an app that quietly never
// shows. An assistant is answered so and the person is told.
TEST_F(AppProcessTest, ARefusedLaunchIsToldHoweverManyEntriesTheDesktopHolds) {
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many ? "ten thousand entries" : "a few entries");
        TemporaryFolder own;
        const fs::path mark = own / "vq-works-ran";
        const fs::path script = own / "bin" / "vq-script";
        fs::create_directories(script.parent_path());
        writeText(script, "#!/nonexistent/interpreter\necho ran\n");
        fs::permissions(script, fs::perms::owner_all);
        struct App {
            std::string id;
            std::string name;
            std::string entry;
            std::string said;
        };
        const std::string notStarted = " couldn\u2019t be started. ";
        const std::vector<App> apps = {
            {"vq-empty", "VQ Empty", "Exec=\n", "VQ Empty" + notStarted + "Its desktop entry gives no command to run."},
            {"vq-term", "VQ Term", "Terminal=true\nExec=/bin/true\n",
             "VQ Term" + notStarted + "It runs in a terminal, and no terminal app is installed on this computer."},
            {"vq-script", "VQ Script", "Exec=" + script.string() + "\n",
             "VQ Script" + notStarted + "Its program, " + script.string() +
                 ", can\u2019t be run: it needs /nonexistent/interpreter, which is not on this computer."},
            {"vq-works", "VQ Works", "Exec=/usr/bin/touch " + mark.string() + "\n", "Opened \u201CVQ Works\u201D."},
            // Wrappers that outlive an uninstalled program: it ends them
            // with 127 at once.
            {"vq-env", "VQ Env", "Exec=/usr/bin/env VQ_FLAG=1 /nonexistent/vq-prog\n",
             "VQ Env" + notStarted + "Its program, /nonexistent/vq-prog, can\u2019t be run: it is not on this computer."},
            {"vq-shell", "VQ Shell", "Exec=/bin/sh -c \"vq-no-such-command-xyz\"\n",
             "VQ Shell" + notStarted +
                 "Its program, vq-no-such-command-xyz, can\u2019t be run: it is not on this computer."},
        };
        nlohmann::json shortcuts = nlohmann::json::array();
        fs::create_directories(own / "data" / "applications");
        int n = 0;
        for (const App& app : apps) {
            writeText(own / "data" / "applications" / (app.id + ".desktop"),
                      "[Desktop Entry]\nType=Application\nName=" + app.name + "\n" + app.entry);
            shortcuts.push_back({{"id", "00000000-0000-4000-8000-0000000000b" + std::to_string(n++)},
                                 {"name", app.name},
                                 {"target", {{"kind", "app"}, {"bundleID", app.id}}}});
        }
        if (many) {
            const fs::path folder = own / "data" / "applications" / "many";
            fs::create_directories(folder);
            for (int i = 0; i < 10000; ++i) {
                writeText(folder / ("app" + std::to_string(i) + ".desktop"),
                          "[Desktop Entry]\nType=Application\nName=Many " + std::to_string(i) + "\nExec=/bin/true\n");
            }
        }
        withAnAppShortcut(own.path());
        writeText(own / "data" / "Vellquin" / "library.json",
                  nlohmann::json{{"schemaVersion", 1}, {"shortcuts", shortcuts}}.dump());
        // No terminal GIO looks for is on the way.
        fs::create_directories(own / "no-terminals");
        const fs::path socketPath = own / "run" / "vellquin" / "vellquin.sock";
        AppProcess running(VELLQUIN_APP_PATH, own.path(), own / "run.log", {},
                           {"XDG_RUNTIME_DIR=" + (own / "run").string(), "PATH=" + (own / "no-terminals").string()});
        ASSERT_TRUE(running.waitForLog(started)) << running.log();
        ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << running.log();
        for (const bool read : {false, true}) {
            SCOPED_TRACE(read ? "once the apps are read" : "at once");
            if (read) {
                // The apps' listing says when it is not whole yet.
                ASSERT_TRUE(pollUntil([&] {
                    const nlohmann::json found = answerOf(callTool(socketPath, "find_apps", R"({"query":"VQ"})"));
                    return found.contains("apps") && !found.contains("note");
                })) << running.log();
            }
            for (std::size_t i = 0; i < apps.size(); ++i) {
                const App& app = apps[i];
                SCOPED_TRACE(app.name);
                fs::remove(mark);
                const nlohmann::json answer = answerOf(callTool(
                    socketPath, "open_shortcut", R"({"id":"00000000-0000-4000-8000-0000000000b)" + std::to_string(i) + R"("})"));
                const bool opened = app.said.starts_with("Opened");
                EXPECT_EQ(answer.value("done", !opened), opened) << answer.dump() << running.log();
                EXPECT_EQ(answer.value("message", ""), app.said) << answer.dump();
                if (opened) {
                    EXPECT_TRUE(pollUntil([&] { return fs::exists(mark); })) << running.log();
                } else {
                    // The person is told too (the log may write the
                    // apostrophe as "?" outside a UTF-8 locale).
                    EXPECT_TRUE(running.waitForLog("open " + app.name + ": " + app.name + " couldn")) << running.log();
                }
            }
        }
        running.signal(SIGTERM);
        EXPECT_EQ(running.waitForExit(), 0) << running.log();
    }
}

// Ten thousand desktop entries hold no call that does not read the apps,
// hold those that do only a moment, and hold no quit.
TEST_F(AppProcessTest, ManyDesktopEntriesHoldOnlyTheToolsThatReadTheApps) {
    TemporaryFolder own;
    withAnAppShortcut(own.path());
    const fs::path many = own / "data" / "applications" / "many";
    fs::create_directories(many);
    for (int i = 0; i < 10000; ++i) {
        writeText(many / ("app" + std::to_string(i) + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Many " + std::to_string(i) + "\nExec=/bin/true\n");
    }
    const fs::path socketPath = own / "run" / "vellquin" / "vellquin.sock";
    AppProcess running(VELLQUIN_APP_PATH, own.path(), own / "run.log", {},
                       {"XDG_RUNTIME_DIR=" + (own / "run").string()});
    ASSERT_TRUE(running.waitForLog(started)) << running.log();
    ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << running.log();
    const nlohmann::json bars = answerOf(callTool(socketPath, "list_bars", "{}"));
    EXPECT_TRUE(bars.contains("bars")) << bars.dump();
    // Every entry is listed once read; until then the answer says so.
    const nlohmann::json found = answerOf(callTool(socketPath, "find_apps", R"({"query":"Many 9999"})"));
    ASSERT_TRUE(found.contains("apps")) << found.dump() << running.log();
    if (!found.contains("note")) {
        EXPECT_EQ(found["total"], 1) << found.dump();
    }
    EXPECT_TRUE(running.waitForLog("app entries")) << running.log();
    running.signal(SIGTERM);
    EXPECT_EQ(running.waitForExit(), 0) << running.log();
    EXPECT_EQ(running.log().find("quitting at once"), std::string::npos) << running.log();
}

TEST_F(AppProcessTest, QuittingOnASignalWritesAPendingEdit) {
    runOnce("setup");
    const fs::path library = home / "data" / "Vellquin" / "library.json";
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // The edit waits the store's write delay; a run where the signal
        // came too late to find it pending proves nothing and is repeated.
        bool pendingWhenSignalled = false;
        for (int attempt = 0; attempt < 3 && !pendingWhenSignalled; ++attempt) {
            const std::string name = "edit-" + std::to_string(signal) + "-" + std::to_string(attempt);
            const std::string edit = "Edited " + name;
            AppProcess app(VELLQUIN_TEST_APP_PATH, home.path(), log(name), {}, {"VELLQUIN_TEST_PENDING_EDIT=" + edit});
            ASSERT_TRUE(app.waitForLog("test edit pending")) << app.log();
            const std::optional<std::string> before = readText(library);
            ASSERT_TRUE(before) << "no library after the setup run";
            pendingWhenSignalled = before->find(edit) == std::string::npos;
            app.signal(signal);
            EXPECT_EQ(app.waitForExit(), 0) << app.log();
            EXPECT_NE(readText(library).value_or("").find(edit), std::string::npos);
            // Said, also for a terminal closed under it.
            EXPECT_NE(app.log().find(std::string("quitting on SIG") + sigabbrev_np(signal)), std::string::npos)
                << app.log();
        }
        EXPECT_TRUE(pendingWhenSignalled) << "the edit was always written before the signal arrived";
    }
}

// A main loop that does not come back to take the quit: the process ends
// by itself, and what the stores held is on disk first, whether the grace
// ran out or a second signal came.
TEST_F(AppProcessTest, AForcedQuitStillWritesWhatIsPending) {
    runOnce("setup");
    const fs::path library = home / "data" / "Vellquin" / "library.json";
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "a second signal" : "the grace ran out");
        const std::string name = twice ? "held-twice" : "held-once";
        const std::string edit = "Held" + name;
        AppProcess app(VELLQUIN_TEST_APP_PATH, home.path(), log(name), {}, {}, {}, true);
        ASSERT_TRUE(app.waitForLog("driver ready")) << app.log();
        ASSERT_TRUE(app.tell("hold " + edit));
        ASSERT_TRUE(app.waitForLog("holding")) << app.log();
        app.signal(SIGTERM);
        if (twice) {
            ASSERT_TRUE(app.waitForLog("quitting on SIGTERM")) << app.log();
            app.signal(SIGTERM);
        }
        EXPECT_EQ(app.waitForExit(std::chrono::seconds(30)), 1) << app.log();
        EXPECT_NE(app.log().find("quitting at once"), std::string::npos) << app.log();
        EXPECT_EQ(app.log().find("held\n"), std::string::npos) << app.log();
        EXPECT_NE(readText(library).value_or("").find(edit), std::string::npos) << app.log();
    }
}

// An X server of the case's own, gone when the case ends it.
class OwnDisplay {
public:
    OwnDisplay() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The number it takes is written to this end, as it is ready.
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        std::string number;
        char byte = 0;
        while (pid_ > 0 && ::read(ends[0], &byte, 1) == 1 && byte != '\n') number += byte;
        ::close(ends[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~OwnDisplay() { end(); }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    const std::string& name() const { return name_; }
    // Killed as a crashing server goes: no goodbye to its clients.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The display going away with an edit pending: GDK ends the process at
// once, so what the stores hold is written first, and the log says so.
TEST_F(AppProcessTest, ADisplayThatGoesAwayStillGetsThePendingEditWritten) {
    runOnce("setup");
    const fs::path library = home / "data" / "Vellquin" / "library.json";
    // The edit waits the store's write delay; a run where the server went
    // too late to find it pending proves nothing and is repeated.
    bool pendingWhenLost = false;
    for (int attempt = 0; attempt < 3 && !pendingWhenLost; ++attempt) {
        const std::string name = "display-lost-" + std::to_string(attempt);
        const std::string edit = "Edited " + name;
        OwnDisplay display;
        ASSERT_FALSE(display.name().empty());
        AppProcess app(VELLQUIN_TEST_APP_PATH, home.path(), log(name), {},
                       {"VELLQUIN_TEST_PENDING_EDIT=" + edit, "DISPLAY=" + display.name(), "XAUTHORITY"});
        ASSERT_TRUE(app.waitForLog("test edit pending")) << app.log();
        const std::optional<std::string> before = readText(library);
        ASSERT_TRUE(before) << "no library after the setup run";
        pendingWhenLost = before->find(edit) == std::string::npos;
        display.end();
        EXPECT_EQ(app.waitForExit(), 1) << app.log();
        EXPECT_NE(readText(library).value_or("").find(edit), std::string::npos) << app.log();
        EXPECT_NE(app.log().find("the display's connection was lost"), std::string::npos) << app.log();
        EXPECT_NE(app.log().find("every pending change was written before the app ended"), std::string::npos)
            << app.log();
    }
    EXPECT_TRUE(pendingWhenLost) << "the edit was always written before the display went";
}

TEST_F(AppProcessTest, AFileInThePlaceOfTheDataFolderIsSetAsideAndSaid) {
    fs::create_directories(home / "data");
    writeText(home / "data" / "Vellquin", "a file in the way");
    AppProcess app(VELLQUIN_APP_PATH, home.path(), log("blocked"));
    ASSERT_TRUE(app.waitForLog(started)) << app.log();
    EXPECT_NE(app.log().find("support folder: Something that was not a folder"), std::string::npos) << app.log();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
    EXPECT_EQ(readText(home / "data" / "Vellquin.corrupt"), "a file in the way");
    EXPECT_TRUE(fs::is_regular_file(home / "data" / "Vellquin" / "bars.json"));
    EXPECT_EQ(modeOf(home / "data" / "Vellquin"), 0700);
}

TEST_F(AppProcessTest, AnythingInThePlaceOfTheSettingsFolderIsSetAsideAndSaidOnce) {
    const fs::path config = home / "config" / "Vellquin";
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a file");
        // A first start each time, which writes its settings.
        fs::remove_all(home / "config");
        fs::remove_all(home / "data");
        fs::create_directories(config.parent_path());
        if (pipe) {
            ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
        } else {
            writeText(config, "a file in the way");
        }
        const std::string name = pipe ? "settings-pipe" : "settings-file";
        AppProcess app(VELLQUIN_APP_PATH, home.path(), log(name));
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
        const std::string lines = app.log();
        const std::string said = "settings folder: Something that was not a folder Vellquin could use";
        const std::size_t first = lines.find(said);
        EXPECT_NE(first, std::string::npos) << lines;
        EXPECT_EQ(lines.find(said, first + 1), std::string::npos) << lines;
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(config)));
        EXPECT_EQ(modeOf(config), 0700);
        if (pipe) {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(home / "config" / "Vellquin.corrupt")));
        } else {
            EXPECT_EQ(readText(home / "config" / "Vellquin.corrupt"), "a file in the way");
        }
        // Settings are kept in the fresh folder.
        EXPECT_TRUE(fs::is_regular_file(config / "settings.json")) << lines;
        EXPECT_EQ(lines.find("settings.json couldn"), std::string::npos) << lines;
    }
}

// How often the text occurs in the lines.
std::size_t occurrences(const std::string& lines, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = lines.find(text); at != std::string::npos; at = lines.find(text, at + 1)) ++count;
    return count;
}

// Settings that cannot be kept (the file no file, the config folder a file)
// are logged once a start and told to the person once, in the Manager: a
// file that cannot be read on its own notice, one that read but cannot be
// written among the unsaved changes, with Try Again.
TEST_F(AppProcessTest, SettingsThatCannotBeKeptAreSaidOnce) {
    struct Row {
        const char* name;
        std::function<void(const fs::path& own)> make;
        std::vector<std::string> environment;
        std::string told;
    };
    const Row rows[] = {
        {"settings.json a named pipe",
         [](const fs::path& own) {
             fs::create_directories(own / "config" / "Vellquin");
             ASSERT_EQ(::mkfifo((own / "config" / "Vellquin" / "settings.json").c_str(), 0600), 0);
         },
         {},
         "told the person: settings"},
        {"the config folder a file", [](const fs::path& own) { writeText(own / ".config", "a file"); },
         {"XDG_CONFIG_HOME"}, "told the person: unsavedChanges"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder own;
        row.make(own.path());
        AppProcess app(VELLQUIN_APP_PATH, own.path(), own / "app.log", {}, row.environment);
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        app.waitForLog("status items cannot show");
        ASSERT_TRUE(app.waitForLog(row.told)) << app.log();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
        const std::string lines = app.log();
        EXPECT_EQ(occurrences(lines, "cannot write settings.json"), 1u) << lines;
        EXPECT_EQ(occurrences(lines, row.told), 1u) << lines;
    }
}

// A fallback runtime folder another user made first is refused, and the
// person is told so, not only the log.
TEST_F(AppProcessTest, ARefusedRuntimeFolderIsToldToThePerson) {
    const fs::path temporary = home / "tmp";
    const fs::path fallback = temporary / ("Vellquin-" + std::to_string(::getuid()));
    fs::create_directories(fallback);
    fs::permissions(fallback, fs::perms::all);
    withAssistants();
    AppProcess app(VELLQUIN_APP_PATH, home.path(), log("refused"), {},
                   {"XDG_RUNTIME_DIR", "TMPDIR=" + temporary.string()});
    ASSERT_TRUE(app.waitForLog(started)) << app.log();
    EXPECT_TRUE(app.waitForLog("told the person: assistantsFolder")) << app.log();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
    EXPECT_EQ((fs::status(fallback).permissions() & fs::perms::all), fs::perms::all);
}

// Four processes of 32 clients each ask for a large bar's shortcuts and
// never read the answer, reconnecting whenever they are closed: a fifth
// process's calls are still answered, none of them turned away as busy.
TEST_F(AppProcessTest, ClientsThatNeverReadLockNoOtherProcessOut) {
    const fs::path runtime = withAssistants();
    const fs::path data = home / "data" / "Vellquin";
    fs::create_directories(data);
    const std::string bar = "4A3C1E52-0D4B-4F0B-9C53-8E1F0A7B6D21";
    writeText(data / "bars.json", R"({ "activeID" : ")" + bar + R"(", "bars" : [ { "file" : "library.json", "id" : ")" +
                                      bar + R"(", "name" : "Large" } ] })");
    std::string library = R"({ "schemaVersion" : 1, "shortcuts" : [ )";
    for (int i = 0; i < 20000; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i + 1);
        if (i > 0) library += ", ";
        library += std::string(R"({ "id" : ")") + id + R"(", "name" : "Link )" + std::to_string(i) +
                   R"(", "target" : { "kind" : "url", "url" : "https://site)" + std::to_string(i) + R"(.example/" } })";
    }
    writeText(data / "library.json", library + " ] }");
    const fs::path socketPath = runtime / "vellquin" / "vellquin.sock";
    AppProcess app(VELLQUIN_APP_PATH, home.path(), log("app"), {}, {"XDG_RUNTIME_DIR=" + runtime.string()});
    ASSERT_TRUE(app.waitForLog(started, std::chrono::seconds(60))) << app.log();
    ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << app.log();
    ASSERT_TRUE(callTool(socketPath, "list_bars", "{}").contains("result"));

    // Each thread asks, waits for the app to close the connection without
    // reading a byte, and asks again; a process says when it has seen its
    // clients closed a hundred times.
    const std::string clients = R"(
import select, socket, sys, threading, time
path, request = sys.argv[1], sys.argv[2].encode() + b"\n"
closed = [0]
lock = threading.Lock()
def client():
    while True:
        try:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
            s.sendall(request)
            p = select.poll()
            p.register(s, select.POLLRDHUP | select.POLLHUP)
            p.poll()
            s.close()
            with lock:
                closed[0] += 1
                if closed[0] == 100:
                    print("cycling", flush=True)
        except OSError:
            time.sleep(0.01)
for _ in range(32):
    threading.Thread(target=client, daemon=True).start()
threading.Event().wait()
)";
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_shortcuts",)"
                                R"("arguments":{}}})";
    std::vector<std::unique_ptr<AppProcess>> greedy;
    for (int i = 0; i < 4; ++i) {
        greedy.push_back(std::make_unique<AppProcess>("/usr/bin/python3", home.path(),
                                                      log("greedy-" + std::to_string(i)),
                                                      std::vector<std::string>{"-c", clients, socketPath.string(), request}));
    }
    for (const auto& one : greedy) ASSERT_TRUE(one->waitForLog("cycling", std::chrono::minutes(2))) << one->log();

    // Twenty calls at once from this process, as an assistant's several
    // requests would come.
    std::vector<std::string> replies(20);
    std::vector<std::thread> asking;
    for (std::string& reply : replies) {
        asking.emplace_back([&socketPath, &reply] {
            const int fd = connectToTheApp(socketPath);
            if (fd < 0) return;
            const timeval wait{120, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            const std::string line = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_bars",)"
                                     R"("arguments":{}}})"
                                     "\n";
            (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
            reply = readReplyLine(fd);
            ::close(fd);
        });
    }
    for (std::thread& one : asking) one.join();
    int answered = 0;
    std::string other;
    for (const std::string& reply : replies) {
        if (answerOf(nlohmann::json::parse(reply, nullptr, false)).contains("bars")) {
            ++answered;
        } else if (other.empty()) {
            other = reply.empty() ? "(nothing)" : reply;
        }
    }
    EXPECT_EQ(answered, 20) << "not answered: " << other;
    greedy.clear();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
}

// Assistants that cannot reach the app are told why in the Manager, not
// only in the log: the socket's folder open to others, something else at
// the socket's path, a runtime folder whose socket path is too long.
TEST_F(AppProcessTest, ASocketThatCannotListenIsToldToThePerson) {
    struct Row {
        const char* name;
        // Makes the trouble in the runtime folder; the runtime folder to use.
        std::function<fs::path(const fs::path& runtime)> make;
        const char* logged;
    };
    const Row rows[] = {
        {"its folder 0755",
         [](const fs::path& runtime) {
             fs::create_directory(runtime / "vellquin");
             fs::permissions(runtime / "vellquin", fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec | fs::perms::others_read |
                                                       fs::perms::others_exec);
             return runtime;
         },
         "tool socket: folder is not private"},
        {"a file at the socket's path",
         [](const fs::path& runtime) {
             fs::create_directory(runtime / "vellquin");
             fs::permissions(runtime / "vellquin", fs::perms::owner_all);
             writeText(runtime / "vellquin" / "vellquin.sock", "a file");
             return runtime;
         },
         "tool socket: not a socket"},
        {"a path too long for a socket",
         [](const fs::path& runtime) {
             const fs::path deep = runtime / std::string(100, 'r');
             fs::create_directory(deep);
             fs::permissions(deep, fs::perms::owner_all);
             return deep;
         },
         "tool socket: path too long"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path runtime = row.make(withAssistants());
        AppProcess app(VELLQUIN_APP_PATH, home.path(), log("socket"), {}, {"XDG_RUNTIME_DIR=" + runtime.string()});
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        EXPECT_TRUE(app.waitForLog(row.logged)) << app.log();
        EXPECT_TRUE(app.waitForLog("told the person: assistantsFolder")) << app.log();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
        fs::remove_all(home / "run");
        fs::remove(log("socket"));
    }
}

// The socket's file or folder taken away while the app runs: the app makes
// it again and answers there, or, where something else now stands in the
// folder's place, tells the person why assistants cannot reach it.
TEST_F(AppProcessTest, ALostSocketIsMadeAgainOrSaid) {
    struct Row {
        const char* name;
        // Takes the socket away, given its folder.
        std::function<void(const fs::path& folder)> takeAway;
        bool madeAgain;
    };
    const Row rows[] = {
        {"its folder removed",
         [](const fs::path& folder) {
             // Out of the way in one step, as the app would race a removal
             // file by file.
             const fs::path gone = folder.parent_path() / "gone";
             fs::rename(folder, gone);
             fs::remove_all(gone);
         },
         true},
        {"its file removed", [](const fs::path& folder) { fs::remove(folder / "vellquin.sock"); }, true},
        {"a file put in its folder's place",
         [](const fs::path& folder) {
             // Swapped in one step, so the app never finds the place empty.
             const fs::path file = folder.parent_path() / "in-the-way";
             writeText(file, "in the way");
             ASSERT_EQ(::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE), 0)
                 << std::strerror(errno);
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path runtime = withAssistants();
        const fs::path socketPath = runtime / "vellquin" / "vellquin.sock";
        AppProcess app(VELLQUIN_APP_PATH, home.path(), log("lost"), {}, {"XDG_RUNTIME_DIR=" + runtime.string()});
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << app.log();
        ASSERT_TRUE(callTool(socketPath, "list_bars", "{}").contains("result"));

        row.takeAway(socketPath.parent_path());
        EXPECT_TRUE(app.waitForLog("was removed or replaced")) << app.log();
        if (row.madeAgain) {
            ASSERT_TRUE(pollUntil([&] { return callTool(socketPath, "list_bars", "{}").contains("result"); }))
                << app.log();
            EXPECT_EQ(modeOf(socketPath.parent_path()), 0700);
            EXPECT_EQ(app.log().find("told the person: assistantsFolder"), std::string::npos) << app.log();
        } else {
            EXPECT_TRUE(app.waitForLog("told the person: assistantsFolder")) << app.log();
            EXPECT_TRUE(fs::is_regular_file(socketPath.parent_path()));
            // Once it is out of the way, the socket is made again and the
            // notice goes.
            fs::remove(socketPath.parent_path());
            ASSERT_TRUE(pollUntil([&] { return callTool(socketPath, "list_bars", "{}").contains("result"); }))
                << app.log();
            EXPECT_TRUE(app.waitForLog("no longer told: assistantsFolder")) << app.log();
        }
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
        fs::remove_all(runtime);
        fs::remove(log("lost"));
    }
}

// Something in the way of the socket's folder as the app starts (a file
// in its place, the folder open to others, an immutable runtime folder):
// the app runs and says why assistants cannot reach it; once the way is
// clear the socket is made and the notice goes, with no quit and reopen.
TEST_F(AppProcessTest, ASocketThatCouldNotListenIsMadeOnceTheWayIsClear) {
    for (const SocketFolderBlock& row : socketFolderBlocks()) {
        SCOPED_TRACE(row.name);
        const fs::path runtime = withAssistants();
        const fs::path socketPath = runtime / "vellquin" / "vellquin.sock";
        if (!row.block(runtime)) {
            fs::remove_all(runtime);
            continue;
        }
        AppProcess app(VELLQUIN_APP_PATH, home.path(), log("blocked"), {}, {"XDG_RUNTIME_DIR=" + runtime.string()});
        ASSERT_TRUE(app.waitForLog(started)) << app.log();
        EXPECT_TRUE(app.waitForLog(row.logged)) << app.log();
        EXPECT_TRUE(app.waitForLog("told the person: assistantsFolder")) << app.log();

        ASSERT_TRUE(row.clear(runtime));
        ASSERT_TRUE(pollUntil([&] { return callTool(socketPath, "list_bars", "{}").contains("result"); }))
            << app.log();
        EXPECT_EQ(modeOf(socketPath.parent_path()), 0700);
        EXPECT_TRUE(app.waitForLog("no longer told: assistantsFolder")) << app.log();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.log();
        fs::remove_all(runtime);
        fs::remove(log("blocked"));
    }
}

// A settings file that holds no settings is reset with a word to the
// person, naming its copy.
TEST_F(AppProcessTest, GarbageSettingsAreResetWithANotice) {
    fs::create_directories(home / "config" / "Vellquin");
    writeText(home / "config" / "Vellquin" / "settings.json", "{ garbage");
    AppProcess app(VELLQUIN_APP_PATH, home.path(), log("garbage"));
    ASSERT_TRUE(app.waitForLog(started)) << app.log();
    EXPECT_TRUE(app.waitForLog("told the person: settingsReset")) << app.log();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
    EXPECT_EQ(readText(home / "config" / "Vellquin" / "settings.json.corrupt"), "{ garbage");
}

// One request line to the app's assistant socket; its reply line.
TEST_F(AppProcessTest, ADamagedBarIsHeldThroughAnAssistantsEditAndAQuit) {
    const fs::path data = home / "data" / "Vellquin";
    fs::create_directories(data);
    const std::string id = "4A3C1E52-0D4B-4F0B-9C53-8E1F0A7B6D21";
    writeText(data / "bars.json",
              R"({ "activeID" : ")" + id + R"(", "bars" : [ { "file" : "library.json", "id" : ")" + id +
                  R"(", "name" : "Damaged" } ] })");
    std::mt19937 random(3000);
    std::string damage(3000, '\0');
    for (char& c : damage) c = static_cast<char>(random() & 0xff);
    writeText(data / "library.json", damage);
    fs::create_directories(home / "config" / "Vellquin");
    writeText(home / "config" / "Vellquin" / "settings.json", R"({ "assistantsEnabled" : { "bool" : true } })");
    // A runtime folder of its own, so the socket is this run's.
    const fs::path runtime = home / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path socketPath = runtime / "vellquin" / "vellquin.sock";

    AppProcess app(VELLQUIN_APP_PATH, home.path(), log("damaged"), {}, {"XDG_RUNTIME_DIR=" + runtime.string()});
    ASSERT_TRUE(app.waitForLog(started)) << app.log();
    ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << app.log();

    auto call = [&](const std::string& tool, const std::string& arguments) {
        return callTool(socketPath, tool, arguments);
    };
    const nlohmann::json added =
        call("add_shortcuts", R"({"shortcuts":[{"name":"Docs","target":{"kind":"url","url":"https://docs.example"}}]})");
    ASSERT_TRUE(added.contains("result")) << added.dump();
    EXPECT_EQ(added["result"]["isError"], true);
    const std::string refusal = added["result"]["content"][0]["text"];
    EXPECT_NE(refusal.find("\u201CDamaged\u201D could not be read"), std::string::npos) << refusal;
    const nlohmann::json listed = call("list_bars", "{}");
    const nlohmann::json bars = nlohmann::json::parse(std::string(listed["result"]["content"][0]["text"]))["bars"];
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]["isReadable"], false);

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
    EXPECT_EQ(readText(data / "library.json"), damage);
    EXPECT_EQ(readText(data / "library.json.corrupt"), damage);
    // The damage was said once, not at every look at the bar.
    const std::string lines = app.log();
    const std::string said = "library.json is unreadable";
    const std::size_t first = lines.find(said);
    EXPECT_NE(first, std::string::npos) << lines;
    EXPECT_EQ(lines.find(said, first + 1), std::string::npos) << lines;
}

// An assistant's rename the person applies, the app quit at once: the
// call is answered "applied" and the name is on disk, rather than the
// socket closing the call unanswered with the change kept.
TEST_F(AppProcessTest, ACallAppliedJustBeforeAQuitIsAnswered) {
    const fs::path runtime = withAssistants();
    const fs::path socketPath = runtime / "vellquin" / "vellquin.sock";
    AppProcess app(VELLQUIN_TEST_APP_PATH, home.path(), log("quit-answer"), {}, {"XDG_RUNTIME_DIR=" + runtime.string()},
                   {}, true);
    ASSERT_TRUE(app.waitForLog(started)) << app.log();
    ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << app.log();
    const nlohmann::json listed = callTool(socketPath, "list_bars", "{}");
    ASSERT_TRUE(listed.contains("result")) << listed.dump();
    const nlohmann::json bars = nlohmann::json::parse(std::string(listed["result"]["content"][0]["text"]))["bars"];
    ASSERT_FALSE(bars.empty()) << listed.dump();
    const std::string bar = bars[0]["id"];

    const int fd = connectToTheApp(socketPath);
    ASSERT_GE(fd, 0);
    std::string request = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"rename_bar",)";
    request.append(R"("arguments":{"bar":")").append(bar).append(R"(","name":"Renamed Just Now"}}})").append("\n");
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    ASSERT_TRUE(app.waitForLog("presented 1")) << app.log();
    ASSERT_TRUE(app.tell("apply 1"));
    ASSERT_TRUE(app.waitForLog("apply 1 done")) << app.log();
    app.signal(SIGTERM);
    const std::string reply = readReplyLine(fd);
    ::close(fd);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();

    std::string kept;
    const nlohmann::json stored =
        nlohmann::json::parse(readText(home / "data" / "Vellquin" / "bars.json").value_or(""), nullptr, false);
    for (const nlohmann::json& entry : stored.value("bars", nlohmann::json::array())) {
        if (entry.value("id", "") == bar) kept = entry.value("name", "");
    }
    EXPECT_EQ(kept, "Renamed Just Now") << app.log();
    const nlohmann::json answer = answerOf(nlohmann::json::parse(reply, nullptr, false));
    EXPECT_EQ(answer.is_object() ? answer.value("status", "") : "", "applied") << "reply: " << reply << "\n" << app.log();
}

// A home of two bars, "Work" (shown) and "Hearth", an account "Acct", and
// on Work two links, the first in the panel and using the account.
struct TwoBars {
    static constexpr const char* work = "4A3C1E52-0D4B-4F0B-9C53-8E1F0A7B6D21";
    static constexpr const char* home = "00000000-0000-4000-8000-0000000000b2";
    static constexpr const char* site = "00000000-0000-4000-8000-000000000011";
    static constexpr const char* other = "00000000-0000-4000-8000-000000000012";
    static constexpr const char* account = "00000000-0000-4000-8000-0000000000c1";
};

void writeTwoBars(const fs::path& homeFolder) {
    const fs::path data = homeFolder / "data" / "Vellquin";
    fs::create_directories(data);
    writeText(data / "bars.json", std::string(R"({ "activeID" : ")") + TwoBars::work +
                                      R"(", "bars" : [ { "file" : "library.json", "id" : ")" + TwoBars::work +
                                      R"(", "name" : "Work" }, { "file" : "library-2c252aa3.json", "id" : ")" +
                                      TwoBars::home + R"(", "name" : "Hearth" } ] })");
    writeText(data / "library.json",
              std::string(R"({ "schemaVersion" : 1, "shortcuts" : [ { "id" : ")") + TwoBars::site +
                  R"(", "name" : "Site One", "isInMenuBar" : true, "target" : { "kind" : "url", "url" : )"
                  R"("https://one.example/", "sessionID" : ")" + TwoBars::account + R"(" } }, { "id" : ")" +
                  TwoBars::other +
                  R"(", "name" : "Site Two", "target" : { "kind" : "url", "url" : "https://two.example/" } } ] })");
    writeText(data / "library-2c252aa3.json", R"({ "schemaVersion" : 1, "shortcuts" : [ ] })");
    writeText(data / "sessions.json", std::string(R"({ "sessions" : [ { "id" : ")") + TwoBars::account +
                                          R"(", "name" : "Acct", "colour" : 1 } ] })");
}

// The test app, with its driver, on a home of its own holding two bars
// (writeTwoBars) with assistants on, and an assistant's call of `tool` sent
// on `fd` and waiting for the person ("presented 1"); what the data folder
// held before.
struct CallUnderReview {
    TemporaryFolder own;
    std::unique_ptr<AppProcess> app;
    int fd = -1;
    std::map<std::string, std::string> before;

    void start(const std::string& tool, const std::string& arguments) {
        writeTwoBars(own.path());
        const fs::path runtime = withAssistantsIn(own.path());
        const fs::path socketPath = runtime / "vellquin" / "vellquin.sock";
        app = std::make_unique<AppProcess>(VELLQUIN_TEST_APP_PATH, own.path(), own / "run.log",
                                           std::vector<std::string>{},
                                           std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime.string()},
                                           fs::path(), true);
        ASSERT_TRUE(app->waitForLog(started)) << app->log();
        ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << app->log();
        before = snapshot(own / "data" / "Vellquin");
        fd = connectToTheApp(socketPath);
        ASSERT_GE(fd, 0);
        const std::string request = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":")" + tool +
                                    R"(","arguments":)" + arguments + "}}\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        ASSERT_TRUE(app->waitForLog("presented 1")) << app->log();
    }
    // Quits by the app's own Quit (the driver's "quit") or by SIGTERM, with
    // SIGHUP at once after it as a session's end sends them; the call's reply
    // line, empty when none came.
    std::string quitAndReadTheReply(bool ownQuit, bool andSighup = false) {
        if (ownQuit) {
            EXPECT_TRUE(app->tell("quit"));
        } else {
            app->signal(SIGTERM);
            if (andSighup) app->signal(SIGHUP);
        }
        const std::string reply = readReplyLine(fd);
        ::close(fd);
        fd = -1;
        EXPECT_EQ(app->waitForExit(), 0) << app->log();
        return reply;
    }
};

// Every write tool's call the person applies, the app quit at once by
// SIGTERM, by its own Quit and by SIGTERM and SIGHUP together: each call is answered "applied", and its
// change is on disk. A call left unanswered looks failed, and an assistant
// proposes it again.
TEST_F(AppProcessTest, EveryDecidedWriteIsAnsweredBeforeAQuit) {
    const std::string site = TwoBars::site;
    const std::string other = TwoBars::other;
    struct Row {
        const char* tool;
        std::string arguments;
        // Found in the data folder's files after, or gone from all of them.
        std::string appears;
        std::string goes;
    };
    const std::vector<Row> rows = {
        {"add_shortcuts", R"({"shortcuts":[{"name":"Docs Added","target":{"kind":"url","url":"https://docs.example"}}]})",
         "Docs Added", ""},
        {"add_group", R"({"name":"Group Added","members":[{"name":"Wiki","target":{"kind":"url","url":"https://wiki.example"}}]})",
         "Group Added", ""},
        {"rename_shortcut", R"({"id":")" + site + R"(","name":"Site Renamed"})", "Site Renamed", "Site One"},
        {"set_open_mode", R"({"id":")" + site + R"(","openMode":"window"})", "\"window\"", ""},
        {"set_icon", R"({"id":")" + site + R"(","icon":{"kind":"emoji","value":"QZ"}})", "QZ", ""},
        {"move_shortcut", R"({"id":")" + other + R"(","position":0})", "", ""},
        {"show_in_menu_bar", R"({"id":")" + site + R"(","shown":false})", "\"isInMenuBar\" : false", ""},
        {"set_account", R"({"id":")" + site + R"(","private":true})", "\"isPrivate\" : true", ""},
        {"set_link_options", R"({"id":")" + site + R"(","staysOnTop":true})", "\"staysOnTop\" : true", ""},
        {"move_to_bar", R"({"id":")" + site + R"(","to":"Hearth"})", "", ""},
        {"add_bar", R"({"name":"Garden Added"})", "Garden Added", ""},
        {"rename_bar", R"({"bar":"Hearth","name":"Hearth Renamed"})", "Hearth Renamed", ""},
        {"add_session", R"({"name":"Account Added"})", "Account Added", ""},
        {"rename_session", R"({"session":"Acct","name":"Acct Renamed"})", "Acct Renamed", ""},
        {"remove_session", R"({"session":"Acct"})", "", "\"Acct\""},
        {"remove_shortcuts", R"({"ids":[")" + other + R"("]})", "", "Site Two"},
        {"remove_bar", R"({"bar":"Hearth"})", "", "Hearth"},
        {"propose",
         R"({"bars":[{"destination":{"kind":"active"},"shortcuts":[{"name":"Mail Proposed","target":{"kind":"url","url":"https://mail.example"}}]}]})",
         "Mail Proposed", ""},
    };
    EXPECT_EQ(rows.size(), vellquin::WriteTools::names().size());
    int answered = 0;
    int asked = 0;
    // SIGTERM and SIGHUP together are how a login session's scope stops.
    enum class Quit { sigterm, own, sigtermAndSighup };
    for (const Quit quit : {Quit::sigterm, Quit::own, Quit::sigtermAndSighup}) {
        for (const Row& row : rows) {
            const std::string name = std::string(row.tool) + (quit == Quit::own        ? " by Quit"
                                                              : quit == Quit::sigterm ? " by SIGTERM"
                                                                                      : " by SIGTERM and SIGHUP");
            SCOPED_TRACE(name);
            CallUnderReview call;
            ASSERT_NO_FATAL_FAILURE(call.start(row.tool, row.arguments));
            const TemporaryFolder& own = call.own;
            AppProcess& app = *call.app;
            const auto& before = call.before;
            ASSERT_TRUE(app.tell("apply 1"));
            ASSERT_TRUE(app.waitForLog("apply 1 done")) << app.log();
            const std::string reply = call.quitAndReadTheReply(quit == Quit::own, quit == Quit::sigtermAndSighup);
            EXPECT_EQ(app.log().find("quitting at once"), std::string::npos) << app.log();

            ++asked;
            const nlohmann::json answer = answerOf(nlohmann::json::parse(reply, nullptr, false));
            const std::string status = answer.is_object() ? answer.value("status", "") : "";
            EXPECT_EQ(status, "applied") << "reply: " << reply << "\n" << app.log();
            answered += status == "applied";
            const auto after = snapshot(own / "data" / "Vellquin");
            EXPECT_NE(after, before);
            std::string all;
            for (const auto& [file, bytes] : after) all += bytes;
            if (!row.appears.empty()) {
                EXPECT_NE(all.find(row.appears), std::string::npos) << all;
            }
            if (!row.goes.empty()) {
                EXPECT_EQ(all.find(row.goes), std::string::npos) << all;
            }
        }
    }
    EXPECT_EQ(answered, asked);
}

// A write call under review when the app quits, by SIGTERM and by its own
// Quit: the call is answered with the tool's failure saying the app quit
// before the person decided, and nothing changed. Closed unanswered, it
// read as an app that was never running.
TEST_F(AppProcessTest, ACallUndecidedAtAQuitIsToldNothingChanged) {
    const std::string undecided = vellquin::ToolError::quitUndecided().description();
    for (const bool ownQuit : {false, true}) {
        SCOPED_TRACE(ownQuit ? "by Quit" : "by SIGTERM");
        CallUnderReview call;
        ASSERT_NO_FATAL_FAILURE(call.start(
            "add_shortcuts",
            R"({"shortcuts":[{"name":"Never Decided","target":{"kind":"url","url":"https://undecided.example"}}]})"));
        AppProcess& app = *call.app;
        const std::string reply = call.quitAndReadTheReply(ownQuit);

        const nlohmann::json parsed = nlohmann::json::parse(reply, nullptr, false);
        ASSERT_TRUE(parsed.is_object() && parsed.contains("result")) << "reply: " << reply << "\n" << app.log();
        EXPECT_EQ(parsed["id"], 7);
        EXPECT_EQ(parsed["result"]["isError"], true) << reply;
        EXPECT_EQ(parsed["result"]["content"][0]["text"], undecided) << reply;
        EXPECT_EQ(snapshot(call.own / "data" / "Vellquin"), call.before);
    }
}

// A list of bars that cannot be read: an assistant's new bar and rename
// are refused, not shown as applied, and the next start shows the bars as
// they were, under the same ids.
TEST_F(AppProcessTest, AnUnreadableListOfBarsRefusesBarChangesAndKeepsTheBars) {
    const fs::path data = home / "data" / "Vellquin";
    fs::create_directories(data);
    writeText(data / "library.json", R"({ "schemaVersion" : 1, "shortcuts" : [ ] })");
    writeText(data / "library-2c252aa3.json", R"({ "schemaVersion" : 1, "shortcuts" : [ ] })");
    ASSERT_EQ(::mkfifo((data / "bars.json").c_str(), 0600), 0);
    const fs::path runtime = withAssistants();

    std::optional<nlohmann::json> first;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const nlohmann::json bars = barsAtAStart(runtime, "held-" + std::to_string(start), [](const fs::path& socket) {
            for (const auto& [tool, arguments] :
                 {std::pair<std::string, std::string>{"add_bar", R"({"name":"Garden"})"},
                  {"rename_bar", R"({"bar":"library-2c252aa3.json","name":"Work"})"}}) {
                SCOPED_TRACE(tool);
                const nlohmann::json answered = callTool(socket, tool, arguments);
                ASSERT_TRUE(answered.contains("result")) << answered.dump();
                EXPECT_EQ(answered["result"]["isError"], true) << answered.dump();
                const std::string text = answered["result"]["content"][0]["text"];
                EXPECT_NE(text.find("list of bars could not be read"), std::string::npos) << text;
            }
        });
        ASSERT_EQ(bars.size(), 2u) << bars.dump();
        if (!first) first = bars;
        EXPECT_EQ(bars, *first);
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(data / "bars.json")));
        EXPECT_FALSE(fs::exists(data / "bars.json.corrupt"));
    }
}

// A list of bars that read at one start and not at the next: the bars keep
// their names and ids from the copy the first start kept, so an assistant
// sees the same bars.
TEST_F(AppProcessTest, BarsKeepTheirNamesAndIdsWhenTheirListStopsReading) {
    const fs::path data = home / "data" / "Vellquin";
    fs::create_directories(data);
    const std::string first = "4A3C1E52-0D4B-4F0B-9C53-8E1F0A7B6D21";
    const std::string second = "00000000-0000-4000-8000-0000000000b2";
    writeText(data / "bars.json", R"({ "activeID" : ")" + second + R"(", "bars" : [ { "file" : "library.json", "id" : ")" +
                                      first + R"(", "name" : "Bar 0" }, { "file" : "library-2c252aa3.json", "id" : ")" +
                                      second + R"(", "name" : "Bar 1" } ] })");
    writeText(data / "library.json", R"({ "schemaVersion" : 1, "shortcuts" : [ ] })");
    writeText(data / "library-2c252aa3.json", R"({ "schemaVersion" : 1, "shortcuts" : [ ] })");
    const fs::path runtime = withAssistants();

    std::optional<nlohmann::json> before;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        if (start == 1) {
            fs::remove(data / "bars.json");
            ASSERT_EQ(::mkfifo((data / "bars.json").c_str(), 0600), 0);
        }
        const nlohmann::json bars = barsAtAStart(runtime, "named-" + std::to_string(start));
        ASSERT_EQ(bars.size(), 2u) << bars.dump();
        if (!before) before = bars;
        EXPECT_EQ(bars, *before);
        EXPECT_EQ(bars[0]["name"], "Bar 0") << bars.dump();
        EXPECT_EQ(bars[1]["name"], "Bar 1") << bars.dump();
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(data / "bars.json")));
}

// Whether the process maps a file whose name holds `name`.
bool maps(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(name) != std::string::npos) return true;
    }
    return false;
}

TEST_F(AppProcessTest, TheBrowserIsMappedOnlyOnceAPageIsAskedFor) {
    const fs::path data = home / "data" / "Vellquin";
    fs::create_directories(data);
    const std::string bar = "4A3C1E52-0D4B-4F0B-9C53-8E1F0A7B6D21";
    const std::string shortcut = "00000000-0000-4000-8000-000000000010";
    writeText(data / "bars.json", R"({ "activeID" : ")" + bar + R"(", "bars" : [ { "file" : "library.json", "id" : ")" +
                                      bar + R"(", "name" : "Work" } ] })");
    // A loopback port nothing listens on: the page fails at once.
    writeText(data / "library.json", R"({ "schemaVersion" : 1, "shortcuts" : [ { "id" : ")" + shortcut +
                                         R"(", "name" : "Here", "isInMenuBar" : true, "target" : { "kind" : "url", )"
                                         R"("url" : "http://127.0.0.1:9/", "openMode" : "popover" } } ] })");
    fs::create_directories(home / "config" / "Vellquin");
    writeText(home / "config" / "Vellquin" / "settings.json",
              R"({ "assistantsEnabled" : { "bool" : true }, "welcomeShown" : { "bool" : true }, )"
              R"("loginItemOffered" : { "bool" : true } })");
    const fs::path runtime = home / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const fs::path socketPath = runtime / "vellquin" / "vellquin.sock";

    // The program binds the module's functions as they are first called;
    // here every one is bound as it loads, so a function the program does
    // not export fails this load rather than a call later on.
    AppProcess app(VELLQUIN_APP_PATH, home.path(), log("browser"), {},
                   {"XDG_RUNTIME_DIR=" + runtime.string(), "LD_BIND_NOW=1"});
    ASSERT_TRUE(app.waitForLog(started)) << app.log();
    ASSERT_TRUE(pollUntil([&] { return fs::exists(socketPath); })) << app.log();
    for (const char* library : {"vellquin-browser.so", "libwebkitgtk-6.0", "libjavascriptcoregtk-6.0"}) {
        EXPECT_FALSE(maps(app.pid(), library)) << library;
    }

    const nlohmann::json opened = nlohmann::json::parse(
        askTheApp(socketPath, R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"open_shortcut",)"
                              R"("arguments":{"id":")" + shortcut + R"("}}})"),
        nullptr, false);
    ASSERT_TRUE(opened.contains("result")) << opened.dump();
    EXPECT_NE(opened["result"].value("isError", false), true) << opened.dump();
    EXPECT_TRUE(app.waitForLog("loaded the browser from")) << app.log();
    EXPECT_TRUE(maps(app.pid(), "libwebkitgtk-6.0")) << app.log();

    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(), 0) << app.log();
}

// The engine's temporaries of a compile under way, anywhere below the
// folders.
std::vector<fs::path> engineTemporaries(const std::vector<fs::path>& folders) {
    std::vector<fs::path> found;
    for (const fs::path& folder : folders) {
        std::error_code error;
        for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (name.size() == 22 && name.starts_with("ContentRuleList-")) found.push_back(entry->path());
            if (name.size() == 20 && name.starts_with("SerializedNFA-")) found.push_back(entry->path());
        }
    }
    return found;
}

// A quit or a kill while the first start compiles the blocking rules: the
// engine's temporary files, tens of megabytes, are gone once the app is,
// or at the latest at the next start, and never left in the temporary
// folder others share.
TEST_F(AppProcessTest, AQuitDuringTheFirstCompileLeavesNoTemporaryBehind) {
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        TemporaryFolder own;
        // A folder of its own, not the shared one: this home compiles.
        fs::create_directories(own / "cache" / "Vellquin" / "ContentFilters");
        const fs::path temporary = own / "tmp";
        fs::create_directories(temporary);
        const std::vector<fs::path> looked = {temporary, own / "cache"};
        {
            AppProcess app(VELLQUIN_APP_PATH, own.path(), own / "first.log", {}, {"TMPDIR=" + temporary.string()});
            ASSERT_TRUE(app.waitForLog("compiling the blocking rules in process", std::chrono::seconds(60)))
                << app.log();
            ASSERT_TRUE(pollUntil([&] { return !engineTemporaries(looked).empty(); }, std::chrono::minutes(3)))
                << app.log();
            app.signal(signal);
            EXPECT_EQ(app.waitForExit(), signal == SIGTERM ? 0 : -1) << app.log();
        }
        EXPECT_TRUE(engineTemporaries({temporary}).empty());
        if (signal == SIGTERM) {
            EXPECT_TRUE(engineTemporaries(looked).empty());
        }
        // Whatever is left is removed by the next start, however young.
        AppProcess again(VELLQUIN_APP_PATH, own.path(), own / "again.log", {}, {"TMPDIR=" + temporary.string()});
        ASSERT_TRUE(again.waitForLog(started, std::chrono::seconds(60))) << again.log();
        if (signal == SIGKILL) {
            EXPECT_TRUE(again.waitForLog("removed the ended compile's folder", std::chrono::seconds(60)))
                << again.log();
        }
        ASSERT_TRUE(again.waitForLog("compiling the blocking rules in process", std::chrono::seconds(60)))
            << again.log();
        again.signal(SIGTERM);
        EXPECT_EQ(again.waitForExit(), 0) << again.log();
        EXPECT_TRUE(engineTemporaries(looked).empty());
    }
}

} // namespace
