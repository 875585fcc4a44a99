// The menus the app pops itself (hot keys): a group's and the own icon's,
// with their check marks, pictures and key equivalents, and the keys that
// choose rows while they show.

#include "app/Features/MenuBar/MenuBarTestSupport.hpp"

#include "Features/MenuBar/AppMenu.hpp"
#include "UI/PopupMenu.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/viewport.h>

#include <functional>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// A row's widgets as text: "✓" a check mark, "[img]" a picture, ">" a
// submenu, then the labels.
void describe(Gtk::Widget& widget, std::string& into) {
    if (!widget.get_visible()) return;
    if (auto* image = dynamic_cast<Gtk::Image*>(&widget)) {
        const std::string name = image->get_icon_name();
        const char* part = image->get_storage_type() == Gtk::Image::Type::PAINTABLE ? "[img]"
                           : name == "object-select-symbolic"                      ? "✓"
                           : name == "pan-end-symbolic"                            ? ">"
                                                                                   : "?";
        into += (into.empty() ? "" : " ") + std::string(part);
        return;
    }
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
        into += (into.empty() ? "" : " ") + std::string(label->get_text());
        return;
    }
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        describe(*child, into);
    }
}

// The rows of the page showing, in order: inside its scroller, the rows of
// each turn that made them (a box of its own) one after the other.
std::vector<Gtk::Widget*> pageRows(Gtk::Stack& stack) {
    Gtk::Widget* page = stack.get_visible_child();
    if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(page)) page = scroller->get_child();
    if (auto* viewport = dynamic_cast<Gtk::Viewport*>(page)) page = viewport->get_child();
    std::vector<Gtk::Widget*> rows;
    for (Gtk::Widget* child = page->get_first_child(); child; child = child->get_next_sibling()) {
        if (!dynamic_cast<Gtk::Box*>(child)) {
            rows.push_back(child);
            continue;
        }
        for (Gtk::Widget* row = child->get_first_child(); row; row = row->get_next_sibling()) rows.push_back(row);
    }
    return rows;
}

// The rows of the page showing, one a line; "—" for a separator.
std::string showing(const PopupMenu& menu) {
    Gtk::Popover* popover = menu.popover();
    if (!popover) return "(no menu)";
    auto* stack = dynamic_cast<Gtk::Stack*>(popover->get_child());
    if (!stack || !stack->get_visible_child()) return "(no page)";
    std::string text;
    for (Gtk::Widget* row : pageRows(*stack)) {
        std::string line;
        if (dynamic_cast<Gtk::Separator*>(row)) {
            line = "—";
        } else {
            describe(*row, line);
        }
        text += line + "\n";
    }
    return text;
}

class PopupMenuRowsTest : public MenuBarTest {
protected:
    void SetUp() override {
        if (!gtkReady()) GTEST_SKIP() << "no X display: run under xvfb-run";
        MenuBarTest::SetUp();
    }
    void TearDown() override {
        popup.close();
        // The closed menu's teardown, posted before.
        EXPECT_TRUE(drained(executor));
        MenuBarTest::TearDown();
    }

    PopupMenu popup{executor};
    std::vector<std::string> calls;
};

} // namespace

TEST_F(PopupMenuRowsTest, AGroupsMenuShowsNumberedMembersAndADigitOpensOne) {
    Shortcut tools = groupShortcut("Tools", {appShortcut("Terminal"), Shortcut::divider(""), appShortcut("Editor"),
                                             appShortcut("Files")});
    controller->showMenu = [this](std::vector<MenuRow> rows, MenuBarController::Anchor) {
        popup.show(std::move(rows));
    };
    controller->open = [this](const Shortcut& shortcut, MenuBarController::Anchor) {
        calls.push_back("open " + shortcut.name);
    };
    ASSERT_TRUE(startWith({tools}, 1));

    controller->openFromKeyboard(tools.id);
    ASSERT_TRUE(popup.isShowing());
    EXPECT_EQ(showing(popup), "[img] Terminal 1\n"
                              "—\n"
                              "[img] Editor 2\n"
                              "[img] Files 3\n"
                              "—\n"
                              "Edit Tools…\n");

    // Keys no row has, or with other modifiers, choose nothing.
    EXPECT_FALSE(popup.pressKey(GDK_KEY_4, GdkModifierType(0)));
    EXPECT_FALSE(popup.pressKey(GDK_KEY_2, GDK_ALT_MASK));
    EXPECT_TRUE(popup.pressKey(GDK_KEY_2, GdkModifierType(0)));
    ASSERT_TRUE(iterateUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"open Editor"});
    EXPECT_FALSE(popup.isShowing());
}

TEST_F(PopupMenuRowsTest, TheOwnMenuShowsTheShowingBarsCheckAndItsKeys) {
    Shortcut tools = groupShortcut("Tools", {appShortcut("Terminal")});
    setBar({webShortcut("News"), tools});
    AppMenu::Callbacks callbacks;
    callbacks.open = [this](const Shortcut& shortcut) { calls.push_back("open " + shortcut.name); };
    callbacks.onSettings = [this] { calls.push_back("settings"); };
    callbacks.onQuit = [this] { calls.push_back("quit"); };
    auto menu = AppMenu::make(*store, [](const Shortcut&) { return std::vector<std::uint8_t>{}; }, callbacks);

    ASSERT_EQ(store->bars().size(), 1u);
    popup.show(ShortcutMenu::filled(menu->build()));
    const std::string bar = store->bars().front().name;
    EXPECT_EQ(showing(popup), "✓ " + bar + " >\n"
                              "—\n"
                              "Settings… Ctrl+,\n"
                              "—\n"
                              "Quit Vellquin Ctrl+Q\n");
    // A group's digit works only where the group's rows show.
    EXPECT_FALSE(popup.pressKey(GDK_KEY_1, GdkModifierType(0)));
    EXPECT_TRUE(popup.pressKey(GDK_KEY_q, GDK_CONTROL_MASK));
    ASSERT_TRUE(iterateUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"quit"});

    popup.show(ShortcutMenu::filled(menu->build()));
    EXPECT_TRUE(popup.pressKey(GDK_KEY_comma, GDK_CONTROL_MASK));
    ASSERT_TRUE(iterateUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls.back(), "settings");
}

namespace {

// The row, on any page of the menu made so far, whose text (as describe
// gives it) passes the test; nullptr when none does.
Gtk::Button* rowWhere(const PopupMenu& menu, const std::function<bool(const std::string&)>& test) {
    Gtk::Popover* popover = menu.popover();
    if (!popover) return nullptr;
    std::vector<Gtk::Widget*> pending{popover->get_child()};
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<Gtk::Button*>(widget)) {
            std::string text;
            describe(*button, text);
            if (test(text)) return button;
        }
        for (Gtk::Widget* child = widget->get_first_child(); child; child = child->get_next_sibling()) {
            pending.push_back(child);
        }
    }
    return nullptr;
}

// The tool tip of the row whose label reads `label`; "(no row)" when there
// is none, "" when the row has no tool tip.
std::string toolTipOf(const PopupMenu& menu, const std::string& label) {
    Gtk::Button* row = rowWhere(menu, [&](const std::string& text) {
        return text == label || text.starts_with(label + " ") || text.ends_with(" " + label) ||
               text.find(" " + label + " ") != std::string::npos;
    });
    return row ? std::string(row->get_tooltip_text()) : "(no row)";
}

// Opens the submenu of the row whose label reads `label`: its page is made
// as it first opens.
void openSubmenu(const PopupMenu& menu, const std::string& label) {
    Gtk::Button* row = rowWhere(menu, [&](const std::string& text) {
        return text.find(label) != std::string::npos && text.ends_with(">");
    });
    ASSERT_NE(row, nullptr) << "no submenu " << label;
    g_signal_emit_by_name(row->gobj(), "clicked");
}

} // namespace

TEST_F(PopupMenuRowsTest, RowsThatOpenSomethingSayWhereAsTheMenuIsDrawn) {
    Shortcut news = webShortcut("News");
    Shortcut trips = groupShortcut("Trips", {webShortcut("Maps"), Shortcut::divider("Rail"), appShortcut("Terminal")});
    setBar({news, Shortcut::divider(""), trips, appShortcut("Editor")});
    OpenMode mode = OpenMode::popover;
    AppMenu::Callbacks callbacks;
    callbacks.opensIn = [&mode](const Shortcut& shortcut) -> std::optional<std::string> {
        if (shortcut.target.kind() != Target::Kind::url) return std::nullopt;
        return mode == OpenMode::popover ? "Opens in a panel" : "Opens in a window";
    };
    auto menu = AppMenu::make(*store, {}, callbacks);

    popup.show(menu->buildActiveBar());
    EXPECT_EQ(toolTipOf(popup, "News"), "Opens in a panel");
    openSubmenu(popup, "Trips");
    EXPECT_EQ(toolTipOf(popup, "Maps"), "Opens in a panel");
    // Apps have nothing to say; groups, headings and edit rows open nothing.
    EXPECT_EQ(toolTipOf(popup, "Editor"), "");
    EXPECT_EQ(toolTipOf(popup, "Terminal"), "");
    EXPECT_EQ(toolTipOf(popup, "Trips"), "");
    EXPECT_EQ(toolTipOf(popup, "Rail"), "");
    EXPECT_EQ(toolTipOf(popup, "Edit Trips…"), "");

    // The bar's rows are kept while it is unchanged; what they say is not.
    mode = OpenMode::window;
    popup.show(menu->buildActiveBar());
    EXPECT_EQ(toolTipOf(popup, "News"), "Opens in a window");
    openSubmenu(popup, "Trips");
    EXPECT_EQ(toolTipOf(popup, "Maps"), "Opens in a window");

    // With context rows to reach, a row also says how.
    callbacks.contextRows = [](ID<Bar>, ID<Shortcut>) { return std::vector<ShortcutMenu::Row>{}; };
    menu = AppMenu::make(*store, {}, callbacks);
    popup.show(menu->buildActiveBar());
    EXPECT_EQ(toolTipOf(popup, "News"), "Opens in a window. Hold Alt to choose where.");
    openSubmenu(popup, "Trips");
    EXPECT_EQ(toolTipOf(popup, "Maps"), "Opens in a window. Hold Alt to choose where.");
    EXPECT_EQ(toolTipOf(popup, "Editor"), "Hold Alt for its menu.");
    EXPECT_EQ(toolTipOf(popup, "Trips"), "");
    EXPECT_EQ(toolTipOf(popup, "Edit Trips…"), "");

    // A group popped from its tray item says the same of its members.
    controller->showMenu = [this](std::vector<MenuRow> rows, MenuBarController::Anchor) {
        popup.show(std::move(rows));
    };
    controller->opensIn = callbacks.opensIn;
    ASSERT_TRUE(startWith({news, trips}, 2));
    controller->openFromKeyboard(trips.id);
    ASSERT_TRUE(popup.isShowing());
    EXPECT_EQ(toolTipOf(popup, "Maps"), "Opens in a window");
    EXPECT_EQ(toolTipOf(popup, "Terminal"), "");
    controller->menuRows = [](ID<Shortcut>) { return std::vector<ShortcutMenu::Row>{}; };
    controller->openFromKeyboard(trips.id);
    EXPECT_EQ(toolTipOf(popup, "Maps"), "Opens in a window. Hold Alt to choose where.");
    EXPECT_EQ(toolTipOf(popup, "Terminal"), "Hold Alt for its menu.");
}

namespace {

// Clicks the row of the page showing whose text holds `label`.
void clickRow(const PopupMenu& menu, const std::string& label) {
    Gtk::Popover* popover = menu.popover();
    ASSERT_NE(popover, nullptr);
    auto* stack = dynamic_cast<Gtk::Stack*>(popover->get_child());
    ASSERT_NE(stack, nullptr);
    for (Gtk::Widget* row : pageRows(*stack)) {
        std::string text;
        describe(*row, text);
        if (auto* button = dynamic_cast<Gtk::Button*>(row); button && text.find(label) != std::string::npos) {
            g_signal_emit_by_name(button->gobj(), "clicked");
            return;
        }
    }
    FAIL() << "no row " << label << " in:\n" << showing(menu);
}

} // namespace

TEST_F(PopupMenuRowsTest, HoldingAltTurnsRowsIntoTheirContextMenus) {
    Shortcut tools = groupShortcut("Tools", {appShortcut("Terminal"), appShortcut("Editor")});
    setBar({webShortcut("News"), tools});
    AppMenu::Callbacks callbacks;
    callbacks.open = [this](const Shortcut& shortcut) { calls.push_back("open " + shortcut.name); };
    // The rows are asked for when Alt is first held, and only then.
    int asked = 0;
    callbacks.contextRows = [this, &asked](ID<Bar>, ID<Shortcut> id) {
        ++asked;
        const std::string name = store->library().find(id)->name;
        return std::vector<ShortcutMenu::Row>{
            ShortcutMenu::Row::item("Remove " + name, [this, name] { calls.push_back("remove " + name); }),
            ShortcutMenu::Row::separator(), ShortcutMenu::Row::item("Edit Shortcut…", [] {})};
    };
    callbacks.opensIn = [](const Shortcut&) -> std::optional<std::string> { return "Opens in a panel"; };
    auto menu = AppMenu::make(*store, {}, callbacks);
    const std::string bar = store->bars().front().name;

    popup.show(menu->buildActiveBar());
    const std::string plain = showing(popup);
    EXPECT_EQ(plain, "News\nTools >\n—\nEdit " + bar + " Bar…\n");
    EXPECT_EQ(asked, 0);

    // Held: the rows that open a shortcut lead to its context rows, without
    // their tool tip; a group and the edit row stay as they are.
    popup.holdAlt(true);
    EXPECT_EQ(showing(popup), "News >\nTools >\n—\nEdit " + bar + " Bar…\n");
    EXPECT_EQ(toolTipOf(popup, "News"), "");
    // Let go: plain again, tool tip back.
    popup.holdAlt(false);
    EXPECT_EQ(showing(popup), plain);
    EXPECT_EQ(toolTipOf(popup, "News"), "Opens in a panel. Hold Alt to choose where.");

    // Inside a group the digits step aside while held.
    clickRow(popup, "Tools");
    EXPECT_EQ(showing(popup), "? Tools\n—\nTerminal 1\nEditor 2\n—\nEdit Tools…\n");
    popup.holdAlt(true);
    EXPECT_EQ(showing(popup), "? Tools\n—\nTerminal >\nEditor >\n—\nEdit Tools…\n");
    EXPECT_FALSE(popup.pressKey(GDK_KEY_1, GdkModifierType(0)));

    // A context menu on screen stays when Alt is let go, until the person
    // leaves it; its rows act.
    EXPECT_EQ(asked, 0);
    clickRow(popup, "Editor");
    EXPECT_EQ(showing(popup), "? Editor\n—\nRemove Editor\n—\nEdit Shortcut…\n");
    EXPECT_EQ(asked, 1);
    popup.holdAlt(false);
    EXPECT_EQ(showing(popup), "? Editor\n—\nRemove Editor\n—\nEdit Shortcut…\n");
    clickRow(popup, "? Editor");  // the way back
    EXPECT_EQ(showing(popup), "? Tools\n—\nTerminal 1\nEditor 2\n—\nEdit Tools…\n");
    popup.holdAlt(true);
    clickRow(popup, "Editor");
    clickRow(popup, "Remove Editor");
    ASSERT_TRUE(iterateUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"remove Editor"});
    EXPECT_FALSE(popup.isShowing());
}
