// The Manager as a person meets it: real clicks and keys on the window
// under Xvfb, and what is then on screen.
#include "Features/Manager/BarContentsView.hpp"
#include "Features/Manager/EditorDrawer.hpp"

#include "ManagerModuleFixture.hpp"
#include "app/Features/Editor/DraftFixtures.hpp"
#include "kit/Library/TreeHelpers.hpp"
#include "app/UI/LogWatch.hpp"
#include "app/UI/PersonInput.hpp"

#include "Platform/X11Placement.hpp"

#include <gtkmm/button.h>
#include <gtkmm/searchentry.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

class ManagerAsAPersonTest : public ManagerModuleTest {
public:
    BarContentsView& contents() {
        auto* contents = module->barContents();
        EXPECT_NE(contents, nullptr);
        return *contents;
    }
    // Clicks the name of the shortcut's line in the outline.
    void clickLine(ID<Shortcut> id) {
        Gtk::Widget* row = nullptr;
        ASSERT_TRUE(iterateUntil([&] { return (row = contents().rowFor(id)) && row->get_mapped() && row->get_width() > 0; }));
        ASSERT_TRUE(clickOn(*row, 1, 60.0));
    }
    bool drawerOpen() { return view().isDrawerOpen(); }
    // The first button in the line's row whose tooltip reads so.
    Gtk::Button* rowButton(ID<Shortcut> id, const std::string& tooltip) {
        Gtk::Widget* row = contents().rowFor(id);
        return row ? buttonTipped(*row, tooltip) : nullptr;
    }
    static Gtk::Button* buttonTipped(Gtk::Widget& root, const std::string& tooltip) {
        if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && button->get_tooltip_text().raw() == tooltip) {
            return button;
        }
        for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
            if (Gtk::Button* found = buttonTipped(*child, tooltip)) return found;
        }
        return nullptr;
    }
    void pickInSidebar(const ManagerSelection& selection) {
        Gtk::ListBoxRow* row = view().sidebar().rowFor(selection);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(clickOn(*row));
        ASSERT_TRUE(iterateUntil([&] { return module->route().selection() == selection; }));
    }
    // The window's keyboard focus is nowhere or on a widget still inside
    // it, never on one of a part taken out (then freed).
    bool focusIsInTheWindow() {
        GtkRoot* root = GTK_ROOT(module->window().window()->gobj());
        GtkWidget* focus = gtk_root_get_focus(root);
        return !focus || gtk_widget_get_root(focus) == root;
    }
    // Logged criticals and warnings fail the case.
    LogWatch logs;
};

} // namespace

TEST_F(ManagerAsAPersonTest, TheDrawerOpensAgainOnTheSameLineAfterDone) {
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    const Shortcut news = draftLink("https://news.example/", "News");
    start({mail, news});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clickLine(mail.id);
        ASSERT_TRUE(iterateUntil([&] { return drawerOpen(); }));
        EXPECT_EQ(module->drawer().editing(), mail.id);
        ASSERT_TRUE(iterateUntil([&] { return view().drawerSlide().get_child_revealed(); }));
        ASSERT_TRUE(clickOn(module->editorDrawer().doneButton()));
        ASSERT_TRUE(iterateUntil([&] { return !drawerOpen(); }));
        // The line no longer reads as chosen, so its controls stay plain.
        settle();
        EXPECT_EQ(contents().list().get_model()->get_selection()->get_size(), 0u);
        Gtk::Widget* row = contents().rowFor(mail.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->get_parent()->get_state_flags() & Gtk::StateFlags::SELECTED, Gtk::StateFlags::NORMAL);
    }
}

TEST_F(ManagerAsAPersonTest, TrashingTheLineOpenInTheDrawerThenPickingAnotherBarLogsNothing) {
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    const Shortcut news = draftLink("https://news.example/", "News");
    start({mail, news});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        module->route().setSelection(ManagerSelection::bar(bar(0)));
        settle();
        if (round > 0) {
            const Shortcut again = draftLink("https://mail.example/", "Mail " + std::to_string(round));
            store->mutate([&](Library& library) { library.add(again); });
            settle();
            clickLine(again.id);
        } else {
            clickLine(mail.id);
        }
        ASSERT_TRUE(iterateUntil([&] { return drawerOpen(); }));
        const ID<Shortcut> open = *module->drawer().editing();
        Gtk::Button* trash = rowButton(open, "Delete");
        ASSERT_NE(trash, nullptr);
        ASSERT_TRUE(clickOn(*trash));
        ASSERT_TRUE(iterateUntil([&] { return !store->library().find(open); }));
        // What was deleted is no longer open.
        ASSERT_TRUE(iterateUntil([&] { executor.runPending(); return !drawerOpen(); }));
        pickInSidebar(ManagerSelection::bar(bar(1)));
        settle();
        EXPECT_TRUE(focusIsInTheWindow());
    }
}

TEST_F(ManagerAsAPersonTest, AClickedLineDeletedThenABarThatDoesNotReadPickedLogsNothing) {
    // The other bar's pane says it could not be read; its text can be
    // selected, so the keyboard lands there when the old pane goes.
    writeText(file("library-0000000b.json"), "{ not a library");
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    const Shortcut news = draftLink("https://news.example/", "News");
    start({mail, news});
    Gtk::Button* trash = nullptr;
    ASSERT_TRUE(iterateUntil([&] { return (trash = rowButton(mail.id, "Delete")) && trash->get_mapped() && trash->get_width() > 0; }));
    ASSERT_TRUE(clickOn(*trash));
    ASSERT_TRUE(iterateUntil([&] { return !store->library().find(mail.id); }));
    settle();
    pickInSidebar(ManagerSelection::bar(bar(1)));
    ASSERT_TRUE(iterateUntil([&] { return store->activeBarID() == bar(1) && store->isHeldAfterCorruption(); }));
    settle();
    EXPECT_TRUE(focusIsInTheWindow());
    pickInSidebar(ManagerSelection::bar(bar(0)));
    settle();
    EXPECT_TRUE(focusIsInTheWindow());
}

TEST_F(ManagerAsAPersonTest, EscapeOnTheGroupDeleteQuestionKeepsTheGroupAndLogsNothing) {
    const Shortcut trips = groupShortcut("Trips", {draftLink("https://a.example/", "A")});
    start({trips});
    // Asked from the line's trash button and from its context menu.
    for (bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "the context menu" : "the trash button");
        Gtk::Button* trash = nullptr;
        ASSERT_TRUE(iterateUntil([&] { return (trash = rowButton(trips.id, "Delete")) && trash->get_mapped() && trash->get_width() > 0; }));
        if (fromMenu) {
            Gtk::Widget* row = contents().rowFor(trips.id);
            ASSERT_TRUE(clickOn(*row, 3, 60.0));
            Gtk::Widget* item = nullptr;
            ASSERT_TRUE(iterateUntil([&] {
                std::function<Gtk::Widget*(Gtk::Widget&)> find = [&](Gtk::Widget& widget) -> Gtk::Widget* {
                    if (GTK_IS_LABEL(widget.gobj()) && std::string(gtk_label_get_text(GTK_LABEL(widget.gobj()))) == "Delete" &&
                        widget.get_mapped()) {
                        return widget.get_parent();
                    }
                    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
                        if (Gtk::Widget* found = find(*child)) return found;
                    }
                    return nullptr;
                };
                item = find(contents());
                return item && item->get_width() > 0;
            }));
            ASSERT_TRUE(clickOn(*item));
        } else {
            ASSERT_TRUE(clickOn(*trash));
        }
        Gtk::Window* question = nullptr;
        ASSERT_TRUE(iterateUntil([&] {
            for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
                if (window->has_css_class("vellquin-question") && window->get_mapped()) question = window;
            }
            return question != nullptr;
        }));
        // The keys go to the question once it has the keyboard; it has a
        // place on the screen only once it is laid out.
        std::optional<RootPoint> middle;
        ASSERT_TRUE(iterateUntil([&] { return (middle = rootPointOf(*question)).has_value(); }));
        movePointerTo(*middle);
        ASSERT_TRUE(iterateUntil([&] { return question->is_active(); }));
        pressKeys("Escape");
        ASSERT_TRUE(iterateUntil([&] { return !contents().pendingDeletion(); }));
        settle();
        EXPECT_TRUE(store->library().find(trips.id));
    }
}

TEST_F(ManagerAsAPersonTest, TheDrawerKeepsThePersonsWidthWhateverItHoldsAndSlidesIn) {
    const Shortcut longName = draftLink("https://mail.example/", std::string(5000, 'W'));
    const Shortcut mail = draftLink("https://news.example/", "Mail");
    start({longName, mail});
    struct Case {
        const char* name;
        ID<Shortcut> open;
    };
    for (const Case& c : {Case{"a short name", mail.id}, Case{"a name of 5,000 letters", longName.id}}) {
        SCOPED_TRACE(c.name);
        clickLine(c.open);
        ASSERT_TRUE(iterateUntil([&] { return drawerOpen(); }));
        // It slides in from the edge rather than standing there at once.
        if (c.open == mail.id) {
            EXPECT_FALSE(view().drawerSlide().get_child_revealed());
        }
        ASSERT_TRUE(iterateUntil([&] { return view().drawerSlide().get_child_revealed(); }));
        settle();
        EXPECT_EQ(view().drawerSlide().get_width(), 400);
        EXPECT_LE(module->editorDrawer().titleLabel().get_width(), 400);
        EXPECT_EQ(module->window().window()->get_width(), 980);
    }
    // A drag of its edge sets the width at once, within its range.
    view().dragDrawerEdge(-1000);
    view().endDrawerDrag();
    EXPECT_TRUE(iterateUntil([&] { return view().drawerSlide().get_width() == 720; }));
    EXPECT_TRUE(view().drawerSlide().get_child_revealed());
}

// With the editor open, the toolbar stays whole: its search field ends
// where it can be seen and Import stays in reach, also in the narrowest
// Manager and beside the widest drawer.
TEST_F(ManagerAsAPersonTest, TheToolbarStaysWholeBesideTheDrawerInTheNarrowestManager) {
    const Shortcut mail = draftLink("https://news.example/", "Mail");
    start({mail});
    Gtk::Window& window = *module->window().window();
    window.set_default_size(820, 520);
    ASSERT_TRUE(iterateUntil([&] { return window.get_width() == 820; }));
    clickLine(mail.id);
    ASSERT_TRUE(iterateUntil([&] { return view().drawerSlide().get_child_revealed(); }));
    settle();

    auto box = [&](Gtk::Widget& widget) {
        double x = 0;
        double y = 0;
        EXPECT_TRUE(widget.translate_coordinates(window, 0, 0, x, y));
        return Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), widget.get_width(), widget.get_height());
    };
    Gtk::Widget* search = nullptr;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& at) {
        if (dynamic_cast<Gtk::SearchEntry*>(&at)) search = &at;
        for (Gtk::Widget* child = at.get_first_child(); child && !search; child = child->get_next_sibling()) find(*child);
    };
    find(contents());
    ASSERT_NE(search, nullptr);
    Gtk::Widget* import = contents().toolbarEnd().get_first_child();
    ASSERT_NE(import, nullptr);
    for (int drag : {0, -1000}) {
        SCOPED_TRACE(drag == 0 ? "the drawer as it opens" : "the widest drawer");
        if (drag != 0) {
            view().dragDrawerEdge(drag);
            view().endDrawerDrag();
            ASSERT_TRUE(iterateUntil([&] { return view().drawerSlide().get_width() == 720; }));
            settle();
        }
        const Gdk::Rectangle drawer = box(view().drawerSlide());
        ASSERT_GT(drawer.get_width(), 0);
        for (Gtk::Widget* part : {search, import}) {
            const Gdk::Rectangle at = box(*part);
            EXPECT_TRUE(part->get_mapped()) << G_OBJECT_TYPE_NAME(part->gobj());
            EXPECT_GE(at.get_width(), part == search ? 120 : 1) << G_OBJECT_TYPE_NAME(part->gobj());
            EXPECT_FALSE(at.intersects(drawer)) << G_OBJECT_TYPE_NAME(part->gobj()) << " at " << at.get_x() << ","
                                                << at.get_y() << " " << at.get_width() << "x" << at.get_height()
                                                << ", the drawer at " << drawer.get_x() << "," << drawer.get_y();
            EXPECT_LE(at.get_x() + at.get_width(), window.get_width());
        }
        shoot(drag == 0 ? "toolbar-beside-drawer" : "toolbar-beside-widest-drawer");
    }
}

namespace {

// xfwm4 on the test's display for one case: it frames windows as on the
// desktop, so a window's own position and its frame's differ. GDK keeps
// what it learnt of the window manager for a while, so later cases in the
// same process would still ask the gone one for the focus: ctest runs each
// case in a process of its own.
class WindowManager {
public:
    WindowManager() {
        const char* argv[] = {"xfwm4", "--compositor=off", "--sm-client-disable", nullptr};
        GError* error = nullptr;
        if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                           GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL |
                                       G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, &pid_, &error)) {
            g_clear_error(&error);
            pid_ = 0;
        }
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        g_spawn_close_pid(pid_);
        focusFollowsPointer();
    }
    bool started() const { return pid_ > 0; }
    // The window manager has taken the display.
    static bool running() { return std::system("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'") == 0; }

private:
    GPid pid_ = 0;
};

} // namespace

TEST_F(ManagerAsAPersonTest, TheWindowComesBackWhereItWasInsideItsFrame) {
    WindowManager manager;
    ASSERT_TRUE(manager.started()) << "xfwm4 is needed";
    ASSERT_TRUE(iterateUntil([] { return WindowManager::running(); }));
    start({});
    Gtk::Window& window = *module->window().window();
    // Framed: the window lies inside the frame the manager drew.
    ASSERT_TRUE(iterateUntil([&] {
        auto frame = X11Placement::frameOrigin(window);
        auto own = X11Placement::origin(window);
        return frame && own && *frame != *own;
    }));
    ASSERT_TRUE(X11Placement::moveFrameTo(window, {180, 120}));
    ASSERT_TRUE(iterateUntil([&] { return X11Placement::frameOrigin(window) == X11Placement::Point{180, 120}; }));
    const X11Placement::Point where = *X11Placement::origin(window);

    // Closed and shown again (a new window, for a screen reader's sake).
    window.close();
    ASSERT_TRUE(iterateUntil([&] { return !window.get_visible(); }));
    module->show();
    Gtk::Window& shown = *module->window().window();
    ASSERT_TRUE(iterateUntil([&] { return shown.get_mapped() && X11Placement::origin(shown) == where; }))
        << X11Placement::origin(shown)->x << " " << X11Placement::origin(shown)->y;

    // The next launch.
    shown.close();
    ASSERT_TRUE(iterateUntil([&] { return !shown.get_visible(); }));
    shown.destroy();
    module.reset();
    module = ManagerModule::make(executor, *settings, *store, &inbox);
    module->request("");
    Gtk::Window& again = *module->window().window();
    EXPECT_TRUE(iterateUntil([&] { return again.get_mapped() && X11Placement::origin(again) == where; }))
        << X11Placement::origin(again)->x << " " << X11Placement::origin(again)->y;
}
