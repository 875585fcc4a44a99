// The dialogs the app asks through: sizes kept inside the work area, each
// answer delivered once whatever the person does, and GTK's own file chooser
// read as it answers.
#include "UI/Dialogs.hpp"
#include "UI/KeyboardFocus.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/ChooserDriving.hpp"
#include "app/UI/DialogTesting.hpp"
#include "app/UI/LogWatch.hpp"
#include "app/UI/PersonInput.hpp"

#include <glibmm/main.h>
#include <gtkmm/appchooserdialog.h>
#include <gtkmm/appchooserwidget.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace vellquin::testing {
namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        char pattern[] = "/tmp/vellquin-dialogs-XXXXXX";
        path = g_mkdtemp(pattern);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
        // Named as the app is: a chooser's answer goes in the recent files
        // under the program's names, which GTK warns without.
        static std::once_flag named;
        std::call_once(named, [] {
            if (!g_get_prgname()) g_set_prgname("vellquin");
            g_set_application_name("Vellquin");
        });
    }
    // A window touched after GTK let it go logs a critical.
    LogWatch logs;
};

void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(DialogSizes, NeverPastTheWorkArea) {
    struct Row {
        const char* name;
        Dialogs::Size wanted;
        Dialogs::Size area;
        Dialogs::Size fitted;
    };
    const Row rows[] = {
        {"fits", {600, 400}, {1280, 1024}, {600, 400}},
        {"too wide", {1280, 500}, {1024, 768}, {1024, 500}},
        {"too tall", {700, 900}, {1024, 768}, {700, 768}},
        {"both", {2000, 1500}, {1024, 768}, {1024, 768}},
        {"exactly the area", {1024, 768}, {1024, 768}, {1024, 768}},
        {"an unknown area", {1280, 900}, {0, 0}, {1280, 900}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Dialogs::clampTo(row.wanted, row.area), row.fitted);
    }
}

// Ways a person ends a question, some of them twice over.
TEST_F(DialogTest, EachQuestionIsAnsweredOnce) {
    struct Row {
        const char* name;
        std::function<void(SeenQuestion&)> act;
        std::size_t answer;
    };
    auto escape = [](SeenQuestion& seen) {
        GListModel* controllers = gtk_widget_observe_controllers(GTK_WIDGET(seen.window->gobj()));
        for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
            auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
            if (GTK_IS_EVENT_CONTROLLER_KEY(controller)) {
                gboolean handled = FALSE;
                g_signal_emit_by_name(controller, "key-pressed", GDK_KEY_Escape, 0u, GdkModifierType(0), &handled);
            }
            g_object_unref(controller);
        }
        g_object_unref(controllers);
    };
    const Row rows[] = {
        {"a click", [](SeenQuestion& seen) { click(*seen.buttons[2]); }, 2},
        {"a double click", [](SeenQuestion& seen) {
             click(*seen.buttons[2]);
             click(*seen.buttons[2]);
         }, 2},
        {"a click, then the other button", [](SeenQuestion& seen) {
             click(*seen.buttons[1]);
             click(*seen.buttons[2]);
         }, 1},
        {"Escape", escape, 0},
        {"a click, then Escape", [escape](SeenQuestion& seen) {
             click(*seen.buttons[2]);
             escape(seen);
         }, 2},
        {"closing the window", [](SeenQuestion& seen) { seen.window->close(); }, 0},
        {"closing it twice", [](SeenQuestion& seen) {
             seen.window->close();
             seen.window->close();
         }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::size_t> answers;
        Dialogs::Question question;
        question.heading = "Replace the file?";
        question.text = "The one there goes.";
        question.buttons = {"Cancel", "Keep Both", "Replace"};
        question.defaultButton = 2;
        question.destructiveButton = 2;
        Dialogs::ask(nullptr, question, [&](std::size_t pressed) { answers.push_back(pressed); });
        std::vector<SeenQuestion> shown = shownQuestions();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].labels, (std::vector<std::string>{"Replace the file?", "The one there goes."}));
        EXPECT_EQ(shown[0].window->get_title(), "Vellquin");
        row.act(shown[0]);
        drain();
        EXPECT_EQ(answers, std::vector<std::size_t>{row.answer});
        EXPECT_TRUE(shownQuestions().empty());
    }
}

TEST_F(DialogTest, OnlyAQuestionWithSomethingAtRiskCarriesTheWarningSign) {
    struct Row {
        const char* name;
        bool neutral;
        std::optional<std::size_t> destructive;
        bool sign;
    };
    const Row rows[] = {
        {"a question", false, std::nullopt, true},
        {"a question with a destructive button", false, 1, true},
        {"a neutral question", true, std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Dialogs::Question question;
        question.heading = "Which?";
        question.buttons = {"Cancel", "This"};
        question.destructiveButton = row.destructive;
        question.neutral = row.neutral;
        Dialogs::ask(nullptr, question, [](std::size_t) {});
        std::vector<SeenQuestion> shown = shownQuestions();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].warningSign, row.sign);
        click(*shown[0].buttons[0]);
        drain();
    }
    Dialogs::alert(nullptr, {"It could not be saved.", "", ""}, {});
    std::vector<SeenQuestion> shown = shownQuestions();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].warningSign) << "an alert";
    click(*shown[0].buttons[0]);
    drain();
}

Gtk::ScrolledWindow* scrollerIn(Gtk::Widget& widget) {
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(&widget)) return scroller;
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::ScrolledWindow* found = scrollerIn(*child)) return found;
    }
    return nullptr;
}

// An alert shows its whole text even at its least size, which a window
// manager gives a window that cannot be resized: as wide as its longest
// line up to a measure, and the text as high as it runs there (at its
// least, GTK made it a word wide and a line high: a 196 px alert cut at
// "It may have been").
TEST_F(DialogTest, AnAlertShowsItsWholeTextAtItsLeastSize) {
    const std::string texts[] = {
        "Notes File cannot be found. It may have been deleted, or be on a disk that is not connected.",
        "VQ App couldn\u2019t be started. Its desktop entry, /home/someone/.local/share/applications/vq-app.desktop, "
        "is larger than any desktop entry should be (2097213 bytes), so Vellquin does not read it.",
        "Short.",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        Dialogs::alert(nullptr, {"VQ App", text, ""}, {});
        std::vector<SeenQuestion> shown = shownQuestions();
        ASSERT_EQ(shown.size(), 1u);
        Gtk::Window& window = *shown[0].window;
        ASSERT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
        Gtk::ScrolledWindow* scroller = scrollerIn(window);
        ASSERT_NE(scroller, nullptr);
        auto* label = dynamic_cast<Gtk::Label*>(scroller->get_child()->get_first_child());
        ASSERT_NE(label, nullptr);
        int minimum = 0;
        int natural = 0;
        int baseline = 0;
        // The text's width: one line, or the measure.
        label->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
        const int lineWidth = natural;
        // The words at their least are that wide.
        Gtk::Widget& words = *scroller->get_parent();
        words.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
        EXPECT_GE(minimum, lineWidth);
        // And the text at its least as high as it runs at that width.
        label->measure(Gtk::Orientation::VERTICAL, lineWidth, minimum, natural, baseline, baseline);
        const int textHeight = natural;
        scroller->measure(Gtk::Orientation::VERTICAL, lineWidth, minimum, natural, baseline, baseline);
        EXPECT_GE(minimum, textHeight);
        click(*shown[0].buttons[0]);
        drain();
    }
}

TEST_F(DialogTest, TheWindowAskedFromHasTheKeyboardAgainOnceTheQuestionCloses) {
    Gtk::Window parent;
    parent.set_default_size(300, 200);
    parent.present();
    ASSERT_TRUE(iterateUntil([&] { return parent.get_mapped() && parent.is_active(); }));
    std::optional<std::size_t> answered;
    Dialogs::Question question;
    question.heading = "Delete it?";
    question.buttons = {"Cancel", "Delete"};
    Dialogs::ask(&parent, question, [&](std::size_t pressed) { answered = pressed; });
    std::vector<SeenQuestion> shown;
    ASSERT_TRUE(iterateUntil([&] {
        shown = shownQuestions();
        return shown.size() == 1 && shown[0].window->is_active();
    }));
    // Neither the window asked from nor its controls stay in the backdrop.
    EXPECT_FALSE(parent.is_active());
    Gtk::Button& cancel = *shown[0].buttons.at(0);
    ASSERT_TRUE(iterateUntil([&] { return cancel.get_mapped() && cancel.get_width() > 0; }));
    ASSERT_TRUE(clickOn(cancel));
    ASSERT_TRUE(iterateUntil([&] { return answered.has_value(); }));
    EXPECT_TRUE(iterateUntil([&] { return parent.is_active(); }, waitLimit));
    EXPECT_EQ((parent.get_state_flags() & Gtk::StateFlags::BACKDROP), Gtk::StateFlags::NORMAL);
    parent.destroy();
}

TEST_F(DialogTest, AfterAnAlertTheKeyboardGoesBackWhereItWasOrIntoThePartThatReplacedIt) {
    struct Case {
        const char* what;
        bool replaced;
        const char* expected;
    };
    for (const Case& row : {Case{"the button stays", false, "Second"}, Case{"its box is replaced", true, "Read me"}}) {
        Gtk::Window parent;
        parent.set_default_size(300, 200);
        // A sidebar's button, then the page the focus was on.
        Gtk::Box whole(Gtk::Orientation::VERTICAL, 6);
        Gtk::Button first("First");
        whole.append(first);
        Gtk::Box page(Gtk::Orientation::VERTICAL, 6);
        whole.append(page);
        auto* part = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
        auto* second = Gtk::make_managed<Gtk::Button>("Second");
        part->append(*second);
        page.append(*part);
        parent.set_child(whole);
        parent.present();
        ASSERT_TRUE(iterateUntil([&] { return parent.get_mapped() && parent.is_active(); })) << row.what;
        second->grab_focus();
        bool answered = false;
        Dialogs::alert(&parent, {"It could not be saved.", "", ""}, [&] { answered = true; });
        std::vector<SeenQuestion> shown;
        ASSERT_TRUE(iterateUntil([&] {
            shown = shownQuestions();
            return shown.size() == 1 && shown[0].window->is_active();
        })) << row.what;
        if (row.replaced) {
            // The page redraws its part while the alert is up, giving up
            // the focus first as the app's pages do.
            KeyboardFocus::release(*part);
            page.remove(*part);
            auto* text = Gtk::make_managed<Gtk::Label>("Read me");
            text->set_selectable(true);
            page.append(*text);
        }
        // OK has the keyboard.
        pressKeys("Return");
        ASSERT_TRUE(iterateUntil([&] { return answered; })) << row.what;
        ASSERT_TRUE(iterateUntil([&] { return parent.is_active(); }, waitLimit)) << row.what;
        Gtk::Widget* focus = parent.get_focus();
        ASSERT_NE(focus, nullptr) << row.what;
        auto* button = dynamic_cast<Gtk::Button*>(focus);
        auto* label = dynamic_cast<Gtk::Label*>(focus);
        EXPECT_EQ(button ? button->get_label().raw() : label ? label->get_text().raw() : std::string(), row.expected)
            << row.what;
        parent.destroy();
    }
}

TEST_F(DialogTest, ADismissedQuestionNeverAnswers) {
    int answers = 0;
    Dialogs::Shown shown = Dialogs::alert(nullptr, {"Gone", "", {}}, [&] { ++answers; });
    EXPECT_TRUE(shown.isOpen());
    shown.dismiss();
    EXPECT_FALSE(shown.isOpen());
    drain();
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(shownQuestions().empty());
    shown.dismiss();
}

bool listed(Gtk::Window* window) {
    for (Gtk::Window* toplevel : Gtk::Window::list_toplevels()) {
        if (toplevel == window) return true;
    }
    return false;
}

// A closed question is let go on a later turn of the main loop, after the
// click that closed it, whose handlers still hold it.
TEST_F(DialogTest, AClosedDialogIsLetGoAfterTheClickThatClosedIt) {
    int answers = 0;
    Dialogs::alert(nullptr, {"Done", "", {}}, [&] { ++answers; });
    std::vector<SeenQuestion> shown = shownQuestions();
    ASSERT_EQ(shown.size(), 1u);
    Gtk::Window* window = shown[0].window;
    click(*shown[0].buttons.at(0));
    EXPECT_EQ(answers, 1);
    // Out of GTK's list of windows at once (a screen reader asking for it
    // would end the process), but alive until the main loop turns.
    EXPECT_FALSE(listed(window));
    bool finalized = false;
    g_object_weak_ref(G_OBJECT(window->gobj()), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; },
                      &finalized);
    EXPECT_FALSE(finalized) << "let go inside the click that closed it";
    drain();
    EXPECT_TRUE(finalized);
}

// Asked with no window given that shows and none of ours focused, a dialog
// goes over a window of ours that shows; a parent given goes first while it
// shows.
TEST_F(DialogTest, ADialogAskedWithoutAShownParentGoesOverAWindowThatShows) {
    Gtk::Window manager;
    Gtk::Window other;
    other.set_transient_for(manager);
    struct Row {
        const char* name;
        std::vector<Gtk::Window*> showing;
        Gtk::Window* given;
        Gtk::Window* expected;
    };
    const Row rows[] = {
        {"a parent given that shows", {&manager, &other}, &other, &other},
        {"a parent given that is hidden", {&manager}, &other, &manager},
        {"none given: one that stands on its own first", {&manager, &other}, nullptr, &manager},
        {"none given: a transient one when alone", {&other}, nullptr, &other},
        {"nothing of ours shows", {}, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (Gtk::Window* window : {&manager, &other}) window->set_visible(false);
        for (Gtk::Window* window : row.showing) window->set_visible(true);
        drain();
        if (Dialogs::windowInFront()) GTEST_SKIP() << "a window took the focus: this display has a window manager";
        EXPECT_EQ(Dialogs::parentFor(row.given), row.expected);
        Dialogs::Shown shown = Dialogs::alert(row.given, {"Asked", "", {}});
        std::vector<SeenQuestion> questions = shownQuestions();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].window->get_transient_for(), row.expected);
        shown.dismiss();
        drain();
    }
}

// Modal over the window it stands on only: another of the app's windows,
// shown after that one went, still takes a click (GTK held every window
// that shared the alert's window group, all of them by default).
TEST_F(DialogTest, AnAlertHoldsOnlyTheWindowItStandsOver) {
    Gtk::Window panel;
    panel.set_default_size(200, 100);
    panel.present();
    ASSERT_TRUE(iterateUntil([&] { return panel.get_mapped(); }));
    Dialogs::Shown shown = Dialogs::alert(&panel, {"Console couldn\u2019t be started.", "", {}});
    ASSERT_TRUE(iterateUntil([&] { return shownQuestions().size() == 1; }));
    panel.set_visible(false);
    Gtk::Window manager;
    Gtk::Button button("Work");
    int clicks = 0;
    button.signal_clicked().connect([&] { ++clicks; });
    manager.set_child(button);
    manager.set_default_size(300, 200);
    manager.present();
    ASSERT_TRUE(iterateUntil([&] { return button.get_mapped() && button.get_width() > 0; }));
    ASSERT_TRUE(clickOn(button));
    EXPECT_TRUE(iterateUntil([&] { return clicks == 1; }));
    EXPECT_EQ(shownQuestions().size(), 1u);
    shown.dismiss();
    drain();
}

// The window that appeared since `before` was read.
Gtk::Window* appeared(const std::vector<Gtk::Window*>& before) {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_visible() && std::find(before.begin(), before.end(), window) == before.end()) return window;
    }
    return nullptr;
}

std::vector<Gtk::Window*> shownWindows() {
    std::vector<Gtk::Window*> shown;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_visible()) shown.push_back(window);
    }
    return shown;
}

// Each kind of dialog comes up transient for, and modal over, the window it
// was asked from, whichever of the app's windows shows too; and windows that
// close out of order leave nothing pointing at them.
TEST_F(DialogTest, EachDialogGoesOverTheWindowItWasAskedFrom) {
    // What keeps a window of the caller's until it answers.
    std::vector<std::function<void()>> releases;
    struct Row {
        const char* name;
        std::function<Dialogs::Shown(Gtk::Window*)> show;
    };
    const Row rows[] = {
        {"an alert", [](Gtk::Window* parent) { return Dialogs::alert(parent, {"Done", "", {}}); }},
        {"a question", [](Gtk::Window* parent) {
             Dialogs::Question question;
             question.heading = "Delete it?";
             question.buttons = {"Cancel", "Delete"};
             return Dialogs::ask(parent, question, [](std::size_t) {});
         }},
        {"the file chooser", [](Gtk::Window* parent) {
             return Dialogs::chooseFiles(parent, {}, [](std::vector<Glib::RefPtr<Gio::File>>) {});
         }},
        {"the save panel", [](Gtk::Window* parent) {
             return Dialogs::saveFile(parent, {}, [](std::optional<Dialogs::Saved>) {});
         }},
        {"the app chooser", [](Gtk::Window* parent) {
             Dialogs::AppChoice choice;
             choice.contentType = "text/plain";
             return Dialogs::chooseApp(parent, choice, [](Glib::RefPtr<Gio::AppInfo>) {});
         }},
        {"a window of the caller's", [&releases](Gtk::Window* parent) {
             auto window = std::make_unique<Gtk::Window>();
             window->set_title("List");
             return Dialogs::present(parent, std::move(window),
                                     [&releases](std::function<void()> release) { releases.push_back(release); });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto first = std::make_unique<Gtk::Window>();
        auto second = std::make_unique<Gtk::Window>();
        first->present();
        second->present();
        drain();
        // Asked from each in turn, neither in front of the other.
        std::vector<Gtk::Window*> before = shownWindows();
        Dialogs::Shown overSecond = row.show(second.get());
        Gtk::Window* fromSecond = appeared(before);
        ASSERT_NE(fromSecond, nullptr);
        EXPECT_EQ(fromSecond->get_transient_for(), second.get());
        EXPECT_TRUE(fromSecond->get_modal());
        before = shownWindows();
        Dialogs::Shown overFirst = row.show(first.get());
        Gtk::Window* fromFirst = appeared(before);
        ASSERT_NE(fromFirst, nullptr);
        EXPECT_EQ(fromFirst->get_transient_for(), first.get());

        // A window asked from, kept for a later answer, reads none once it
        // is gone; the other still reads its own.
        Dialogs::Asker firstAsker(first.get());
        Dialogs::Asker secondAsker(second.get());
        // The first window closes before the second, with its dialog still
        // open; then the dialogs answer out of order.
        first.reset();
        drain();
        EXPECT_EQ(firstAsker.window(), nullptr);
        EXPECT_EQ(secondAsker.window(), second.get());
        overSecond.dismiss();
        overFirst.dismiss();
        drain();
        second.reset();
        drain();
        EXPECT_EQ(secondAsker.window(), nullptr);
        EXPECT_FALSE(overFirst.isOpen());
        EXPECT_FALSE(overSecond.isOpen());
        releases.clear();
    }
}

// A save panel with a long option line, as the export has, stays on the
// screen.
TEST_F(DialogTest, TheSavePanelFitsTheWorkArea) {
    std::optional<Dialogs::Size> area = Dialogs::workArea(nullptr);
    ASSERT_TRUE(area.has_value());
    Folder folder;
    Dialogs::Save save;
    save.title = "Export";
    save.message = "Export the shortcuts on \u201CWork\u201D as a document.";
    save.suggestedName = "Work.vellquin";
    save.startFolder = folder.path.string();
    save.option = "For another computer: leave out the access to files and folders, and what pages remembered";
    std::optional<std::optional<Dialogs::Saved>> answer;
    Dialogs::saveFile(nullptr, save, [&](std::optional<Dialogs::Saved> saved) { answer = saved; });
    Gtk::FileChooserDialog* chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(iterateUntil([&] { return chooser->get_mapped() && chooser->get_width() > 0; }));
    EXPECT_EQ(chooser->get_title(), "Export");
    EXPECT_LE(chooser->get_width(), area->width);
    EXPECT_LE(chooser->get_height(), area->height);
    EXPECT_TRUE(press(*chooser, Gtk::ResponseType::ACCEPT));
    ASSERT_TRUE(iterateUntil([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->file->get_path(), (folder.path / "Work.vellquin").string());
    EXPECT_FALSE((*answer)->option);
}

// What the chooser's list answers is read whole: every chosen item, in the
// list's order. (GTK 4.8 answers nothing while a folder is among the chosen
// items of a chooser for files: files or folders, never both.)
TEST_F(DialogTest, TheChooserAnswersEveryItemChosenInItsList) {
    Folder folder;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(folder.path / name) << "x";
    fs::create_directory(folder.path / "sub");
    Dialogs::Choose request;
    request.title = "Upload";
    request.multiple = true;
    request.startFolder = folder.path.string();
    std::optional<std::vector<std::string>> chosen;
    Dialogs::chooseFiles(nullptr, request, [&](std::vector<Glib::RefPtr<Gio::File>> files) {
        chosen.emplace();
        for (const auto& file : files) chosen->push_back(file->get_path());
    });
    Gtk::FileChooserDialog* chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->get_title(), "Upload");
    ASSERT_TRUE(selectInList(*chooser, {"a.txt", "c.txt"}));
    EXPECT_TRUE(press(*chooser, Gtk::ResponseType::ACCEPT));
    ASSERT_TRUE(iterateUntil([&] { return chosen.has_value(); }));
    EXPECT_EQ(*chosen, (std::vector<std::string>{(folder.path / "a.txt").string(), (folder.path / "c.txt").string()}));
    drain();
    EXPECT_EQ(shownChooser(), nullptr);
}

TEST_F(DialogTest, ACancelledChooserAnswersNothingOnce) {
    int answers = 0;
    std::size_t files = 1;
    Dialogs::chooseFiles(nullptr, {}, [&](std::vector<Glib::RefPtr<Gio::File>> chosen) {
        ++answers;
        files = chosen.size();
    });
    Gtk::FileChooserDialog* chooser = shownChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(press(*chooser, Gtk::ResponseType::CANCEL));
    chooser->close();
    drain();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(files, 0u);
}

// "Other…" is GTK's app chooser over every installed app, never a file
// chooser over desktop files.
TEST_F(DialogTest, OtherAppsAreChosenInGTKsAppChooser) {
    Dialogs::AppChoice request;
    request.title = "Choose an App";
    request.heading = "Choose a browser to open links in.";
    request.contentType = Dialogs::schemeType("https");
    int answers = 0;
    Glib::RefPtr<Gio::AppInfo> app;
    Dialogs::chooseApp(nullptr, request, [&](Glib::RefPtr<Gio::AppInfo> chosen) {
        ++answers;
        app = chosen;
    });
    Gtk::AppChooserDialog* chooser = nullptr;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_visible()) chooser = chooser ? chooser : dynamic_cast<Gtk::AppChooserDialog*>(window);
    }
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->get_title(), "Choose an App");
    EXPECT_EQ(chooser->get_heading(), "Choose a browser to open links in.");
    EXPECT_EQ(chooser->get_content_type(), "x-scheme-handler/https");
    auto* widget = dynamic_cast<Gtk::AppChooserWidget*>(chooser->get_widget());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->get_show_all());
    chooser->close();
    chooser->close();
    drain();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(app);
}

} // namespace
} // namespace vellquin::testing
