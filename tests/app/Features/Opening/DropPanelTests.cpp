// The drop panel and its three faces on a real display: what each face
// says, the rows' pictures, the controls writing the inbox's choices, when
// the panel closes, and where it opens.
#include "Features/Opening/DropPanel.hpp"
#include "Platform/StatusNotifierWatcherClient.hpp"
#include "Features/MenuBar/StatusItemController.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtkmm/drawingarea.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <gdk/x11/gdkx.h>
#include <X11/Xlib.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

TargetFactory::Draft pageDraft(const std::string& name) {
    return {Target::url(URLTarget{.url = *URL::parse("https://example.com/" + name)}), name};
}
// Names count from one: three drafts are page1, page2 and page3.
std::vector<TargetFactory::Draft> drafts(std::size_t count) {
    std::vector<TargetFactory::Draft> made;
    for (std::size_t i = 0; i < count; ++i) made.push_back(pageDraft("page" + std::to_string(i + 1)));
    return made;
}

// Every widget under the root of type W, in order.
template <class W>
std::vector<W*> all(Gtk::Widget& root) {
    // Walks depth first, a parent before its children and siblings in order, so the first result
    // is the first in the tree. The tests lean on this to reach the title, or the first row's
    // button.
    std::vector<W*> found;
    if (auto* widget = dynamic_cast<W*>(&root)) found.push_back(widget);
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        // The pointers belong to the widget tree. Collect them again after the inbox changes,
        // because the view may then show other widgets.
        auto below = all<W>(*child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}
std::vector<std::string> texts(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Label* label : all<Gtk::Label>(root)) {
        // Button captions are labels too; a button's own label is its text.
        if (!label->get_text().empty()) out.push_back(label->get_text());
    }
    return out;
}
// The caption must match exactly, and the first match wins. Null means there is no such button,
// which `click` reports.
Gtk::Button* button(Gtk::Widget& root, const std::string& text) {
    for (Gtk::Button* candidate : all<Gtk::Button>(root)) {
        if (candidate->get_label().raw() == text) return candidate;
    }
    return nullptr;
}

// As a click does, without the pointer.
void click(Gtk::Button* button) {
    // A failed ASSERT leaves only this helper. The test goes on, but the signal is not sent to a
    // null button.
    ASSERT_NE(button, nullptr);
    g_signal_emit_by_name(button->gobj(), "clicked");
}

class DropPanelTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        // Without a display this ends the set-up before the panel is built, and the test body is
        // not run.
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        index = writeBars({{"Work", "library.json"}, {"Home", "library-0000000b.json"}});
        write("sessions.json", SessionIndex());
        store = makeStore();
        // The panel is handed the store, so it is made after it.
        panel = std::make_unique<DropPanel>(inbox, *store, executor);
    }
    void TearDown() override {
        // The panel goes first, while the store and the executor it was given still exist.
        panel.reset();
        LibraryStoreTest::TearDown();
    }
    DropInboxView& view() { return panel->view(); }

    BarIndex index;
    std::unique_ptr<LibraryStore> store;
    DropInbox inbox;
    std::unique_ptr<DropPanel> panel;
};

} // namespace

TEST_F(DropPanelTest, TheFacesSayWhatTheInboxHolds) {
    // Before anything is dropped, the invitation names the showing bar, Work.
    EXPECT_EQ(texts(view()), (std::vector<std::string>{"Drop to add", "to Work"}));
    EXPECT_EQ(unnamedControls(view()), std::vector<std::string>{});

    struct Row {
        const char* name;
        std::size_t count;
        std::string title;
        bool scrolls;
    };
    const Row rows[] = {
        {"one", 1, "Add this shortcut", false},
        {"five show whole", 5, "Add 5 shortcuts", false},
        {"six scroll", 6, "Add 6 shortcuts", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A question that waits would take in the next drafts: without this, the second row would
        // show 1 + 5 = 6 shortcuts instead of 5.
        inbox.cancel();
        inbox.ask(drafts(row.count), index.bars[0].id);
        auto shown = texts(view());
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), row.title);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Bar"), 1);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "Show in panel"), 1);
        auto scrollers = all<Gtk::ScrolledWindow>(view());
        // Keeps only the list's own scroller, since a GTK drop-down brings a scrolled window of
        // its own for its choices.
        std::erase_if(scrollers, [](Gtk::ScrolledWindow* s) { return !s->has_css_class("vellquin-drop-list"); });
        ASSERT_EQ(scrollers.size(), 1u);
        // In GTK, -1 means no limit on the height. Five rows have none, and the sixth brings the
        // fixed height.
        EXPECT_EQ(scrollers[0]->get_max_content_height(), row.scrolls ? DropInboxView::scrollingHeight : -1);
        auto buttons = all<Gtk::Button>(view());
        // Counts the leave-out buttons by tooltip, one for each row.
        EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(),
                                [](Gtk::Button* b) { return b->get_tooltip_text() == "Leave this one out"; }),
                  static_cast<long>(row.count));
        EXPECT_TRUE(button(view(), "Cancel") && button(view(), "Add"));
        // Every control is named for a screen reader.
        EXPECT_EQ(unnamedControls(view()), std::vector<std::string>{});
        EXPECT_EQ(heardTwice(view()), std::vector<std::string>{});
        EXPECT_EQ(typeNamedParts(view()), std::vector<std::string>{});
    }

    inbox.cancel();
    inbox.ask({pageDraft("A name of well over twenty-eight characters")}, index.bars[0].id);
    // Index 0 is the title and 1 the first row's name. The name is cut at a space and not inside
    // "twenty-eight", which leaves 19 characters and an ellipsis, written here as its three UTF-8
    // bytes.
    EXPECT_EQ(texts(view())[1], "A name of well over\xE2\x80\xA6");
    EXPECT_EQ(all<Gtk::Button>(view()).front()->get_tooltip_text(), "Leave this one out");

    // One shortcut is confirmed without a number, several with their count. The second question
    // begins after an add, so it counts 3 and not 4.
    inbox.add(*store);
    EXPECT_EQ(texts(view()), std::vector<std::string>{"Added"});
    inbox.ask(drafts(3), index.bars[0].id);
    inbox.add(*store);
    EXPECT_EQ(texts(view()), std::vector<std::string>{"Added 3 shortcuts"});
}

TEST_F(DropPanelTest, TheControlsWriteTheInboxsChoicesAndLeavingTheLastOneOutInvites) {
    inbox.ask(drafts(1), index.bars[0].id);
    auto pickers = all<Gtk::DropDown>(view());
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0]->get_selected(), 0u); // the showing bar
    // The choice must reach the inbox during this call, as no main loop turn comes before the
    // check.
    pickers[0]->set_selected(1);
    EXPECT_EQ(inbox.barID(), index.bars[1].id);
    // Finds the picker again, so the check holds whether or not the view has rebuilt its rows.
    EXPECT_EQ(all<Gtk::DropDown>(view())[0]->get_selected(), 1u);

    all<Gtk::Switch>(view())[0]->set_active(true);
    EXPECT_TRUE(inbox.showsInMenuBar());
    EXPECT_TRUE(all<Gtk::Switch>(view())[0]->get_active());

    // The first button in the tree is the row's leave-out button. With a single row, pressing it
    // empties the question.
    click(all<Gtk::Button>(view()).front());
    EXPECT_EQ(texts(view()), (std::vector<std::string>{"Drop to add", "to Work"}));
}

TEST_F(DropPanelTest, WithOneBarThereIsNoBarRow) {
    // `SetUp` wrote two bars, so everything built on them is replaced. The panel goes before the
    // store it uses, and both before the folder is emptied.
    panel.reset();
    store.reset();
    emptySupportFolder();
    index = writeBars({{"Only", "library.json"}});
    store = makeStore();
    panel = std::make_unique<DropPanel>(inbox, *store, executor);
    // The inbox is the one from before: the new panel must follow it as the old one did.
    inbox.ask(drafts(2), index.bars[0].id);
    auto shown = texts(view());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Bar"), 0);
    EXPECT_TRUE(all<Gtk::DropDown>(view()).empty());
}

TEST_F(DropPanelTest, AddClosesThePanelLaterUnlessAQuestionShowsCancelAtOnceAndAQuestionSurvivesTheClose) {
    panel->show();
    ASSERT_TRUE(panel->isShown());
    panel->putAway(); // nothing asked: it closes
    EXPECT_FALSE(panel->isShown());

    // From here a question waits, and that alone makes `putAway` leave the panel open.
    inbox.ask(drafts(2), index.bars[0].id);
    panel->show();
    panel->putAway(); // a question waits: it stays
    EXPECT_TRUE(panel->isShown());
    // Return presses Add.
    EXPECT_EQ(panel->window().get_default_widget(), button(view(), "Add"));

    click(button(view(), "Add"));
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"page1", "page2"}));
    EXPECT_TRUE(panel->isShown());
    // The executor's clock is moved by hand. At 1.3 seconds after Add the confirmation still
    // shows, and the steps below take the clock to 1.4 and then 6.4 seconds, by which time the new
    // question must have stopped the close.
    executor.advance(seconds(1.3));
    EXPECT_TRUE(panel->isShown());
    // A question arriving meanwhile keeps the panel open for its answer.
    inbox.ask(drafts(1), index.bars[0].id);
    executor.advance(seconds(0.1));
    EXPECT_TRUE(panel->isShown());
    EXPECT_EQ(texts(view()).front(), "Add this shortcut");
    executor.advance(seconds(5));
    EXPECT_TRUE(panel->isShown());
    // Closed meanwhile, it shows the question intact when it opens again,
    // in a window never shown (GTK 4.8 does not tell a screen reader of a
    // window shown again), Return still pressing Add.
    Gtk::Window* before = &panel->window();
    panel->close();
    panel->show();
    EXPECT_NE(&panel->window(), before);
    // Only the window is new. The view is the same object, moved into it, and so the question is
    // still there.
    EXPECT_EQ(panel->window().get_child(), &view());
    EXPECT_EQ(texts(view()).front(), "Add this shortcut");
    EXPECT_EQ(panel->window().get_default_widget(), button(view(), "Add"));
    executor.runPending();

    click(button(view(), "Cancel"));
    // Cancel closes without the clock being moved, unlike Add.
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(texts(view()).front(), "Drop to add");
    // Still the two from the Add above: the question that was cancelled left nothing behind.
    EXPECT_EQ(store->library().shortcuts.size(), 2u);
}

// As it shows, and at each showing in its new window, the panel is titled
// by its question and the keyboard lands on Add, which says the question
// and what it holds; each row's button says which it leaves out, and one
// left out is said the same way.
TEST_F(DropPanelTest, EachShowingSaysTheQuestionAndItsItemsWhereTheKeyboardLands) {
    // The question is for Home while the store shows Work, so the spoken text must name the chosen
    // bar.
    inbox.ask(drafts(3), index.bars[1].id);
    // Reads the accessible description of whatever has the keyboard focus. "nothing" stands for no
    // focus at all, so that a failure shows the difference.
    auto said = [&] {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(panel->window().gobj()));
        return focus ? propertyText(GTK_ACCESSIBLE(focus), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION) : std::string("nothing");
    };
    // The second round gets a new window, where title, focus and description have to be set up
    // again.
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        panel->show();
        // A window becomes active only once the display has answered, so the focus is not looked
        // at before that.
        ASSERT_TRUE(iterateUntil([&] { return panel->window().is_active(); }));
        EXPECT_EQ(panel->window().get_title(), "Add 3 shortcuts");
        EXPECT_EQ(gtk_root_get_focus(GTK_ROOT(panel->window().gobj())), GTK_WIDGET(button(view(), "Add")->gobj()));
        EXPECT_EQ(said(), "Add 3 shortcuts: page1, page2, page3. To Home.");
        for (const char* name : {"Leave out page1", "Leave out page2", "Leave out page3"}) {
            EXPECT_NE(findByRole(GTK_WIDGET(view().gobj()), GTK_ACCESSIBLE_ROLE_BUTTON, name), nullptr) << name;
        }
        panel->close();
    }
    panel->show();
    // Found by its accessible name, which is different for each row, whereas the tooltip is the
    // same for them all.
    GtkWidget* second = findByRole(GTK_WIDGET(view().gobj()), GTK_ACCESSIBLE_ROLE_BUTTON, "Leave out page2");
    ASSERT_NE(second, nullptr);
    g_signal_emit_by_name(second, "clicked");
    // The open window follows the change: the count falls from 3 to 2, page2 leaves the
    // description, and the focus stays on a control that says it.
    EXPECT_EQ(panel->window().get_title(), "Add 2 shortcuts");
    EXPECT_EQ(said(), "Add 2 shortcuts: page1, page3. To Home.");
    executor.runPending();
}

TEST_F(DropPanelTest, DroppedTextGivesItsAddresses) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> urls;
    };
    // In a uri-list a line starting with # is a comment, and lines end in CR LF. Neither may end
    // up in an address. File addresses are taken as well as web ones, but a bare host name is not.
    const Row rows[] = {
        {"a uri-list with a comment", "# from a browser\r\nhttps://a.example/\r\nfile:///tmp/x\r\n",
         {"https://a.example/", "file:///tmp/x"}},
        {"plain text with blanks around an address", "  https://b.example/path \n", {"https://b.example/path"}},
        {"words are no address", "just some words", {}},
        {"an address without a scheme is not taken", "example.com", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DropInboxView::urlsInText(row.text), row.urls);
    }
}

TEST_F(DropPanelTest, RowsShowTheShortcutsPicturesAndPlainNames) {
    IconRenderer icons;
    // Set before the question is asked, so that the rows are built with pictures.
    view().iconFor = DropInboxView::iconsFrom(icons);
    TargetFactory::Draft named = pageDraft("second");
    // U+202E turns the direction of the text after it, so a name could read as something else. The
    // escape takes exactly four digits, so the c that follows is a letter of the name.
    named.suggestedName = "se\u202Econd";
    inbox.ask({pageDraft("first"), named}, index.bars[0].id);
    // A page's picture is the globe symbol, drawn in the panel's text colour.
    auto pictures = all<Gtk::DrawingArea>(view());
    ASSERT_EQ(pictures.size(), 2u);
    for (Gtk::DrawingArea* picture : pictures) {
        EXPECT_EQ(picture->get_content_width(), 16);
        EXPECT_EQ(picture->get_content_height(), 16);
    }
    auto shown = texts(view());
    // The row must show the name with the direction mark removed, and the rest of it untouched.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "second"), shown.end());
}

TEST_F(DropPanelTest, OpensWhereTheOwnIconsMenuWasLastOpened) {
    TestWatcher watcher;
    ASSERT_TRUE(watcher.ownsName()) << "no session bus: run under dbus-run-session";
    StatusNotifierWatcherClient client;
    client.start();
    // The icon is installed only after the client has seen the watcher, and the next wait is for
    // its registration to arrive over the bus.
    ASSERT_TRUE(iterateUntil([&] { return client.state() == StatusNotifierWatcherClient::State::present; }));
    StatusItemController own(client, executor);
    own.install();
    ASSERT_TRUE(iterateUntil([&] { return watcher.registered.size() == 1; }));
    // Until its menu has been opened, the icon has no known place.
    EXPECT_EQ(own.anchor(), std::nullopt);

    // This connection is separate from GTK's own, and the test moves the pointer and measures the
    // window through it.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    // With no source window and the root as destination, the numbers are absolute: the pointer
    // lands at 300, 12.
    XWarpPointer(display, None, root, 0, 0, 0, 0, 300, 12);
    // Waits until the X server has handled the move. Otherwise the menu call, which travels over
    // the bus, could come first and find the old pointer position.
    XSync(display, False);
    // The host opens the own icon's menu.
    Connection host = newBusConnection();
    const ItemAddress item = itemAddress(watcher.registered.front());
    // Item 0 is the root of the menu. The icon takes the pointer's position at this call as its
    // anchor.
    Reply shown = call(host.get(), item.busName, itemMenuPath(host.get(), item), "com.canonical.dbusmenu",
                       "AboutToShow", g_variant_new("(i)", 0));
    EXPECT_EQ(shown.error, "");
    ASSERT_TRUE(iterateUntil([&] { return own.anchor().has_value(); }));
    EXPECT_EQ(own.anchor(), (X11Placement::Point{300, 12}));

    // The panel is given a function and not a point, so it can ask for the anchor when it is
    // shown.
    panel->anchor = [&own] { return own.anchor(); };
    panel->show();
    Gtk::Window& window = panel->window();
    // The X window's identifier is read only once the window is mapped and its surface exists.
    ASSERT_TRUE(iterateUntil([&] { return window.get_mapped(); }));
    const Window xid = gdk_x11_surface_get_xid(window.get_surface()->gobj());
    auto frame = [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, xid, &attributes);
        int x = 0;
        int y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent window, which may be a window
        // manager's frame, so the corner is translated to the root instead.
        XTranslateCoordinates(display, xid, root, 0, 0, &x, &y, &child);
        return X11Placement::Rect{x, y, attributes.width, attributes.height};
    };
    const X11Placement::Rect screen{0, 0, DisplayWidth(display, DefaultScreen(display)),
                                    DisplayHeight(display, DefaultScreen(display))};
    auto expected = [&] {
        // Works from the window's present size, because that may still change while the test
        // waits. Where no work area is known, the whole screen stands in for it.
        const X11Placement::Rect now = frame();
        return X11Placement::frame({300, 12}, now.width, now.height, X11Placement::workArea().value_or(screen), screen);
    };
    EXPECT_TRUE(iterateUntil([&] { return frame() == expected(); }, waitLimit));
    // Compares once more, so that a failure prints both rectangles and not just that the wait ran
    // out.
    EXPECT_EQ(frame(), expected());
    panel->close();
    XCloseDisplay(display);
}
