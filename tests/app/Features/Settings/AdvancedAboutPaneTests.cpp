// The Advanced and About pages on a real display: the socket following the
// first switch and the page growing with it, the Copy buttons putting the
// shown text on the clipboard, granted folders written to "grants.json"
// and taken back by their rows, and the About page's lines and links.
#include "Features/Settings/AboutPane.hpp"
#include "Features/Settings/AdvancedPane.hpp"
#include "Features/Settings/AdvancedPaneTexts.hpp"
#include "Tools/Protocol/AssistantSetup.hpp"

#include "Core/AppSettings.hpp"
#include "Features/AssistantLink/AssistantLinkModule.hpp"
#include "Storage/LibraryStore.hpp"
#include "Storage/RootGrantStore.hpp"
#include "Support/BuildVersion.hpp"
#include "Support/Log.hpp"
#include "support/ManualExecutor.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include <gdkmm/clipboard.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace vellquin;
using vellquin::testing::iterateUntil;

namespace {

namespace fs = std::filesystem;

// The read finishes in a callback, so the main loop is turned until that callback has set the
// optional. An unset optional means no answer yet; an empty string means the read failed, for
// instance because the clipboard holds no text.
std::string advancedClipboardText(Gtk::Widget& widget) {
    std::optional<std::string> text;
    auto clipboard = widget.get_clipboard();
    clipboard->read_text_async([&](Glib::RefPtr<Gio::AsyncResult>& result) {
        try {
            text = clipboard->read_text_finish(result);
        } catch (const Glib::Error&) {
            // A failure has to set the optional too, or the wait below would have nothing to end
            // it.
            text = "";
        }
    });
    iterateUntil([&] { return text.has_value(); });
    return text.value_or("");
}

// The display paths "grants.json" holds.
std::vector<std::string> advancedGrantedPaths(const fs::path& path) {
    // Reads the file itself instead of asking the store, so the tests see what reached the disk. A
    // missing file gives empty text, on which the parser throws, so a file never written fails the
    // test instead of passing for an empty list.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> paths;
    const nlohmann::json index = nlohmann::json::parse(text.str());
    for (const auto& root : index.at("roots")) paths.push_back(root.at("displayPath"));
    return paths;
}

// Shows an AdvancedPane over real settings and grant stores in a temporary folder, with an
// executor that tests run and move forward by hand. Member order matters: the folder comes first
// because the picked path is built from it, and the window comes last so that it is destroyed
// before the stores.
class AdvancedPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, so bodies use the stores without checking
        // them. TearDown still runs, with the window pointer null.
        if (!vellquin::testing::gtkReady()) GTEST_SKIP() << "no display";
        Log::setSink([](const Log::Line&) {});
        fs::create_directories(folder / "support");
        fs::create_directories(folder / "home" / "Documents" / "Work");
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
        // The 0.4 is in seconds: the grant test moves the executor by 400 milliseconds to match
        // before it reads the file. Change the two together.
        grants = std::make_unique<RootGrantStore>(SupportDirectory(folder / "support", false), 0.4, executor);
    }
    void TearDown() override {
        // The pane works on the settings and the grants, so it goes while both still exist. The
        // log sink is shared by the whole process and must not outlive the test.
        window.reset();
        Log::setSink(nullptr);
    }

    // Builds the page with its outside effects replaced, and returns once it is mapped and has a
    // width, since the drawable checks mean nothing before that. The window owns the managed pane,
    // so the reference holds until the window is reset or show() is called again.
    AdvancedPane& show(std::optional<std::string> unreachable = std::nullopt) {
        AdvancedPane::Inputs inputs{*settings, *grants, executor};
        inputs.assistantsUnreachable = std::move(unreachable);
        // Answers at once, without a dialog. It hands nothing back to the pane, so a new row can
        // come only from the pane following the grant store.
        inputs.pickFolder = [this](Gtk::Window*) { grants->add(Bookmark(Bytes{1, 2, 3}, picked)); };
        inputs.openURI = [this](const std::string& address) { opened.push_back(address); };
        // A home inside the temporary folder makes the expected "~/Documents/Work" label
        // independent of who runs the tests.
        inputs.home = (folder / "home").string();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 900);
        auto* pane = Gtk::make_managed<AdvancedPane>(std::move(inputs));
        window->set_child(*pane);
        window->present();
        iterateUntil([&] { return pane->get_mapped() && pane->get_width() > 0; });
        return *pane;
    }

    vellquin::testing::TemporaryFolder folder;
    ManualExecutor executor;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<RootGrantStore> grants;
    std::string picked = (folder / "home" / "Documents" / "Work").string();
    std::vector<std::string> opened;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(AdvancedPaneTest, TheSocketAndTheRestOfThePageFollowTheFirstSwitch) {
    // The socket goes where the runtime folder says: a private one here.
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because a later setenv may invalidate the pointer getenv returned.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    fs::create_directories(folder / "runtime");
    // A new folder gets whatever mode the umask leaves. Replacing it with owner-only access gives
    // the 0700 that the XDG rules ask of a runtime folder.
    fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    const fs::path socket = folder / "runtime" / "vellquin" / "vellquin.sock";
    {
        // The inner block ends the link and the library store before the environment variable is
        // put back.
        LibraryStore store(std::make_unique<JSONStore<Library>>(folder / "library.json", 0.4, executor), true,
                           std::nullopt, executor);
        auto link = AssistantLinkModule::make(executor, *settings, store);
        link->start();
        AdvancedPane& pane = show();

        // The link has started, but with assistants off there must be no socket yet. is_drawable
        // also asks that the widget is mapped, so it notices a hidden ancestor, which the widget's
        // own visible flag does not.
        EXPECT_FALSE(pane.assistantsSwitch().get_active());
        EXPECT_FALSE(pane.foldersSection().get_visible());
        EXPECT_FALSE(pane.serverText().is_drawable());
        EXPECT_EQ(pane.assistantsFooter().get_text(), AdvancedPaneTexts::assistantsFooter(false).data());
        EXPECT_FALSE(fs::exists(socket));

        pane.assistantsSwitch().set_active(true);
        // No loop turn lies between the switch and these checks, so both the setting and the
        // socket must be in place by the time set_active returns.
        EXPECT_TRUE(settings->assistantsEnabled());
        struct stat info {};
        // lstat looks at the path itself, so a symbolic link to a socket would not pass. The
        // assertion stops the test here because the mode is meaningless if the call fails.
        ASSERT_EQ(::lstat(socket.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        iterateUntil([&] { return pane.serverText().is_drawable(); });
        EXPECT_TRUE(pane.foldersSection().get_visible());
        EXPECT_TRUE(pane.writesSwitch().get_active());
        EXPECT_TRUE(pane.emptyText().is_drawable());
        // The folder depends on where the tests were built, so only the program's name is checked.
        EXPECT_TRUE(std::string(pane.serverText().get_text()).ends_with("/vellquin-mcp"));
        EXPECT_EQ(pane.assistantsFooter().get_text(), AdvancedPaneTexts::assistantsFooter(true).data());

        // The writes switch writes through and keeps its value while hidden.
        pane.writesSwitch().set_active(false);
        EXPECT_FALSE(settings->assistantWritesEnabled());
        pane.openGuide().activate();
        // The address may arrive on a later turn. Comparing the whole list also shows that it was
        // opened once.
        iterateUntil([&] { return !opened.empty(); });
        EXPECT_EQ(opened, std::vector<std::string>{AssistantSetup::guideURL()});

        pane.assistantsSwitch().set_active(false);
        EXPECT_FALSE(fs::exists(socket));
        EXPECT_FALSE(pane.foldersSection().get_visible());
        // Writes started out on, so false here is the choice made above, kept through switching
        // assistants off.
        EXPECT_FALSE(settings->assistantWritesEnabled());
        // Closed while the settings and the store it was made with are still alive.
        link->close();
    }
    // A variable that was not set is removed again, because an empty value is not the same as
    // none.
    if (saved) ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(AdvancedPaneTest, CopyPutsTheShownTextOnTheClipboard) {
    // Turned on before the page is built, so that it opens with the server and configuration texts
    // in view.
    settings->setAssistantsEnabled(true);
    AdvancedPane& pane = show();
    // An install folder holding a quote still gives configuration that parses.
    const std::string server = "/opt/Tools \"new\"/vellquin-mcp";
    // Replaces what the page had worked out for itself, so the button passes only if it copies the
    // text being shown.
    pane.configText().set_text(AssistantSetup::configJSON(server));
    // A button's activation clicks after its pressed look has shown.
    pane.copyConfig().activate();
    // Each pass makes a complete clipboard read and compares raw bytes, until the delayed click
    // has landed.
    iterateUntil([&] { return advancedClipboardText(pane) == pane.configText().get_text().raw(); });
    const std::string copied = advancedClipboardText(pane);
    EXPECT_EQ(copied, pane.configText().get_text().raw());
    EXPECT_FALSE(copied.ends_with("\n"));
    auto json = nlohmann::json::parse(copied);
    // Parsing undoes the escaping, so the quotes around "new" must come back exactly as they were
    // in the path.
    EXPECT_EQ(json["mcpServers"]["vellquin"]["command"], server);

    pane.copyServer().activate();
    // Until this click lands the clipboard still holds the configuration, so the wait is for the
    // server's text and not for just any text.
    iterateUntil([&] { return advancedClipboardText(pane) == pane.serverText().get_text().raw(); });
    EXPECT_EQ(advancedClipboardText(pane), pane.serverText().get_text().raw());
}

// Follows one folder from the button through the store to a row and the file, then back out
// through the row's own button.
TEST_F(AdvancedPaneTest, AGrantedFolderIsWrittenAndItsRowTakesItBack) {
    settings->setAssistantsEnabled(true);
    AdvancedPane& pane = show();
    EXPECT_TRUE(pane.folderRows().empty());

    pane.addFolder().activate();
    // Two queues are involved: the main loop delivers the click, and the executor holds posted
    // work that runs only when the test asks. Each pass serves both.
    iterateUntil([&] {
        executor.runPending();
        return pane.folderRows().size() == 1;
    });
    ASSERT_EQ(pane.folderRows().size(), 1u);
    // The picked path is the home given to the pane followed by /Documents/Work, so the home part
    // shortens to a tilde.
    EXPECT_EQ(pane.folderRows()[0].label->get_text(), "~/Documents/Work");
    EXPECT_FALSE(pane.emptyText().is_drawable());
    // Saving is delayed and goes through the executor, so time is moved past the delay and the
    // store flushed before the file is read.
    executor.advance(std::chrono::milliseconds(400));
    grants->flush();
    EXPECT_EQ(advancedGrantedPaths(folder / "support" / "grants.json"), std::vector<std::string>{picked});

    pane.folderRows()[0].remove->activate();
    // The row goes on a later turn, not inside its own button's handler.
    EXPECT_EQ(pane.folderRows().size(), 1u);
    // The rows are fetched afresh on each pass, because the removed row and its button do not
    // survive the wait.
    iterateUntil([&] {
        executor.runPending();
        return pane.folderRows().empty();
    });
    EXPECT_TRUE(pane.folderRows().empty());
    EXPECT_TRUE(grants->roots().empty());
    iterateUntil([&] { return pane.emptyText().is_drawable(); });
    EXPECT_TRUE(pane.emptyText().is_drawable());
    executor.advance(std::chrono::milliseconds(400));
    grants->flush();
    // The file must still exist and hold a "roots" list, now an empty one.
    EXPECT_EQ(advancedGrantedPaths(folder / "support" / "grants.json"), std::vector<std::string>{});
}

TEST_F(AdvancedPaneTest, EveryControlHasANameInEachState) {
    AdvancedPane& pane = show();
    // The states build on one another, so their order matters: the folders section is hidden until
    // the second step turns assistants on, and the third step adds a folder there.
    const std::vector<std::pair<const char*, std::function<void()>>> states{
        {"as it opens", [] {}},
        {"with assistants on", [&] { pane.assistantsSwitch().set_active(true); }},
        {"with a granted folder",
         [&] {
             pane.addFolder().activate();
             iterateUntil([&] {
                 executor.runPending();
                 return pane.folderRows().size() == 1;
             });
         }},
    };
    for (const auto& [state, reach] : states) {
        reach();
        // Posted work runs first and a frame follows, so the accessible tree is read after new
        // rows have been added and laid out.
        executor.runPending();
        ASSERT_TRUE(vellquin::testing::nextFrame(GTK_WIDGET(window->gobj())));
        EXPECT_EQ(vellquin::testing::unnamedControls(*window), std::vector<std::string>{}) << state;
        EXPECT_EQ(vellquin::testing::typeNamedParts(*window), std::vector<std::string>{}) << state;
        EXPECT_EQ(vellquin::testing::heardTwice(*window), std::vector<std::string>{}) << state;
    }
}

// The reason is handed over when the page is built, but its line must come and go with the switch.
TEST_F(AdvancedPaneTest, ARefusedRuntimeFolderIsSaidWhileAssistantsAreOn) {
    const std::string sentence = AssistantLinkModule::unreachableSentence("/tmp/Vellquin-1000");
    EXPECT_NE(sentence.find("/tmp/Vellquin-1000"), std::string::npos);
    AdvancedPane& pane = show(sentence);
    EXPECT_FALSE(pane.assistantsUnreachable().get_visible());
    pane.assistantsSwitch().set_active(true);
    EXPECT_TRUE(pane.assistantsUnreachable().get_visible());
    EXPECT_EQ(pane.assistantsUnreachable().get_text().raw(), sentence);
    executor.runPending();
    ASSERT_TRUE(vellquin::testing::nextFrame(GTK_WIDGET(window->gobj())));
    EXPECT_EQ(vellquin::testing::unnamedControls(*window), std::vector<std::string>{});
    pane.assistantsSwitch().set_active(false);
    EXPECT_FALSE(pane.assistantsUnreachable().get_visible());
}

TEST(AboutInfoPaneTest, EveryControlHasAName) {
    if (!vellquin::testing::gtkReady()) GTEST_SKIP() << "no display";
    Gtk::Window window;
    window.set_child(*Gtk::make_managed<AboutInfoPane>(BuildInfo{{}, "0.3.0", {}, {}}, [](const std::string&) {}));
    window.present();
    iterateUntil([&] { return window.get_mapped(); });
    EXPECT_EQ(vellquin::testing::unnamedControls(window), std::vector<std::string>{});
}

TEST(AboutInfoPaneTest, ShowsTheBuildAndOpensItsAddresses) {
    if (!vellquin::testing::gtkReady()) GTEST_SKIP() << "no display";
    std::vector<std::string> opened;
    Gtk::Window window;
    // With no name or build given, the fallbacks show: the name reads "App", "0.3.0" shortens to
    // "0.3", and no build number follows it.
    auto* pane = Gtk::make_managed<AboutInfoPane>(BuildInfo{{}, "0.3.0", {}, {}},
                                                  [&](const std::string& address) { opened.push_back(address); });
    window.set_child(*pane);
    window.present();
    iterateUntil([&] { return pane->get_mapped(); });
    EXPECT_EQ(pane->about().nameLabel().get_text(), "App");
    EXPECT_EQ(pane->about().versionLabel().get_text(), "Version 0.3") << "no build number, no brackets";
    // The link shows only the host, while activating it opens the full address, as the first entry
    // in the list proves.
    EXPECT_EQ(pane->about().websiteLink().get_label().raw(), AboutPane::hostOf(AboutInfoPane::website()));
    EXPECT_EQ(pane->about().copyrightNote().get_text(), "");
    pane->about().websiteLink().activate();
    iterateUntil([&] { return opened.size() == 1; });
    ASSERT_EQ(pane->support().buttons().size(), 3u);
    for (auto* button : pane->support().buttons()) {
        // Each address is awaited before the next button is pressed. That keeps the list in row
        // order, which the checks by index rely on: one website and then three rows make four.
        const std::size_t before = opened.size();
        button->activate();
        iterateUntil([&] { return opened.size() > before; });
    }
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], AboutInfoPane::website());
    // The closing ampersand pins the end of the value, so an unshortened "0.3.0" would not match.
    EXPECT_NE(opened[1].find("entry.1770075866=0.3&"), std::string::npos);
    EXPECT_EQ(opened[2], AboutInfoPane::documentation());
    EXPECT_EQ(opened[3], AboutInfoPane::supportMail());
}

TEST(AboutInfoPaneTest, ThisBuildShowsItsVersionAsTheFooterDoesAndItsCopyright) {
    if (!vellquin::testing::gtkReady()) GTEST_SKIP() << "no display";
    Gtk::Window window;
    auto* pane = Gtk::make_managed<AboutInfoPane>();
    window.set_child(*pane);
    window.present();
    iterateUntil([&] { return pane->get_mapped(); });
    const std::string version = pane->about().versionLabel().get_text();
    EXPECT_EQ(version, "Version " + BuildVersion::text());
    // "1" is what a missing build number falls back to, and it must not show up in brackets as
    // though it were real.
    EXPECT_EQ(version.find("(1)"), std::string::npos);
    EXPECT_EQ(std::string(pane->about().copyrightNote().get_text()), BuildVersion::copyright());
    // The text could be right inside a hidden container, so the container's flag is checked as
    // well.
    EXPECT_TRUE(pane->about().copyrightNote().get_parent()->get_visible());
}

} // namespace
