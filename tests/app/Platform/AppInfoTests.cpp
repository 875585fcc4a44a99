#include "Platform/AppInfo.hpp"
#include "Platform/MainLoopExecutor.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "support/MainLoopWait.hpp"
#include "support/ReadFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

using namespace vellquin;
using namespace vellquin::testing;
namespace fs = std::filesystem;

namespace vellquin {
void PrintTo(const DesktopApp& app, std::ostream* out) {
    *out << "{" << app.id << ", " << app.name << ", " << (app.shouldShow ? "shown" : "not shown") << "}";
}
} // namespace vellquin

namespace {

// Apps installed in the run's own XDG tree; the recorder writes each
// argument it gets as one line of `launched`.
class AppInfoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path applications = testRoot() / "system-data" / "applications";
        fs::create_directories(applications / "sub");
        const fs::path recorder = testRoot() / "bin" / "record";
        fs::create_directories(recorder.parent_path());
        std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" << launched().string()
                                << "\"\necho end >> \"" << launched().string() << "\"\n";
        fs::permissions(recorder, fs::perms::owner_all);

        std::ofstream(applications / "vellquin-test-recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nName[de]=Rekorder\nIcon=vellquin-test-icon\nExec="
            << recorder.string() << " %U\nMimeType=x-scheme-handler/vellquintest;text/x-vellquin-test;\n";
        std::ofstream(applications / "vellquin-test-helper.desktop")
            << "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\nExec=" << recorder.string() << "\n";
        std::ofstream(applications / "sub" / "nested.desktop")
            << "[Desktop Entry]\nType=Application\nName=Nested\nExec=" << recorder.string() << "\n";
        std::ofstream(applications / "vellquin-test-gone.desktop")
            << "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=" << recorder.string() << "\n";
        // GIO leaves out entries whose program is not there.
        std::ofstream(applications / "vellquin-test-missing.desktop")
            << "[Desktop Entry]\nType=Application\nName=Missing\nExec=/nonexistent/program\n";
        // GIO learns which apps take a type from the folder's cache, as
        // update-desktop-database writes it.
        std::ofstream(applications / "mimeinfo.cache")
            << "[MIME Cache]\ntext/x-vellquin-test=vellquin-test-recorder.desktop;\n";
        std::ofstream(testRoot() / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/vellquintest=vellquin-test-recorder.desktop\n"
               "text/x-vellquin-test=vellquin-test-recorder.desktop\ntext/plain=vellquin-test-recorder.desktop\n";
        // GIO notices new files through its monitors when it has looked before.
        iterateUntil([] { return AppInfo::find("vellquin-test-recorder").has_value(); });
    }

    void SetUp() override { fs::remove(launched()); }

    static fs::path launched() { return testRoot() / "launched"; }
    static fs::path applications() { return testRoot() / "system-data" / "applications"; }
    // More entries than GIO's index is read with, or none of them.
    static void crowd(bool many) {
        const fs::path folder = applications() / "many";
        if (!many) {
            fs::remove_all(folder);
            return;
        }
        fs::create_directories(folder);
        for (int i = 0; i < 2001; ++i) {
            std::ofstream(folder / ("app" + std::to_string(i) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=App " << i << "\nExec=/bin/true\n";
        }
    }
    // How the desktop's entries are read when a launch is asked.
    enum class Reading { withoutTables, fromTheScan, manyEntries };
    static const char* nameOf(Reading reading) {
        switch (reading) {
        case Reading::withoutTables: return "without the tables";
        case Reading::fromTheScan: return "from the tables' scan";
        case Reading::manyEntries: return "past the count GIO's index is read with";
        }
        return "";
    }
    // Tables for the reading, once they have scanned.
    static void keep(std::optional<AppInfo::Tables>& kept, Reading reading) {
        crowd(reading == Reading::manyEntries);
        if (reading == Reading::withoutTables) return;
        kept.emplace();
        // A crowded folder's scan takes what the machine gives it.
        ASSERT_TRUE(iterateUntil([&] { return kept->scans() >= 1; }, noDeadline));
        // The first question after a scan made for a change scans once more
        // (GIO takes a change in a moment later); nothing scans after it.
        ASSERT_EQ(AppInfo::indexIsReadable(), reading == Reading::fromTheScan);
        ASSERT_TRUE(iterateUntil([&] { return kept->scans() >= 2; }, noDeadline));
    }
    // The recorder's lines once it has finished.
    static std::string launchedLines() {
        iterateUntil([] { return readFile(launched()).ends_with("end\n"); });
        return readFile(launched());
    }
};

} // namespace

TEST_F(AppInfoTest, ListsInstalledAppsByDesktopIdWithoutTheSuffix) {
    std::vector<DesktopApp> apps = AppInfo::all();
    std::sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(apps, (std::vector<DesktopApp>{{"sub-nested", "Nested", true},
                                               {"vellquin-test-helper", "Helper", false},
                                               {"vellquin-test-recorder", "Recorder", true}}));
}

TEST_F(AppInfoTest, FindsAnAppByIdInThePersonsLanguage) {
    struct Row {
        const char* name;
        const char* id;
        const char* language;
        std::optional<DesktopApp> expected;
    };
    const Row rows[] = {
        {"by id", "vellquin-test-recorder", "", DesktopApp{"vellquin-test-recorder", "Recorder", true}},
        {"a translated name", "vellquin-test-recorder", "de", DesktopApp{"vellquin-test-recorder", "Rekorder", true}},
        {"an entry in a subfolder", "sub-nested", "", DesktopApp{"sub-nested", "Nested", true}},
        {"with the suffix is no id", "vellquin-test-recorder.desktop", "", std::nullopt},
        {"a hidden entry", "vellquin-test-gone", "", std::nullopt},
        {"an entry whose program is missing", "vellquin-test-missing", "", std::nullopt},
        {"a path is no id", "../applications/vellquin-test-recorder", "", std::nullopt},
        {"unknown", "org.example.Nothing", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_setenv("LANGUAGE", row.language, TRUE);
        EXPECT_EQ(AppInfo::find(row.id), row.expected);
    }
    g_unsetenv("LANGUAGE");
}

TEST_F(AppInfoTest, LaunchesThroughTheEntryWithTheURIs) {
    std::string error;
    ASSERT_TRUE(AppInfo::launch("vellquin-test-recorder", {"https://example.com/a b", "file:///tmp/x;y"}, &error))
        << error;
    // GIO hands local files over as paths.
    EXPECT_EQ(launchedLines(), "https://example.com/a b\n/tmp/x;y\nend\n");
}

TEST_F(AppInfoTest, LaunchFailuresSayWhy) {
    std::string error;
    EXPECT_FALSE(AppInfo::launch("org.example.Nothing", {}, &error));
    EXPECT_EQ(error, "No installed app has the id org.example.Nothing.");
    // The entry is there; its program is what is missing.
    EXPECT_FALSE(AppInfo::launch("vellquin-test-missing", {}, &error));
    EXPECT_EQ(error, "Its program, /nonexistent/program, can\u2019t be run: it is not on this computer.");
}

// GIO refuses these at the launch, in its parser's words: they are told
// in a person's, by id and by path, with or without the tables.
TEST_F(AppInfoTest, ALaunchGIORefusesIsToldInAPersonsWords) {
    const fs::path noTerminals = testRoot() / "no-terminals";
    fs::create_directories(noTerminals);
    std::ofstream(applications() / "vellquin-test-empty.desktop") << "[Desktop Entry]\nType=Application\nName=Empty\nExec=\n";
    std::ofstream(applications() / "vellquin-test-terminal.desktop")
        << "[Desktop Entry]\nType=Application\nName=In A Terminal\nTerminal=true\nExec=/bin/true\n";
    ASSERT_TRUE(iterateUntil([] { return AppInfo::find("vellquin-test-terminal").has_value(); }));
    const std::string path = g_getenv("PATH");
    // No terminal GIO looks for is on the way.
    g_setenv("PATH", noTerminals.c_str(), TRUE);
    struct Row {
        const char* id;
        const char* said;
    };
    const Row rows[] = {
        {"vellquin-test-empty", "Its desktop entry gives no command to run."},
        {"vellquin-test-terminal", "It runs in a terminal, and no terminal app is installed on this computer."},
    };
    for (const Reading reading : {Reading::withoutTables, Reading::fromTheScan, Reading::manyEntries}) {
        std::optional<AppInfo::Tables> kept;
        keep(kept, reading);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.id) + " " + nameOf(reading));
            std::string error;
            EXPECT_FALSE(AppInfo::launch(row.id, {}, &error));
            EXPECT_EQ(error, row.said);
            error.clear();
            const std::string entry = (applications() / (std::string(row.id) + ".desktop")).string();
            EXPECT_FALSE(AppInfo::launchFile(entry, {}, true, &error));
            EXPECT_EQ(error, row.said);
        }
    }
    crowd(false);
    g_setenv("PATH", path.c_str(), TRUE);
    fs::remove(applications() / "vellquin-test-empty.desktop");
    fs::remove(applications() / "vellquin-test-terminal.desktop");
}

// GIO starts a program through its launcher, which runs it in the same
// process after GIO has said the launch went well: a program the launcher
// cannot run (its interpreter missing, no longer executable) is a refusal
// like any other, however the entries are read. A program that runs and
// ends at once, well or not, was started.
TEST_F(AppInfoTest, AProgramThatCannotBeRunIsARefusal) {
    const fs::path bin = testRoot() / "bin";
    const fs::path noInterpreter = bin / "no-interpreter";
    std::ofstream(noInterpreter) << "#!/nonexistent/interpreter\necho ran\n";
    fs::permissions(noInterpreter, fs::perms::owner_all);
    const fs::path notExecutable = bin / "not-executable";
    std::ofstream(notExecutable) << "#!/bin/sh\necho ran\n";
    fs::permissions(notExecutable, fs::perms::owner_all);
    struct Row {
        const char* id;
        std::string exec;
        std::string said; // empty: started
    };
    const Row rows[] = {
        {"vellquin-test-no-interpreter", noInterpreter.string(),
         "Its program, " + noInterpreter.string() +
             ", can\u2019t be run: it needs /nonexistent/interpreter, which is not on this computer."},
        // GIO makes no app of an entry whose program is not executable:
        // told the same whether the scan made one before the change or not.
        {"vellquin-test-not-executable", notExecutable.string(),
         "Its program, " + notExecutable.string() + ", can\u2019t be run: it is not marked as executable."},
        {"vellquin-test-ends-well", "/bin/true", ""},
        {"vellquin-test-ends-badly", "/bin/false", ""},
        // A wrapper that outlives an uninstalled program ends with 127: the
        // program it names is what is missing.
        {"vellquin-test-env-missing", "env VQ_FLAG=1 /nonexistent/vq-prog",
         "Its program, /nonexistent/vq-prog, can\u2019t be run: it is not on this computer."},
        {"vellquin-test-shell-missing", "/bin/sh -c \"vq-no-such-command-xyz\"",
         "Its program, vq-no-such-command-xyz, can\u2019t be run: it is not on this computer."},
        {"vellquin-test-shell-works", "/bin/sh -c \"/bin/true\"", ""},
        // GIO makes no app of an entry whose program is not there: the
        // program is what is missing, not the app.
        {"vellquin-test-program-gone", "/nonexistent/vq-gone --flag",
         "Its program, /nonexistent/vq-gone, can\u2019t be run: it is not on this computer."},
    };
    for (const Row& row : rows) {
        std::ofstream(applications() / (std::string(row.id) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << row.id << "\nExec=" << row.exec << "\n";
    }
    const auto madeByGIO = [](const Row& row) { return std::string_view(row.id) != "vellquin-test-program-gone"; };
    // GIO takes new entries in through its monitors.
    ASSERT_TRUE(iterateUntil([&] {
        return std::all_of(std::begin(rows), std::end(rows),
                           [&](const Row& row) { return !madeByGIO(row) || AppInfo::find(row.id).has_value(); });
    }));
    for (const Reading reading : {Reading::withoutTables, Reading::fromTheScan, Reading::manyEntries}) {
        fs::permissions(notExecutable, fs::perms::owner_all);
        std::optional<AppInfo::Tables> kept;
        keep(kept, reading);
        fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.id) + " " + nameOf(reading));
            std::string error;
            EXPECT_EQ(AppInfo::launch(row.id, {}, &error), row.said.empty());
            EXPECT_EQ(error, row.said);
            error.clear();
            const std::string entry = (applications() / (std::string(row.id) + ".desktop")).string();
            EXPECT_EQ(AppInfo::launchFile(entry, {}, true, &error), row.said.empty());
            EXPECT_EQ(error, row.said);
        }
    }
    crowd(false);
    for (const Row& row : rows) fs::remove(applications() / (std::string(row.id) + ".desktop"));
}

TEST_F(AppInfoTest, DefaultAppsForSchemesAndTypes) {
    EXPECT_EQ(AppInfo::defaultForURIScheme("vellquintest"), "vellquin-test-recorder");
    EXPECT_EQ(AppInfo::defaultForType("text/x-vellquin-test"), "vellquin-test-recorder");
    EXPECT_EQ(AppInfo::defaultForURIScheme("gopher"), std::nullopt);
    EXPECT_EQ(AppInfo::defaultForType("application/x-nothing-here"), std::nullopt);
}

TEST_F(AppInfoTest, OpensAURIWithItsDefaultApp) {
    std::string error;
    ASSERT_TRUE(AppInfo::openURI("vellquintest:hello?x=1", &error)) << error;
    EXPECT_EQ(launchedLines(), "vellquintest:hello?x=1\nend\n");
    EXPECT_FALSE(AppInfo::openURI("gopher://example.com/", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(AppInfoTest, FindsTheDesktopFilesOfApps) {
    const std::string recorder = (applications() / "vellquin-test-recorder.desktop").string();
    struct Row {
        const char* name;
        std::optional<std::string> file;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"by id", AppInfo::fileForID("vellquin-test-recorder"), recorder},
        {"by id with the suffix", AppInfo::fileForID("vellquin-test-recorder.desktop"), recorder},
        {"in a subfolder", AppInfo::fileForID("sub-nested"), (applications() / "sub" / "nested.desktop").string()},
        {"a hidden entry", AppInfo::fileForID("vellquin-test-gone"), std::nullopt},
        {"no id", AppInfo::fileForID(""), std::nullopt},
        {"unknown", AppInfo::fileForID("org.example.Nothing"), std::nullopt},
        {"default for a scheme", AppInfo::defaultFileForURIScheme("vellquintest"), recorder},
        {"default for a type", AppInfo::defaultFileForType("text/x-vellquin-test"), recorder},
        {"no default for a scheme", AppInfo::defaultFileForURIScheme("gopher"), std::nullopt},
        {"no default for a type", AppInfo::defaultFileForType("application/x-nothing-here"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.file, row.expected);
    }
    EXPECT_EQ(AppInfo::filesForType("text/x-vellquin-test"), std::vector<std::string>{recorder});
    EXPECT_EQ(AppInfo::filesForType("application/x-nothing-here"), std::vector<std::string>{});
}

TEST_F(AppInfoTest, ReadsTheEntryAtAPath) {
    const fs::path special = testRoot() / "special-entries";
    fs::remove_all(special);
    fs::create_directories(special / "folder.desktop");
    ASSERT_EQ(::mkfifo((special / "pipe.desktop").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", special / "zero.desktop");
    struct Row {
        const char* name;
        fs::path path;
        std::optional<std::string> appName;
        std::optional<bool> shown;
    };
    const Row rows[] = {
        {"an entry", applications() / "vellquin-test-recorder.desktop", "Recorder", true},
        {"an entry not to list", applications() / "vellquin-test-helper.desktop", "Helper", false},
        {"no such file", applications() / "vellquin-test-absent.desktop", std::nullopt, std::nullopt},
        {"not an entry", testRoot() / "bin" / "record", std::nullopt, std::nullopt},
        // Outside the folders GIO scans itself: GIO would wait on the pipe.
        {"a named pipe, which must not block", special / "pipe.desktop", std::nullopt, std::nullopt},
        {"a link to an endless device", special / "zero.desktop", std::nullopt, std::nullopt},
        {"a folder", special / "folder.desktop", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto app = AppInfo::atPath(row.path.string());
        EXPECT_EQ(app ? std::optional(app->name) : std::nullopt, row.appName);
        EXPECT_EQ(app ? std::optional(app->shouldShow) : std::nullopt, row.shown);
    }
}

TEST_F(AppInfoTest, LaunchesTheEntryAtAPath) {
    std::string error;
    for (bool withDisplay : {true, false}) {
        SCOPED_TRACE(withDisplay);
        fs::remove(launched());
        ASSERT_TRUE(AppInfo::launchFile((applications() / "vellquin-test-recorder.desktop").string(),
                                        {"https://example.com/", "file:///tmp/z"}, withDisplay, &error))
            << error;
        EXPECT_EQ(launchedLines(), "https://example.com/\n/tmp/z\nend\n");
    }
    const std::string absent = (applications() / "vellquin-test-absent.desktop").string();
    EXPECT_FALSE(AppInfo::launchFile(absent, {}, true, &error));
    EXPECT_EQ(error, "No app is described at " + absent + ".");
}

TEST_F(AppInfoTest, GivesAnAppsIconByIdOrPath) {
    const auto names = [](const GObjectPtr<GIcon>& icon) {
        std::vector<std::string> found;
        if (icon && G_IS_THEMED_ICON(icon.get())) {
            for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon.get())); *name; ++name) {
                found.emplace_back(*name);
            }
        }
        return found;
    };
    EXPECT_EQ(names(AppInfo::icon("vellquin-test-recorder")).at(0), "vellquin-test-icon");
    EXPECT_EQ(names(AppInfo::iconAt((applications() / "vellquin-test-recorder.desktop").string())).at(0),
              "vellquin-test-icon");
    EXPECT_EQ(AppInfo::icon("sub-nested"), nullptr);
    EXPECT_EQ(AppInfo::icon("org.example.Nothing"), nullptr);
    EXPECT_EQ(AppInfo::iconAt((applications() / "vellquin-test-absent.desktop").string()), nullptr);
}

// GIO reads every entry whole under its lock: an entry larger than any
// real one, or one that is not a file, is never handed to it. The apps are
// listed plainly meanwhile; that entry's app says why it is not read, and
// every other app starts (GIO's reader of one key file reads no other
// entry). A MIME list GIO would wait on stops every app, since that reader
// reads them all; the refusal names it.
TEST_F(AppInfoTest, AnEntryNeverReadIsNamedAndStopsOnlyItsOwnApp) {
    enum class Odd { pipe, sizedEntry, sparseEntry };
    struct Row {
        const char* name;
        fs::path path;
        Odd odd;
        std::string is;
        bool entry; // else a MIME list
    };
    const Row rows[] = {
        {"an oversized entry", applications() / "vellquin-test-huge.desktop", Odd::sizedEntry,
         "larger than any desktop entry should be (2097213 bytes)", true},
        // A reader of it would take minutes; it costs no disk.
        {"a sparse entry of 2 GB", applications() / "vellquin-test-sparse.desktop", Odd::sparseEntry,
         "larger than any desktop entry should be (2147483648 bytes)", true},
        // A reader of it would wait for ever.
        {"a named pipe", applications() / "vellquin-test-pipe.desktop", Odd::pipe, "not a regular file", true},
        {"a MIME list a named pipe", applications() / "defaults.list", Odd::pipe, "not a regular file", false},
    };
    for (const bool tables : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (tables ? " from the tables" : ""));
            switch (row.odd) {
                case Odd::pipe: ASSERT_EQ(::mkfifo(row.path.c_str(), 0600), 0); break;
                case Odd::sizedEntry:
                    // A valid entry GIO would list, under a long comment.
                    std::ofstream(row.path) << "# " << std::string(2u << 20, 'x')
                                            << "\n[Desktop Entry]\nType=Application\nName=Huge\nExec=/bin/true\n";
                    break;
                case Odd::sparseEntry:
                    std::ofstream(row.path).close();
                    fs::resize_file(row.path, 2ull << 30);
                    break;
            }
            std::optional<AppInfo::Tables> kept;
            if (tables) {
                kept.emplace();
                ASSERT_TRUE(iterateUntil([&] { return kept->scans() >= 1; }));
            }
            std::vector<DesktopApp> apps = AppInfo::all();
            EXPECT_FALSE(AppInfo::indexIsReadable());
            EXPECT_EQ(AppInfo::indexRefusal(), row.path.string() + " is " + row.is);
            EXPECT_EQ(AppInfo::defaultForType("text/x-vellquin-test"), std::nullopt);
            const auto listed = [&](const std::string& id) {
                return std::any_of(apps.begin(), apps.end(), [&](const DesktopApp& app) { return app.id == id; });
            };
            EXPECT_FALSE(listed(row.path.stem().string()));
            EXPECT_TRUE(listed("vellquin-test-recorder"));
            EXPECT_TRUE(listed("sub-nested"));

            std::string error;
            if (row.entry) {
                // That app says why.
                const std::string why = "Its desktop entry, " + row.path.string() + ", is " + row.is +
                                        ", so Vellquin does not read it.";
                EXPECT_EQ(AppInfo::fileForID(row.path.stem().string()), row.path.string());
                EXPECT_FALSE(AppInfo::launch(row.path.stem().string(), {}, &error));
                EXPECT_EQ(error, why);
                EXPECT_FALSE(AppInfo::launchFile(row.path.string(), {}, true, &error));
                EXPECT_EQ(error, why);
                // The others start, by id and by path, with their URIs.
                fs::remove(launched());
                EXPECT_TRUE(AppInfo::launch("vellquin-test-recorder", {"https://example.com/a"}, &error)) << error;
                EXPECT_EQ(launchedLines(), "https://example.com/a\nend\n");
                fs::remove(launched());
                const std::string nested = (applications() / "sub" / "nested.desktop").string();
                EXPECT_TRUE(AppInfo::launchFile(nested, {}, true, &error)) << error;
                EXPECT_EQ(launchedLines(), "end\n");
            } else {
                const std::string all = "Apps can\u2019t be started while " + row.path.string() + " is " + row.is + ".";
                EXPECT_FALSE(AppInfo::launch("vellquin-test-recorder", {}, &error));
                EXPECT_EQ(error, all);
                EXPECT_FALSE(AppInfo::launchFile((applications() / "sub" / "nested.desktop").string(), {}, true, &error));
                EXPECT_EQ(error, all);
            }
            fs::remove(row.path);
        }
    }
    // Gone again, GIO answers as before.
    EXPECT_TRUE(AppInfo::indexIsReadable());
    EXPECT_EQ(AppInfo::defaultForType("text/x-vellquin-test"), "vellquin-test-recorder");
}

// More entries than a desktop holds are not handed to GIO, which would read
// and keep them all in one call no quit can stop: they are read one at a
// time, and every app is listed and starts.
TEST_F(AppInfoTest, ManyEntriesAreReadOneAtATime) {
    const fs::path many = testRoot() / "system-data" / "applications" / "many";
    fs::create_directories(many);
    for (int i = 0; i < 2001; ++i) {
        std::ofstream(many / ("app" + std::to_string(i) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=App " << i << "\nExec=/bin/true\n";
    }
    AppInfo::Tables tables;
    // Reading 2,006 files one at a time takes what the machine gives it.
    ASSERT_TRUE(iterateUntil([&] { return tables.scans() >= 1; }, noDeadline));
    EXPECT_FALSE(AppInfo::indexIsReadable());
    EXPECT_TRUE(AppInfo::indexRefusal().value_or("").starts_with("the desktop holds 2006 app entries"))
        << AppInfo::indexRefusal().value_or("");
    const std::shared_ptr<const InstalledApps> installed = AppInfo::installed();
    ASSERT_NE(installed, nullptr);
    EXPECT_GT(installed->apps.size(), 2003u);
    EXPECT_EQ(AppInfo::find("many-app2000"), (DesktopApp{"many-app2000", "App 2000", true}));
    std::string error;
    ASSERT_TRUE(AppInfo::launch("vellquin-test-recorder", {"https://example.com/"}, &error)) << error;
    EXPECT_EQ(launchedLines(), "https://example.com/\nend\n");
    fs::remove_all(many);
}

// The tables keep the one list of installed apps the tools and the editor
// read, arranged, and tell through their executor when a scan is in; an
// app installed later is listed by a later scan.
TEST_F(AppInfoTest, TablesKeepTheListOfInstalledAppsCurrent) {
    MainLoopExecutor executor;
    Lifetime owner;
    AppInfo::Tables tables(&executor);
    bool told = false;
    AppInfo::afterScan(owner.token(), [&] { told = true; });
    ASSERT_TRUE(iterateUntil([&] { return told; }));
    std::shared_ptr<const InstalledApps> installed = AppInfo::installed();
    ASSERT_NE(installed, nullptr);
    std::vector<std::string> names;
    for (const InstalledApp& app : installed->apps) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Helper", "Nested", "Recorder"}));

    std::ofstream(applications() / "vellquin-test-later.desktop")
        << "[Desktop Entry]\nType=Application\nName=Later\nExec=/bin/true\n";
    ASSERT_TRUE(iterateUntil([&] {
        installed = AppInfo::installed();
        return installed->apps.size() == 4u;
    })) << installed->apps.size() << " apps after " << tables.scans() << " scans";
    EXPECT_EQ(installed->apps[1], InstalledApp("Later", "vellquin-test-later"));
    // Asked once a scan is in, it is told on the next turn; never once its
    // owner is gone.
    told = false;
    AppInfo::afterScan(owner.token(), [&] { told = true; });
    ASSERT_TRUE(iterateUntil([&] { return told; }));
    told = false;
    {
        Lifetime gone;
        AppInfo::afterScan(gone.token(), [&] { told = true; });
    }
    AppInfo::afterScan(owner.token(), [] {});
    ASSERT_TRUE(drained(executor));
    EXPECT_FALSE(told);
    fs::remove(applications() / "vellquin-test-later.desktop");
}

// While tables serve a thread, it is answered from their last scan and
// never waits on GIO; other threads still ask GIO.
TEST_F(AppInfoTest, TablesAnswerTheirThreadFromTheirLastScan) {
    const std::string recorder = (applications() / "vellquin-test-recorder.desktop").string();
    AppInfo::Tables tables;
    ASSERT_TRUE(iterateUntil([&] { return tables.scans() >= 1; }));
    EXPECT_EQ(AppInfo::find("vellquin-test-recorder"), (DesktopApp{"vellquin-test-recorder", "Recorder", true}));
    EXPECT_EQ(AppInfo::fileForID("sub-nested"), (applications() / "sub" / "nested.desktop").string());
    EXPECT_EQ(AppInfo::atPath(recorder).value_or(DesktopApp{}).name, "Recorder");
    EXPECT_NE(AppInfo::icon("vellquin-test-recorder"), nullptr);

    // A default first asked is nothing until a scan has it.
    EXPECT_EQ(AppInfo::defaultForType("text/x-vellquin-test"), std::nullopt);
    EXPECT_EQ(AppInfo::filesForType("text/x-vellquin-test"), std::vector<std::string>{});
    std::optional<std::string> elsewhere;
    std::thread([&] { elsewhere = AppInfo::defaultForType("text/x-vellquin-test"); }).join();
    EXPECT_EQ(elsewhere, "vellquin-test-recorder");
    ASSERT_TRUE(iterateUntil([] { return AppInfo::defaultForType("text/x-vellquin-test").has_value(); }));
    EXPECT_EQ(AppInfo::defaultForType("text/x-vellquin-test"), "vellquin-test-recorder");
    EXPECT_EQ(AppInfo::defaultFileForType("text/x-vellquin-test"), recorder);
    ASSERT_TRUE(iterateUntil([] { return !AppInfo::filesForType("text/x-vellquin-test").empty(); }));
    EXPECT_EQ(AppInfo::filesForType("text/x-vellquin-test"), std::vector<std::string>{recorder});

    // Launched with what the scan made; an unknown id is refused at once.
    std::string error;
    ASSERT_TRUE(AppInfo::launch("vellquin-test-recorder", {"https://example.com/"}, &error)) << error;
    EXPECT_EQ(launchedLines(), "https://example.com/\nend\n");
    EXPECT_FALSE(AppInfo::launch("org.example.Nothing", {}, &error));
    EXPECT_EQ(error, "No installed app has the id org.example.Nothing.");

    // Every scheme an app takes is known from the first scan, asked or not:
    // an address goes to its app from here, one no app takes is refused.
    EXPECT_EQ(AppInfo::defaultFileForType("x-scheme-handler/vellquintest"), recorder);
    fs::remove(launched());
    ASSERT_TRUE(AppInfo::openURI("vellquintest:hello", &error)) << error;
    EXPECT_EQ(launchedLines(), "vellquintest:hello\nend\n");
    EXPECT_FALSE(AppInfo::openURI("gopher://example.com/", &error));
    EXPECT_EQ(error, "Nothing opens gopher://example.com/.");

    // A file of a type not asked about yet is opened by the tables' thread,
    // then from here; one of a type no app takes is refused. (Asked first,
    // the folder's type is in every scan that knows the text's.)
    EXPECT_EQ(AppInfo::defaultForType("inode/directory"), std::nullopt);
    const fs::path notes = testRoot() / "notes.txt";
    std::ofstream(notes) << "notes\n";
    for (bool known : {false, true}) {
        SCOPED_TRACE(known);
        fs::remove(launched());
        ASSERT_TRUE(AppInfo::openURI("file://" + notes.string(), &error)) << error;
        EXPECT_EQ(launchedLines(), notes.string() + "\nend\n");
        ASSERT_TRUE(iterateUntil([] { return AppInfo::defaultForType("text/plain").has_value(); }));
    }
    const std::string folder = "file://" + testRoot().string();
    EXPECT_FALSE(AppInfo::openURI(folder, &error));
    EXPECT_EQ(error, "Nothing opens " + folder + ".");
}
