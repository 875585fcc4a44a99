// Real downloads from a loopback server into a Downloads folder of the
// test's, and the chrome that follows them.
#include "Features/Browser/BrowserChromeMarks.hpp"
#include "Features/Browser/BrowserModule.hpp"

#include "BrowserTesting.hpp"
#include "SiteServer.hpp"
#include "app/Platform/MenuTesting.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/ChooserDriving.hpp"
#include "kit/Storage/TemporaryFolder.hpp"
#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <gtkmm/window.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

namespace fs = std::filesystem;

// Drives real downloads through a browser page that loads from a loopback server, then checks the
// bytes on disk, the name and status of the page's entry, and the menu of the mark that lists such
// entries. The fixture points the desktop's Downloads setting at a temporary folder before it
// makes the browser module and loads a first page. A test then registers an answer with the
// server, starts it with download() and waits with ends(). An answer registered as held stays
// unfinished until server.release(), which lets a test look at a running download. Waiting goes
// through spinUntil, since the engine reports through the main loop.
void touchFile(const fs::path& path) { std::ofstream(path) << "x"; }

std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The desktop's file manager on the test's session bus: records the items
// it is asked to show.
class FakeFileManager {
public:
    // Registers the object before asking for the name, so a call sent to the name as soon as it is
    // owned already finds its handler. Both callbacks get this as their data, so the object has to
    // stay at one address while it is registered.
    FakeFileManager() {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
            "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
            "<arg type='as' name='uris' direction='in'/><arg type='s' name='startupId' direction='in'/>"
            "</method></interface></node>",
            nullptr);
        static const GDBusInterfaceVTable table = {
            +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer self) {
                GVariantIter* uris = nullptr;
                const char* startup = nullptr;
                // The format allocates the iterator, which is freed below, while the strings are
                // borrowed from the message. Storing them as std::string in shown copies them
                // before the message goes away.
                g_variant_get(parameters, "(as&s)", &uris, &startup);
                const char* uri = nullptr;
                while (g_variant_iter_next(uris, "&s", &uri)) static_cast<FakeFileManager*>(self)->shown.push_back(uri);
                g_variant_iter_free(uris);
                // ShowItems has no result, but the caller still waits for a reply, so an empty one
                // ends the call.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1", node->interfaces[0],
                                                          &table, this, nullptr, nullptr);
        // The registration holds its own reference to the interface description, so the parsed
        // node can go here.
        g_dbus_node_info_unref(node);
        owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              +[](GDBusConnection*, const char*, gpointer self) {
                                                  // Set from the main loop once the bus grants the
                                                  // name, not when the constructor returns, so a test
                                                  // has to spin until it is true before it reveals
                                                  // anything.
                                                  static_cast<FakeFileManager*>(self)->owned = true;
                                              },
                                              nullptr, this, nullptr);
    }
    ~FakeFileManager() {
        // Undoes the constructor in reverse: the name goes first so that no new call is addressed
        // here, then the object, and last the reference to the shared bus connection.
        g_bus_unown_name(owner_);
        g_dbus_connection_unregister_object(bus_, registration_);
        g_object_unref(bus_);
    }
    FakeFileManager(const FakeFileManager&) = delete;
    FakeFileManager& operator=(const FakeFileManager&) = delete;

    bool owned = false;
    std::vector<std::string> shown;

private:
    GDBusConnection* bus_ = nullptr;
    guint registration_ = 0;
    guint owner_ = 0;
};

class BrowserDownloadsTest : public ::testing::Test {
public:
    void SetUp() override {
        startWebViews();
        fs::create_directory(downloads);
        // The Downloads folder the engine-independent lookup finds.
        fs::path config = getenv("XDG_CONFIG_HOME");
        // The stream is a temporary that closes at the end of this statement, so the setting is on
        // disk before the next line has GLib read it again.
        std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
        // GLib remembers the special folders for the whole process. Without this, the lookup could
        // still answer with the folder of an earlier test, or the real one.
        g_reload_user_special_dirs_cache();
        browser = BrowserModule::make(executor, SupportDirectory(folder.path() / "support", false),
                                      folder.path() / "cache");
        server.page("/", "Files");
        URLTarget target;
        target.url = *URL::parse(server.url("/"));
        page = browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
        // Files go straight to the Downloads folder by default. A test that wants the save panel
        // replaces this answer before it starts its download.
        page->asksWhereToSaveDownloads = [] { return false; };
        ASSERT_TRUE(loadAndWait(*page));
    }
    void TearDown() override {
        if (page) page->tearDown();
        // Lets go of answers still held, as in the tests that stop a download and never release
        // the server themselves.
        server.release();
    }
    // Starts a download in the page's view and waits until it has a name.
    std::shared_ptr<BrowserDownload> download(const std::string& path) {
        // Counted before the start, so the wait ends on this download's entry and not on one
        // already listed. New entries come first in the list, hence front() below. If none appears
        // within the limit the result is null, so callers assert it before use.
        std::size_t before = page->downloads().size();
        webkit_web_view_download_uri(page->webView().view(), server.url(path).c_str());
        spinUntil([&] { return page->downloads().size() > before; }, waitLimit);
        return page->downloads().size() > before ? page->downloads().front() : nullptr;
    }
    // True once the entry stops running, whether it finished, failed or was stopped, so tests
    // check the status afterwards. False means the time ran out.
    static bool ends(const std::shared_ptr<BrowserDownload>& entry) {
        return spinUntil([&] { return !entry->isRunning(); }, waitLimit);
    }

    // Declared first because downloads is built from it, and members are built in the order they
    // stand. They are destroyed in reverse, so the page and the module go before the server and
    // the folder they use.
    TemporaryFolder folder;
    // Inside the test's folder, so a file that left it would show there.
    fs::path downloads = folder / "Downloads";
    ManualExecutor executor;
    SiteServer server;
    std::shared_ptr<BrowserModule> browser;
    std::shared_ptr<BrowserPage> page;
};

TEST_F(BrowserDownloadsTest, AFileLandsInTheDownloadsFolderUnderItsBaseName) {
    server.file("/report", "report.pdf", "the report");
    server.file("/escape", "../x", "escaped");
    // Takes the suggested name in advance: the download must land as "report 2.pdf" and leave the
    // "x" in this file alone.
    touchFile(downloads / "report.pdf");

    auto report = download("/report");
    ASSERT_TRUE(report);
    ASSERT_TRUE(ends(report));
    EXPECT_EQ(report->status(), "Done");
    EXPECT_EQ(report->name(), "report 2.pdf");
    EXPECT_EQ(fileText(downloads / "report 2.pdf"), "the report");
    EXPECT_EQ(fileText(downloads / "report.pdf"), "x");
    ASSERT_TRUE(report->fileURL());
    // GLib allocates the path and hands it over, so it is freed after the comparison. Going back
    // from the URL to a path also checks that the URL names the numbered file.
    char* reportPath = g_filename_from_uri(report->fileURL()->text().c_str(), nullptr, nullptr);
    EXPECT_STREQ(reportPath, (downloads / "report 2.pdf").c_str());
    g_free(reportPath);
    // A finished entry must not be found when the list is asked for a null engine download.
    EXPECT_EQ(page->downloadList().item(nullptr), nullptr);

    FakeFileManager fileManager;
    ASSERT_TRUE(spinUntil([&] { return fileManager.owned; }));
    report->reveal();
    ASSERT_TRUE(spinUntil([&] { return !fileManager.shown.empty(); }));
    EXPECT_EQ(fileManager.shown, std::vector<std::string>{report->fileURL()->text()});

    auto escape = download("/escape");
    ASSERT_TRUE(escape);
    ASSERT_TRUE(ends(escape));
    EXPECT_EQ(escape->name(), "x");
    EXPECT_EQ(fileText(downloads / "x"), "escaped");
    // "../x" resolved against the Downloads folder would land here, one level up. Keeping just the
    // base name puts it at Downloads/x instead.
    EXPECT_FALSE(fs::exists(folder / "x"));
}

// The save panel, as the person sees and answers it: titled, in the
// Downloads folder under the suggested name, and the place typed there is
// where the file lands.
TEST_F(BrowserDownloadsTest, AskingWhereToSaveStartsInTheDownloadsFolder) {
    page->asksWhereToSaveDownloads = [] { return true; };
    server.file("/report", "report.pdf", "the report");
    // The entry shows up while the panel is still unanswered, so download() returns before the
    // file has a place.
    auto report = download("/report");
    ASSERT_TRUE(report);
    Gtk::FileChooserDialog* panel = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (panel = shownChooser()) != nullptr; }));
    EXPECT_EQ(panel->get_title(), "Save Download");
    // The chooser knows its folder once it has listed it.
    ASSERT_TRUE(spinUntil([&] { return panel->get_current_folder() != nullptr; }));
    EXPECT_EQ(panel->get_current_folder()->get_path(), downloads.string());
    EXPECT_EQ(panel->get_current_name(), "report.pdf");
    panel->set_current_name("kept.pdf");
    ASSERT_TRUE(press(*panel, Gtk::ResponseType::ACCEPT));
    ASSERT_TRUE(ends(report));
    EXPECT_EQ(report->status(), "Done");
    EXPECT_EQ(report->name(), "kept.pdf");
    EXPECT_EQ(fileText(downloads / "kept.pdf"), "the report");
    EXPECT_FALSE(fs::exists(downloads / "report.pdf"));
}

TEST_F(BrowserDownloadsTest, TwoDownloadsAtOnceGetTwoNamesAndShowTheirProgress) {
    // 64 KiB, of which the server sends half before it holds: 32768 of 65536 bytes give the 50%
    // expected below.
    std::string body(64 * 1024, 'a');
    server.file("/sized", "same.bin", body, false, true);
    server.file("/unsized", "same.bin", body, true, true);

    auto sized = download("/sized");
    auto unsized = download("/unsized");
    ASSERT_TRUE(sized && unsized);
    EXPECT_EQ(sized->name(), "same.bin");
    // The second name is settled while the first download is still running, so a name in use by an
    // unfinished download already counts as taken.
    EXPECT_EQ(unsized->name(), "same 2.bin");
    EXPECT_TRUE(spinUntil([&] { return sized->status() == "50%"; }, waitLimit)) << sized->status();
    // This answer gives no length, so there is no whole to take a percentage of and the status
    // stays a plain word.
    EXPECT_EQ(unsized->status(), "Downloading\u2026");

    server.release();
    ASSERT_TRUE(ends(sized));
    ASSERT_TRUE(ends(unsized));
    EXPECT_EQ(sized->status(), "Done");
    EXPECT_EQ(unsized->status(), "Done");
    EXPECT_EQ(fileText(downloads / "same.bin"), body);
    EXPECT_EQ(fileText(downloads / "same 2.bin"), body);
}

TEST_F(BrowserDownloadsTest, AStoppedDownloadStaysStopped) {
    // The person's own stop is logged as information, never as a fault.
    std::mutex mutex;
    std::vector<std::pair<Logger::Level, std::string>> lines;
    // The sink writes to locals of this test and may be called from another thread, hence the lock
    // here and in stopLine.
    Log::setSink([&](const Log::Line& line) {
        std::lock_guard lock(mutex);
        if (line.category == "browser") lines.emplace_back(line.level, line.message);
    });
    // Declared after mutex and lines, so it is destroyed before them. The sink is gone before what
    // it refers to, even when an ASSERT leaves the test early.
    struct SinkReset {
        ~SinkReset() { Log::setSink(nullptr); }
    } reset;
    auto stopLine = [&] {
        std::lock_guard lock(mutex);
        for (const auto& [level, message] : lines) {
            if (message.find("download") != std::string::npos) return std::optional(std::pair(level, message));
        }
        return std::optional<std::pair<Logger::Level, std::string>>();
    };
    server.file("/long", "long.bin", std::string(64 * 1024, 'b'), true, true);
    auto entry = download("/long");
    ASSERT_TRUE(entry);
    // Taken while the download runs. After the stop the pointer serves as a lookup key and is not
    // dereferenced here.
    WebKitDownload* engineDownload = entry->download();
    ASSERT_NE(engineDownload, nullptr);
    EXPECT_EQ(page->downloadList().item(engineDownload), entry);
    entry->cancel();
    // cancel() sets the status at once, with no turn of the main loop in between.
    EXPECT_EQ(entry->status(), "Stopped");
    // The engine's report of the stop comes as a failure.
    EXPECT_TRUE(spinUntil([&] { return page->downloadList().item(engineDownload) == nullptr; }, waitLimit));
    // The failure that arrived meanwhile must not turn "Stopped" into a failed status.
    EXPECT_EQ(entry->status(), "Stopped");
    entry->cancel();
    EXPECT_EQ(entry->status(), "Stopped");
    entry->reveal();
    ASSERT_TRUE(spinUntil([&] { return stopLine().has_value(); }));
    EXPECT_EQ(stopLine()->first, Logger::Level::info);
    EXPECT_TRUE(stopLine()->second.starts_with("download stopped: ")) << stopLine()->second;
}

// The toolkit's own file chooser stands in for the desktop's panel here.
GtkWidget* openFileChooser() {
    // Stays null when no chooser is visible, which lets callers spin on it. With several visible,
    // the last one in the list is returned.
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry; entry = entry->next) {
        if (GTK_IS_FILE_CHOOSER(entry->data) && gtk_widget_get_visible(GTK_WIDGET(entry->data)))
            found = GTK_WIDGET(entry->data);
    }
    // Frees the list alone, as the windows in it belong to the toolkit.
    g_list_free(windows);
    return found;
}

TEST_F(BrowserDownloadsTest, ADismissedSavePanelStopsTheDownloadAndEndsItsHold) {
    server.file("/saved", "notes.txt", "saved notes");
    page->asksWhereToSaveDownloads = [] { return true; };
    int begun = 0;
    int ended = 0;
    page->beginHold = [&] { ++begun; };
    page->endHold = [&] { ++ended; };
    Gtk::Window window;
    window.set_default_size(480, 320);
    window.set_child(page->webView().widget());
    window.present();

    auto dismissed = download("/saved");
    ASSERT_TRUE(dismissed);
    GtkWidget* panel = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (panel = openFileChooser()) != nullptr; }));
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 0);
    gtk_dialog_response(GTK_DIALOG(panel), GTK_RESPONSE_CANCEL);
    // No spinning is needed: the response handler runs inside gtk_dialog_response, so the hold has
    // ended and the status has changed when it returns.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(dismissed->status(), "Stopped");

    // The engine gives up a download that got no place.
    EXPECT_TRUE(spinUntil([&] { return page->downloadList().item(nullptr) == nullptr && page->downloadList().inFlight().empty(); },
                          waitLimit));
    EXPECT_EQ(dismissed->status(), "Stopped");
    window.unset_child();
}

} // namespace

TEST_F(BrowserDownloadsTest, TheMarkFollowsADownloadAndItsEntryStopsIt) {
    BrowserDownloadsMark mark;
    mark.show(page);
    EXPECT_FALSE(mark.get_visible());
    // The entries as the menu shows them when it opens.
    auto entries = [&] {
        mark.refresh();
        return describeMenu(mark.menu(), mark.actions());
    };
    server.file("/long", "long.bin", std::string(64 * 1024, 'b'), true, true);
    auto entry = download("/long");
    ASSERT_TRUE(entry);
    // The mark appears without a refresh(), as it follows the page it was given by show().
    EXPECT_TRUE(mark.get_visible());
    EXPECT_EQ(mark.running(), 1u);
    EXPECT_EQ(mark.get_tooltip_text(), "Downloading…");
    EXPECT_TRUE(mark.has_css_class("pulsing"));
    EXPECT_EQ(entries(), "Stop " + entry->name() + "  Downloading…");

    // Its entry stops it: a reveal entry without a file, and the way to clear.
    mark.activate_action("menu.row0");
    EXPECT_EQ(entry->status(), "Stopped");
    EXPECT_EQ(entries(), "[" + entry->name() + "  Stopped!] [Clear Finished]");
    EXPECT_EQ(mark.get_tooltip_text(), "Downloads");
    EXPECT_FALSE(mark.has_css_class("pulsing"));
    // The stopped download still holds row0, so "Clear Finished" is row1. Clearing empties the
    // list, and the mark hides with it.
    mark.activate_action("menu.row1");
    EXPECT_TRUE(page->downloads().empty());
    EXPECT_FALSE(mark.get_visible());
    mark.show(nullptr);
}

TEST_F(BrowserDownloadsTest, ALongNameLandsCutToLeaveRoomForTheEnginesPartialFile) {
    // 301 bytes: cut to 255 the engine's partial file would be 266 bytes
    // long, which no folder takes.
    server.file("/long-name", std::string(297, 'n') + ".pdf", "long");
    auto entry = download("/long-name");
    ASSERT_TRUE(entry);
    ASSERT_TRUE(ends(entry));
    EXPECT_EQ(entry->status(), "Done");
    // 240 + 4 bytes make 244, and the engine's ".wkdownload" adds 11, which is exactly 255. The
    // cut comes out of the stem, so the extension survives.
    const std::string kept = std::string(240, 'n') + ".pdf";
    EXPECT_EQ(entry->name(), kept);
    EXPECT_EQ(fileText(downloads / kept), "long");
}

TEST_F(BrowserDownloadsTest, AFailedDownloadWithALongNameSaysSoInAListOfBoundedWidth) {
    Gtk::Window window;
    auto* mark = Gtk::make_managed<BrowserDownloadsMark>();
    window.set_child(*mark);
    window.present();
    mark->show(page);
    const std::string name = std::string(296, 'n') + ".pdf";
    // Made without an engine download, so the failure can be reported by hand and the text is the
    // same on every run.
    auto failed = std::make_shared<BrowserDownload>(nullptr, name);
    // As the engine says it: the whole path of its partial file.
    failed->failed("Error opening file " + (downloads / name).string() + ".wkdownload: File name too long");
    page->setDownloads({failed});
    mark->popup();
    Gtk::Popover* menu = mark->get_popover();
    // The popover has a width only after it is mapped and laid out, and the width check below
    // depends on it.
    ASSERT_TRUE(spinUntil([&] { return menu && menu->get_mapped() && menu->get_width() > 0; }));
    // Cut in the middle, so the kind of file still shows.
    EXPECT_EQ(describeMenu(mark->menu(), mark->actions()),
              "[" + std::string(29, 'n') + "\u2026" + std::string(10, 'n') + ".pdf  Failed!] [Clear Finished]");
    // The shown name is 29 letters, the ellipsis, 10 letters and ".pdf", 44 characters in place of
    // 300, which keeps the menu narrow.
    EXPECT_LT(menu->get_width(), 600);
    if (const char* shots = std::getenv("VELLQUIN_CHROME_SHOT")) {
        EXPECT_TRUE(nextFrame(GTK_WIDGET(menu->gobj())));
        EXPECT_TRUE(drawToPNG(GTK_WIDGET(menu->gobj()), std::string(shots) + "/downloads-failed.png"));
    }
    mark->popdown();
    page->clearFinishedDownloads();
    mark->show(nullptr);
    // The window holds the managed mark, so this may destroy it. It has to be detached from the
    // page first, and not used afterwards.
    window.unset_child();
    window.destroy();
}

TEST_F(BrowserDownloadsTest, AnOpenDownloadsMenuFollowsItsDownloads) {
    Gtk::Window window;
    auto* mark = Gtk::make_managed<BrowserDownloadsMark>();
    window.set_child(*mark);
    window.present();
    mark->show(page);
    server.file("/long", "long.bin", std::string(64 * 1024, 'b'), true, true);
    auto entry = download("/long");
    ASSERT_TRUE(entry);
    mark->popup();
    // Kept for comparison after the stop: the same popover must still be mapped, not a new one put
    // in its place.
    Gtk::Popover* menu = mark->get_popover();
    ASSERT_TRUE(spinUntil([&] { return menu && menu->get_mapped(); }));
    EXPECT_EQ(describeMenu(mark->menu(), mark->actions()), "Stop " + entry->name() + "  Downloading…");
    // Stopped from elsewhere: the menu on screen changes in place.
    entry->cancel();
    EXPECT_EQ(mark->get_popover(), menu);
    EXPECT_TRUE(menu->get_mapped());
    // refresh() is not called here, unlike in the test of the closed menu, so the new rows must
    // come from the page's change alone.
    EXPECT_EQ(describeMenu(mark->menu(), mark->actions()), "[" + entry->name() + "  Stopped!] [Clear Finished]");
    // Set VELLQUIN_CHROME_SHOT to a folder to see the menu drawn.
    if (const char* shots = std::getenv("VELLQUIN_CHROME_SHOT")) {
        EXPECT_TRUE(nextFrame(GTK_WIDGET(menu->gobj())));
        EXPECT_TRUE(drawToPNG(GTK_WIDGET(menu->gobj()), std::string(shots) + "/downloads-menu.png"));
    }
    page->clearFinishedDownloads();
    EXPECT_FALSE(mark->get_visible());
    mark->show(nullptr);
    window.unset_child();
    window.destroy();
}
