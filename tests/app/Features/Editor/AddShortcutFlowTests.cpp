// The add-shortcut flow with a recording question and chooser: the panel it
// asks for, the drafts of what was chosen, an unreadable item left out and
// logged, cancel; and the question, the choosers and the app list on the
// display.
#include "Features/Editor/AddShortcutFlow.hpp"
#include "Features/Editor/AppListWindow.hpp"
#include "Features/Editor/EditorModule.hpp"

#include "Features/Opening/Workspace.hpp"
#include "Platform/Log.hpp"
#include "WindowShot.hpp"
#include "app/Features/Opening/OpeningFakes.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/ChooserDriving.hpp"
#include "app/UI/DialogTesting.hpp"
#include "app/UI/KeyInput.hpp"
#include "app/UI/PersonInput.hpp"

#include <giomm/themedicon.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace vellquin::testing {
namespace {

// Replaces the flow's two outside steps, the question and the chooser, with fakes that record the
// call and answer at once from `which` and `answer`. Tests set those two fields before picking.
// The on-screen tests put the real steps back and wait on the main loop instead.
class AddShortcutFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setSink([this](const Log::Line& line) {
            // The tests read `logged` under the same mutex, so a line logged from another thread
            // cannot collide with the reading.
            std::lock_guard lock(mutex);
            logged.push_back(line.message);
        });
        // `answer` is read when the chooser is called, not here, so a test can change it between
        // picks. An empty list stands for a cancelled chooser.
        flow.chooser = [this](const AddShortcutFlow::Panel& panel, std::function<void(std::vector<URL>)> done) {
            panels.push_back(panel);
            done(answer);
        };
        // The parameter `answer` hides the fixture's field of that name: here it is the flow's
        // callback, and it is given the fixture's `which`, where nullopt means Cancel.
        flow.which = [this](Gtk::Window*, std::function<void(std::optional<AddShortcutFlow::Choice>)> answer) {
            ++asked;
            answer(which);
        };
    }
    // The sink captures the fixture, so it has to be taken away before the fixture is destroyed.
    void TearDown() override { Log::setSink(nullptr); }

    // Makes the URL from the path alone. Tests also use it for names they did not write, such as
    // Gone.txt, so the file need not exist.
    URL item(const std::string& name) { return *Workspace::fileURL((folder / name).string()); }
    // Works only with steps that answer before flow.pick() returns, as the fakes do, because the
    // callback writes into a local. With no answer the test fails and gets empty drafts, so the
    // caller can still go on.
    AddShortcutFlow::Drafts pick(AddShortcutFlow::Choice choice) {
        std::optional<AddShortcutFlow::Drafts> result;
        flow.pick(choice, nullptr, [&](AddShortcutFlow::Drafts drafts) { result = std::move(drafts); });
        EXPECT_TRUE(result.has_value());
        return result.value_or(AddShortcutFlow::Drafts{});
    }

    TemporaryFolder folder;
    BookmarkAccess bookmarks{keyOf(3)};
    std::vector<InstalledApp> installed{{"Calculator", "org.gnome.Calculator"}, {"Text Editor", "org.gnome.TextEditor"}};
    // The app the desktop opens folders with, as the installed apps name it.
    std::optional<std::string> folderApp;
    // Members are built in the order they are declared, so `bookmarks` has to stand above `flow`.
    // The two lambdas read `installed` and `folderApp` when called, which lets a test set
    // folderApp after the flow is built.
    AddShortcutFlow flow{bookmarks, [this] { return installed; }, {}, [this] { return folderApp; }};
    std::vector<AddShortcutFlow::Panel> panels;
    std::vector<URL> answer;
    int asked = 0;
    // Files by default, so a test that picks filesOrFolders without caring about the question gets
    // the files panel.
    std::optional<AddShortcutFlow::Choice> which = AddShortcutFlow::Choice::files;
    std::mutex mutex;
    std::vector<std::string> logged;
};

// The module's flow offers what its port answers when the list opens, and
// nothing while the port is unset.
TEST_F(AddShortcutFlowTest, ModuleOffersThePortsApps) {
    std::shared_ptr<EditorModule> editor = EditorModule::make(bookmarks);
    // An unset port gives an empty list rather than a failing call.
    EXPECT_TRUE(editor->addShortcutFlow().panel(AddShortcutFlow::Choice::apps).apps.empty());
    int asks = 0;
    editor->installedApps = [&] {
        ++asks;
        return installed;
    };
    // Setting the port must not query it. Asking for the panel then does so exactly once, which
    // keeps the list as fresh as the moment it opens.
    EXPECT_EQ(asks, 0);
    EXPECT_EQ(editor->addShortcutFlow().panel(AddShortcutFlow::Choice::apps).apps, installed);
    EXPECT_EQ(asks, 1);
}

TEST_F(AddShortcutFlowTest, PanelsOfEachChoice) {
    AddShortcutFlow::Panel apps = flow.panel(AddShortcutFlow::Choice::apps);
    EXPECT_EQ(apps.message, "Choose apps to add to the panel.");
    EXPECT_EQ(apps.apps, installed);
    EXPECT_FALSE(apps.startFolder.has_value());

    // `asked` and `shown` differ in one row: filesOrFolders has no panel of its own, and asking
    // for it directly gives the files panel.
    struct Row {
        AddShortcutFlow::Choice asked;
        AddShortcutFlow::Choice shown;
        const char* message;
    };
    using C = AddShortcutFlow::Choice;
    for (const Row& row : {Row{C::files, C::files, "Choose files to add to the panel."},
                           Row{C::filesOrFolders, C::files, "Choose files to add to the panel."},
                           Row{C::folder, C::folder, "Choose a folder to add to the panel."}}) {
        SCOPED_TRACE(row.message);
        AddShortcutFlow::Panel files = flow.panel(row.asked);
        EXPECT_EQ(files.choice, row.shown);
        EXPECT_EQ(files.message, row.message);
        EXPECT_TRUE(files.apps.empty());
        // Compared with what documentsFolder() finds on this machine, so the test does not depend
        // on who runs it. The apps' panel above has no start folder.
        EXPECT_EQ(files.startFolder, AddShortcutFlow::documentsFolder());
    }
}

// "A File or a Folder…" asks which first; its answer picks the panel, and
// Cancel shows none.
TEST_F(AddShortcutFlowTest, TheQuestionPicksThePanelOrNone) {
    // The items have to exist on disk, since an unreadable one would give no draft and the row
    // would fail for the wrong reason.
    std::filesystem::create_directory(folder / "Photos");
    writeText(folder / "Report.pdf", "x");
    struct Row {
        const char* name;
        std::optional<AddShortcutFlow::Choice> answered;
        std::vector<URL> chosen;
        std::optional<Target::Kind> made;
    };
    // The cancelled row still gives the chooser a readable file. Its empty result can therefore
    // come only from the question, not from a chooser with nothing to offer.
    const Row rows[] = {
        {"files", AddShortcutFlow::Choice::files, {item("Report.pdf")}, Target::Kind::file},
        {"a folder", AddShortcutFlow::Choice::folder, {item("Photos")}, Target::Kind::folder},
        {"cancelled", std::nullopt, {item("Report.pdf")}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so what the fakes recorded is cleared before each pick.
        panels.clear();
        asked = 0;
        which = row.answered;
        answer = row.chosen;
        AddShortcutFlow::Drafts drafts = pick(AddShortcutFlow::Choice::filesOrFolders);
        EXPECT_EQ(asked, 1);
        if (!row.made) {
            EXPECT_TRUE(panels.empty());
            EXPECT_TRUE(drafts.empty());
            continue;
        }
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels[0].choice, *row.answered);
        ASSERT_EQ(drafts.size(), 1u);
        EXPECT_EQ(drafts[0].target.kind(), *row.made);
    }
    // The apps' panel asks nothing first.
    asked = 0;
    // `answer` still holds the last row's file, and the drafts are ignored here: only the count of
    // questions matters.
    pick(AddShortcutFlow::Choice::apps);
    EXPECT_EQ(asked, 0);
}

// Passes both folders in, so the order of preference is tested without touching the environment.
// An empty string counts as unknown for either one; an empty home must give no folder at all, not
// a bare "/Documents". The home with a trailing slash shows that the join does not double it.
TEST(AddShortcutFlowDocuments, DesktopFolderElseHomeDocumentsElseNone) {
    struct Row {
        const char* name;
        std::optional<std::string> desktop;
        std::optional<std::string> home;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {"the desktop's own folder", "/home/ann/Dokumente", "/home/ann", "/home/ann/Dokumente"},
        {"home and Documents", std::nullopt, "/home/ann", "/home/ann/Documents"},
        {"home ending in a slash", std::nullopt, "/home/ann/", "/home/ann/Documents"},
        {"an empty desktop folder counts as none", "", "/home/ann", "/home/ann/Documents"},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt},
        {"an empty home", std::nullopt, "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AddShortcutFlow::documentsFolder(row.desktop, row.home), row.expected);
    }
}

TEST_F(AddShortcutFlowTest, DraftsInTheChoosersOrderWithoutTheUnreadable) {
    writeText(folder / "Report.pdf", "x");
    std::filesystem::create_directory(folder / "Photos");
    writeText(folder / "org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=true\n");
    // Four items are chosen and Gone.txt was not written, so three drafts remain and the later
    // ones move up: Photos, third here, becomes drafts[1]. The kind comes from the item itself,
    // since a folder and a desktop entry pass through the files panel.
    answer = {item("Report.pdf"), item("Gone.txt"), item("Photos"), item("org.example.Editor.desktop")};

    AddShortcutFlow::Drafts drafts = pick(AddShortcutFlow::Choice::filesOrFolders);

    ASSERT_EQ(drafts.size(), 3u);
    EXPECT_EQ(drafts[0].target.kind(), Target::Kind::file);
    // Each kind gets its name differently: a file loses its extension, a folder keeps its name,
    // and an app takes the Name of its desktop entry instead of the file's name.
    EXPECT_EQ(drafts[0].suggestedName, "Report");
    EXPECT_EQ(drafts[1].target.kind(), Target::Kind::folder);
    EXPECT_EQ(drafts[1].suggestedName, "Photos");
    EXPECT_EQ(drafts[2].target.kind(), Target::Kind::app);
    EXPECT_EQ(drafts[2].suggestedName, "Example Editor");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].choice, AddShortcutFlow::Choice::files);
    std::lock_guard lock(mutex);
    // One line for the one item left out, giving its name without the folder it was in.
    EXPECT_EQ(logged, (std::vector<std::string>{"cannot add Gone.txt: Gone.txt cannot be read."}));
}

// The question on screen, answered by its button; it says where a folder
// opens.
void answerWhich(const std::string& button, const std::string& opensIn = "the file manager") {
    // A failed ASSERT in a helper leaves the helper, not the test that called it. The caller then
    // goes on and stops at its own checks.
    ASSERT_TRUE(iterateUntil([] { return shownQuestions().size() == 1; }));
    SeenQuestion question = shownQuestions().front();
    EXPECT_EQ(question.labels, (std::vector<std::string>{"Add files or a folder?", "A folder opens in " + opensIn +
                                                                                    ", or in the app you choose for it."}));
    // The underscores mark the mnemonic letters and are part of the label, so callers must pass
    // "_Files" or "_A Folder", while "Cancel" has none.
    EXPECT_EQ(buttonLabels(question), (std::vector<std::string>{"Cancel", "_A Folder", "_Files"}));
    EXPECT_FALSE(question.warningSign) << "nothing is at risk";
    // The buttons are in the order checked above, so back() is "_Files".
    EXPECT_EQ(question.window->get_default_widget(), question.buttons.back()) << "Return chooses files";
    drawnOnce(*question.window);
    EXPECT_TRUE(shootWindow(*question.window, "add-files-or-a-folder"));
    // A name that matches no button presses nothing; the question then stays open and the wait
    // below fails.
    for (Gtk::Button* pressed : question.buttons) {
        if (pressed->get_label().raw() == button) click(*pressed);
    }
    ASSERT_TRUE(iterateUntil([] { return shownQuestions().empty(); }));
}

// GTK's own chooser, driven as a person would: every file chosen in its
// list becomes a draft, in the list's order.
TEST_F(AddShortcutFlowTest, TheChooserOnScreenGivesEveryFileChosenInIt) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    for (const char* name : {"Report.pdf", "Notes.txt", "Other.txt"}) writeText(folder / name, "x");
    // From here the real question and chooser are used. They answer from the main loop, so the
    // fixture's pick() does not fit and the test waits for `result` itself.
    flow.chooser = &AddShortcutFlow::chooseWithGTK;
    flow.which = flow.askingOnScreen();
    // A desktop whose file manager has a name of its own: the question
    // names it (its "Files" button is about files).
    folderApp = "Quill Folders";
    std::optional<AddShortcutFlow::Drafts> result;
    flow.pick(AddShortcutFlow::Choice::filesOrFolders, nullptr, [&](AddShortcutFlow::Drafts drafts) { result = std::move(drafts); });
    answerWhich("_Files", "Quill Folders");
    Gtk::FileChooserDialog* chooser = nullptr;
    // The condition also stores the pointer, so `chooser` is set once the wait succeeds.
    ASSERT_TRUE(iterateUntil([&] { return (chooser = shownChooser()) != nullptr; }));
    EXPECT_EQ(chooser->get_title(), "Add Files");
    EXPECT_TRUE(chooser->get_select_multiple());
    // Where the person goes, as typing the folder's path does.
    chooser->set_current_folder(Gio::File::create_for_path(folder.path().string()));
    // Report.pdf is named first but the list is sorted by name, so the drafts come as Notes,
    // Report. Other.txt stays unselected to show that the rest of the folder is not taken along.
    ASSERT_TRUE(selectInList(*chooser, {"Report.pdf", "Notes.txt"}));
    ASSERT_TRUE(press(*chooser, Gtk::ResponseType::ACCEPT));
    ASSERT_TRUE(iterateUntil([&] { return result.has_value(); }));
    std::vector<std::string> names;
    for (const auto& draft : *result) names.push_back(draft.suggestedName);
    EXPECT_EQ(names, (std::vector<std::string>{"Notes", "Report"}));
    std::lock_guard lock(mutex);
    EXPECT_TRUE(logged.empty());
}

// "A Folder": GTK's folder chooser, one folder, which becomes a folder's
// draft; Cancel in the question shows no chooser at all.
TEST_F(AddShortcutFlowTest, TheFolderChooserOnScreenGivesTheFolderChosen) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    std::filesystem::create_directory(folder / "Photos");
    writeText(folder / "Report.pdf", "x");
    flow.chooser = &AddShortcutFlow::chooseWithGTK;
    flow.which = flow.askingOnScreen();
    std::optional<AddShortcutFlow::Drafts> result;
    flow.pick(AddShortcutFlow::Choice::filesOrFolders, nullptr, [&](AddShortcutFlow::Drafts drafts) { result = std::move(drafts); });
    answerWhich("Cancel");
    // No further wait is needed: by the time the question is gone, the flow has answered with
    // empty drafts.
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->empty());
    EXPECT_EQ(shownChooser(), nullptr);

    // Without the reset, the wait for the second answer would end at once on the first one.
    result.reset();
    flow.pick(AddShortcutFlow::Choice::filesOrFolders, nullptr, [&](AddShortcutFlow::Drafts drafts) { result = std::move(drafts); });
    answerWhich("_A Folder");
    Gtk::FileChooserDialog* chooser = nullptr;
    ASSERT_TRUE(iterateUntil([&] { return (chooser = shownChooser()) != nullptr; }));
    EXPECT_EQ(chooser->get_title(), "Add a Folder");
    // The chooser has to be in folder mode and take a single item, unlike the files chooser, which
    // allows several.
    EXPECT_EQ(chooser->get_action(), Gtk::FileChooser::Action::SELECT_FOLDER);
    EXPECT_FALSE(chooser->get_select_multiple());
    chooser->set_current_folder(Gio::File::create_for_path(folder.path().string()));
    ASSERT_TRUE(selectInList(*chooser, {"Photos"}));
    ASSERT_TRUE(press(*chooser, Gtk::ResponseType::ACCEPT));
    ASSERT_TRUE(iterateUntil([&] { return result.has_value(); }));
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ(result->front().target.kind(), Target::Kind::folder);
    EXPECT_EQ(result->front().suggestedName, "Photos");
}

TEST_F(AddShortcutFlowTest, ThreeAppsInOrder) {
    // The Name in each entry is the whole file name, such as "c.desktop", while the id expected
    // below is "c". This shows that the id is taken from the file and not from the Name.
    for (const char* name : {"c.desktop", "a.desktop", "b.desktop"}) {
        writeText(folder / name, std::string("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true\n");
    }
    // Deliberately not in alphabetical order, so a flow that sorted the items would give a, b, c
    // and fail.
    answer = {item("c.desktop"), item("a.desktop"), item("b.desktop")};

    AddShortcutFlow::Drafts drafts = pick(AddShortcutFlow::Choice::apps);

    std::vector<std::string> ids;
    for (const auto& draft : drafts) ids.push_back(draft.target.appTarget()->bundleID);
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].apps, installed);
}

TEST_F(AddShortcutFlowTest, CancelAndEveryItemFailingGiveNothing) {
    // An empty answer is how a cancelled chooser looks to the flow: no drafts, and nothing to log.
    answer = {};
    EXPECT_TRUE(pick(AddShortcutFlow::Choice::filesOrFolders).empty());
    {
        // The braces matter: the log sink takes this same mutex, which is not recursive. If the
        // lock were still held at the next pick, the lines logged there would block the test.
        std::lock_guard lock(mutex);
        EXPECT_TRUE(logged.empty());
    }

    // Neither file was written, so both are left out and each gives its own log line.
    answer = {item("One.txt"), item("Two.txt")};
    EXPECT_TRUE(pick(AddShortcutFlow::Choice::filesOrFolders).empty());
    std::lock_guard lock(mutex);
    EXPECT_EQ(logged.size(), 2u);
}

// The labels a list shows now, in order.
std::vector<std::string> appListNames(Gtk::Widget& root, int& withIcons) {
    std::vector<std::string> names;
    // Goes through the widgets depth first, parents before children, which gives the labels in the
    // order of the lines. It is a std::function because the lambda calls itself.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        // Adds to the caller's count without resetting it, so the caller starts it at 0. An image
        // without an icon is not counted.
        if (auto* image = dynamic_cast<Gtk::Image*>(&widget); image && image->get_gicon()) ++withIcons;
        // Looks at the label's own visible flag, so a label the list has hidden is left out.
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_visible()) {
            names.push_back(label->get_text());
        }
        for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(root);
    return names;
}

TEST(AppListWindowTest, OffersNamesAndIconsAndAnswersTheChosenInOrder) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    std::vector<std::string> asked;
    // The third argument names the bar and the apps it already has; empty here, so no line is
    // marked or refused. The last one looks up an icon by app id, and recording the ids shows when
    // the lookups have been made.
    AppListWindow window("Choose apps to add to the panel.",
                         {{"Calculator", "org.gnome.Calculator"}, {"Files", "org.gnome.Nautilus"}, {"Maps", "maps"}}, {},
                         [&](const std::string& id) {
                             asked.push_back(id);
                             return Gio::ThemedIcon::create("folder");
                         });
    std::optional<std::vector<std::string>> answered;
    window.onAnswer = [&](std::vector<std::string> ids) { answered = std::move(ids); };
    window.present();
    // Being mapped is not enough: the icons are counted below, so the wait also covers the three
    // lookups.
    ASSERT_TRUE(iterateUntil([&] { return window.get_mapped() && asked.size() == 3; }));

    int withIcons = 0;
    std::vector<std::string> names = appListNames(window.list(), withIcons);
    EXPECT_EQ(names, (std::vector<std::string>{"Calculator", "Files", "Maps"}));
    EXPECT_EQ(withIcons, 3);
    // Nothing is checked yet, so there is nothing to add. The button becomes usable after the
    // first check.
    EXPECT_FALSE(window.addButton().get_sensitive());
    drawnOnce(window);
    EXPECT_TRUE(shootWindow(window, "app-list"));

    // Checked from the bottom up, yet the answer below has Calculator first: the order is the
    // list's, not that of checking. It holds the ids, not the names shown.
    for (const char* name : {"Maps", "Calculator"}) {
        GtkWidget* check = findByRole(GTK_WIDGET(window.gobj()), GTK_ACCESSIBLE_ROLE_CHECKBOX, name);
        ASSERT_NE(check, nullptr) << name;
        gtk_check_button_set_active(GTK_CHECK_BUTTON(check), TRUE);
    }
    EXPECT_TRUE(window.addButton().get_sensitive());
    g_signal_emit_by_name(window.addButton().gobj(), "clicked");
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(*answered, (std::vector<std::string>{"org.gnome.Calculator", "maps"}));
    // The window hides itself after answering; the caller does not close it.
    EXPECT_FALSE(window.get_visible());
}

// The app list as the flow shows it: the flow keeps it until it answers,
// then it is gone.
TEST_F(AddShortcutFlowTest, TheAppListOnScreenAnswersAndGoes) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    // Only the chooser is replaced, because picking apps does not ask the question first.
    flow.chooser = &AddShortcutFlow::chooseWithGTK;
    std::optional<AddShortcutFlow::Drafts> result;
    flow.pick(AddShortcutFlow::Choice::apps, nullptr, [&](AddShortcutFlow::Drafts drafts) { result = std::move(drafts); });
    // The flow owns the window and does not hand it out, so the test looks for it among the
    // toplevels.
    auto shownList = [] {
        AppListWindow* found = nullptr;
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
            if (auto* list = dynamic_cast<AppListWindow*>(window); list && list->get_visible()) found = list;
        }
        return found;
    };
    AppListWindow* list = shownList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->get_modal());
    EXPECT_EQ(list->apps(), installed);
    g_signal_emit_by_name(list->cancelButton().gobj(), "clicked");
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->empty());
    // Cancel answers at once, but the window may go only in a later turn of the main loop. The
    // test searches the toplevels again because `list` may by then point to a destroyed window.
    EXPECT_TRUE(iterateUntil([&] {
        std::vector<Gtk::Window*> windows = Gtk::Window::list_toplevels();
        return std::none_of(windows.begin(), windows.end(),
                            [](Gtk::Window* window) { return dynamic_cast<AppListWindow*>(window) != nullptr; });
    }));
}

// Both ways out have to give one empty answer. An app is checked first, so an empty answer shows
// that the choice was dropped and not that there was none.
TEST(AppListWindowTest, ClosingOrCancelAnswersNothingOnce) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    for (bool close : {true, false}) {
        SCOPED_TRACE(close ? "closed" : "cancelled");
        // The lookup returns no icon, so the list also has to open with an app that has none.
        AppListWindow window("Choose apps to add to the panel.", {{"Calculator", "org.gnome.Calculator"}}, {},
                             [](const std::string&) { return Glib::RefPtr<Gio::Icon>(); });
        int answers = 0;
        // Starts with a value the window would not send, so being empty at the end proves that an
        // empty answer arrived.
        std::vector<std::string> last{"unset"};
        window.onAnswer = [&](std::vector<std::string> ids) {
            ++answers;
            last = std::move(ids);
        };
        window.present();
        ASSERT_TRUE(iterateUntil([&] { return window.get_mapped(); }));
        GtkWidget* check = findByRole(GTK_WIDGET(window.gobj()), GTK_ACCESSIBLE_ROLE_CHECKBOX, "Calculator");
        ASSERT_NE(check, nullptr);
        gtk_check_button_set_active(GTK_CHECK_BUTTON(check), TRUE);
        if (close) window.close();
        else g_signal_emit_by_name(window.cancelButton().gobj(), "clicked");
        // Pressed once more after the window has answered, either way: the count must stay at 1.
        g_signal_emit_by_name(window.cancelButton().gobj(), "clicked");
        EXPECT_EQ(answers, 1);
        EXPECT_TRUE(last.empty());
    }
}

// By keys: the list is one Tab stop (Tab from a line goes to Cancel, not
// to the next app), and Escape cancels.
TEST(AppListWindowTest, TheListIsOneTabStopAndEscapeCancels) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    AppListWindow window("Choose apps to add to the panel.",
                         {{"Calculator", "org.gnome.Calculator"}, {"Files", "org.gnome.Nautilus"}, {"Maps", "maps"}}, {},
                         [](const std::string&) { return Glib::RefPtr<Gio::Icon>(); });
    std::optional<std::vector<std::string>> answered;
    window.onAnswer = [&](std::vector<std::string> ids) { answered = std::move(ids); };
    window.present();
    // Keys go to the active window, so being mapped is not enough before pressing them.
    ASSERT_TRUE(iterateUntil([&] { return window.get_mapped() && window.is_active(); }));
    GtkWidget* first = findByRole(GTK_WIDGET(window.gobj()), GTK_ACCESSIBLE_ROLE_CHECKBOX, "Calculator");
    ASSERT_NE(first, nullptr);
    // Starts on the first of three lines, so a list with a Tab stop on every line would move to
    // Files instead of Cancel.
    ASSERT_TRUE(gtk_widget_grab_focus(first));
    ASSERT_TRUE(pressKeys(window, "Tab"));
    EXPECT_TRUE(iterateUntil([&] { return focusIsOn(window, GTK_ACCESSIBLE_ROLE_BUTTON, "Cancel"); }));
    ASSERT_TRUE(pressKeys(window, "Escape"));
    EXPECT_TRUE(iterateUntil([&] { return answered.has_value(); }));
    // The wait above only records a failure and goes on; this stops the test before an empty
    // optional is read.
    ASSERT_TRUE(answered.has_value());
    EXPECT_TRUE(answered->empty());
}

// Chosen by keys as a person walks a list: the arrows move between the
// apps' check boxes, Space checks one, Return adds what is checked, and
// with nothing checked the line's own app. An app the bar has is marked,
// and checking it is refused with a word.
TEST(AppListWindowTest, ChosenByArrowsAndSpaceAndTheBarsOwnRefused) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    struct Case {
        const char* keys;
        std::vector<std::string> answered;
    };
    // Both runs start on Vim. In the first, Down reaches Calculator and space checks it, two more
    // Downs pass Files and reach Maps, which is checked too, and Return adds both. In the second,
    // Return on Calculator with nothing checked adds that line. Files is in the bar, but the
    // arrows still stop on it.
    for (const Case& keyed : {Case{"Down space Down Down space Return", {"org.gnome.Calculator", "maps"}},
                              Case{"Down Return", {"org.gnome.Calculator"}}}) {
        SCOPED_TRACE(keyed.keys);
        AppListWindow window("Choose apps to add to the panel.",
                             {{"Vim", "vim"}, {"Calculator", "org.gnome.Calculator"}, {"Files", "org.gnome.Nautilus"},
                              {"Maps", "maps"}},
                             {"Work", {"vim", "org.gnome.Nautilus"}},
                             [](const std::string&) { return Glib::RefPtr<Gio::Icon>(); });
        std::optional<std::vector<std::string>> answered;
        window.onAnswer = [&](std::vector<std::string> ids) { answered = std::move(ids); };
        window.present();
        ASSERT_TRUE(iterateUntil([&] { return window.get_mapped() && window.is_active(); }));
        GtkWidget* vim = findByRole(GTK_WIDGET(window.gobj()), GTK_ACCESSIBLE_ROLE_CHECKBOX, "Vim");
        ASSERT_NE(vim, nullptr);
        ASSERT_TRUE(gtk_widget_grab_focus(vim));
        // Checked in the bar's app: refused where the keyboard is.
        ASSERT_TRUE(pressKeys(window, "space"));
        // The refused check does not stay, so it does not count as a choice and Add remains
        // unusable.
        EXPECT_FALSE(gtk_check_button_get_active(GTK_CHECK_BUTTON(vim)));
        // The refusal is put on the check box that has the focus, ahead of the standing mark that
        // the app is in the bar.
        EXPECT_EQ(propertyText(GTK_ACCESSIBLE(vim), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION), "Vim is already in Work. Already in Work");
        EXPECT_FALSE(window.addButton().get_sensitive());
        ASSERT_TRUE(pressKeys(window, keyed.keys));
        EXPECT_TRUE(iterateUntil([&] { return answered.has_value(); }));
        ASSERT_TRUE(answered.has_value());
        EXPECT_EQ(*answered, keyed.answered);
    }
}

// Several are chosen by clicks alone, each click checking one more.
TEST(AppListWindowTest, SeveralChosenByClicks) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    AppListWindow window("Choose apps to add to the panel.",
                         {{"Calculator", "org.gnome.Calculator"}, {"Files", "org.gnome.Nautilus"}, {"Maps", "maps"}}, {},
                         [](const std::string&) { return Glib::RefPtr<Gio::Icon>(); });
    // No onAnswer is set, since the test stops before adding and reads the choice from chosen().
    window.present();
    ASSERT_TRUE(iterateUntil([&] { return window.get_mapped() && window.is_active(); }));
    drawnOnce(window);
    for (const char* name : {"Maps", "Calculator"}) {
        GtkWidget* check = findByRole(GTK_WIDGET(window.gobj()), GTK_ACCESSIBLE_ROLE_CHECKBOX, name);
        ASSERT_NE(check, nullptr) << name;
        ASSERT_TRUE(clickOn(*Glib::wrap(check)));
        // Waits for each click to take effect before the next, so a lost click is reported under
        // its own app's name.
        EXPECT_TRUE(iterateUntil([&] { return gtk_check_button_get_active(GTK_CHECK_BUTTON(check)); })) << name;
    }
    // Maps was clicked first, yet chosen() gives the list's order, the same as the answer does.
    // Both are there, so the second click did not clear the first.
    EXPECT_EQ(window.chosen(), (std::vector<std::string>{"org.gnome.Calculator", "maps"}));
    EXPECT_TRUE(window.addButton().get_sensitive());
}

} // namespace
} // namespace vellquin::testing
