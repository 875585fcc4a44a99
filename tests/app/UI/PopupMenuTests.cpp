#include "Platform/MainLoopExecutor.hpp"
#include "Platform/X11Placement.hpp"
#include "UI/PopupMenu.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

TEST(PopupMenu, ShowsOneMenuAtATimeAndClosesCleanly) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    MainLoopExecutor executor;
    PopupMenu menu(executor);
    MenuRow group = MenuRow::submenu("a_group", {MenuRow::item("inner", [] {})});
    MenuRow checked = MenuRow::item("checked", [] {}, true);
    MenuRow section = MenuRow::section("a section", {MenuRow::item("in the section", [] {})});
    // Drawn on screen: its popover mapped and a frame of it painted.
    const auto drawn = [&] {
        Gtk::Popover* popover = menu.popover();
        return popover && iterateUntil([&] { return popover->get_mapped(); }) &&
               nextFrame(GTK_WIDGET(popover->gobj()));
    };
    menu.show({MenuRow::item("first", [] {}), MenuRow::separator(), group, checked, section});
    EXPECT_TRUE(menu.isShowing());
    EXPECT_TRUE(drawn());
    // A second menu replaces the first.
    menu.show({MenuRow::item("other", [] {})});
    EXPECT_TRUE(menu.isShowing());
    EXPECT_TRUE(drawn());
    menu.close();
    EXPECT_FALSE(menu.isShowing());
    // The closed menus' teardown, posted before.
    EXPECT_TRUE(drained(executor));
}

// The widgets of a type under a widget, in order.
template <typename Kind>
std::vector<Kind*> allOf(Gtk::Widget& root) {
    std::vector<Kind*> found;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (auto* one = dynamic_cast<Kind*>(&widget)) found.push_back(one);
        for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(root);
    return found;
}

// The brightest red, green and blue, and the highest alpha, the widget
// draws (straight, not premultiplied).
std::array<int, 4> strongestInk(Gtk::Widget& widget) {
    GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), widget.get_width(), widget.get_height());
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    std::array<int, 4> strongest{0, 0, 0, 0};
    if (node) {
        GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
        graphene_rect_t viewport =
            GRAPHENE_RECT_INIT(0, 0, static_cast<float>(widget.get_width()), static_cast<float>(widget.get_height()));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
        const int width = gdk_texture_get_width(texture);
        std::vector<guchar> pixels(static_cast<std::size_t>(width * gdk_texture_get_height(texture) * 4));
        gdk_texture_download(texture, pixels.data(), static_cast<gsize>(width * 4));
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            const int alpha = pixels[i + 3];
            if (alpha == 0) continue;
            // BGRA, premultiplied.
            for (int channel = 0; channel < 3; ++channel) {
                strongest[static_cast<std::size_t>(2 - channel)] =
                    std::max(strongest[static_cast<std::size_t>(2 - channel)], pixels[i + static_cast<std::size_t>(channel)] * 255 / alpha);
            }
            strongest[3] = std::max(strongest[3], alpha);
        }
        g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
    return strongest;
}

TEST(PopupMenu, DrawsADividersColourAndOpacity) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    MainLoopExecutor executor;
    PopupMenu menu(executor);
    MenuRow red = MenuRow::separator();
    red.dividerColour = std::array<double, 3>{1, 0, 0};
    MenuRow faint = MenuRow::separator();
    faint.dividerOpacity = 0.4;
    menu.show({MenuRow::item("first", [] {}), red, MenuRow::item("second", [] {}), faint,
               MenuRow::item("third", [] {})});
    // Read only while the menu shows: a menu that loses the keyboard to
    // another window closes, and its widgets go with it.
    const auto shownLines = [&] {
        std::vector<Gtk::DrawingArea*> lines;
        if (Gtk::Popover* popover = menu.popover(); popover && popover->get_mapped()) {
            lines = allOf<Gtk::DrawingArea>(*popover);
        }
        return lines;
    };
    ASSERT_TRUE(iterateUntil([&] {
        const auto lines = shownLines();
        return lines.size() == 2 && lines[0]->get_mapped() && lines[0]->get_width() > 0;
    }));
    ASSERT_TRUE(nextFrame(GTK_WIDGET(menu.popover()->gobj())));
    const auto lines = shownLines();
    ASSERT_EQ(lines.size(), 2u) << "the menu closed before it was read";
    // The red divider's line is red, and a row of its own, not collapsed.
    const std::array<int, 4> redInk = strongestInk(*lines[0]);
    EXPECT_GT(redInk[0], 200);
    EXPECT_LT(redInk[1], 60);
    EXPECT_EQ(lines[0]->get_height(), 11);
    // The faint one is the text colour at 0.4.
    const std::array<int, 4> faintInk = strongestInk(*lines[1]);
    EXPECT_NEAR(faintInk[3], 102, 30);
    menu.close();
    EXPECT_TRUE(drained(executor));
}

TEST(PopupMenu, ARowWithAMarkIsReadAsACheckItemThatSaysItsState) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    MainLoopExecutor executor;
    PopupMenu menu(executor);
    // A section's heading shows no mark of its own and cannot be chosen.
    MenuRow tones = MenuRow::section("Tones", {MenuRow::item("Tone", [] {}, true)});
    tones.isOn = true;
    tones.action = [] {};
    menu.show({MenuRow::item("Work", [] {}, true), MenuRow::item("Home", [] {}, false), tones,
               MenuRow::item("Settings", [] {})});
    Gtk::Popover* popover = menu.popover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(iterateUntil([&] { return popover->get_mapped(); }));
    struct Row {
        const char* label;
        GtkAccessibleRole role;
        std::optional<GtkAccessibleTristate> checked;
        bool sensitive;
    };
    const Row rows[] = {
        {"Work", GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX, GTK_ACCESSIBLE_TRISTATE_TRUE, true},
        {"Home", GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX, GTK_ACCESSIBLE_TRISTATE_FALSE, true},
        {"Tones", GTK_ACCESSIBLE_ROLE_BUTTON, std::nullopt, false},
        {"Tone", GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX, GTK_ACCESSIBLE_TRISTATE_TRUE, true},
        {"Settings", GTK_ACCESSIBLE_ROLE_BUTTON, std::nullopt, true},
    };
    // The page's rows, in the menu's order.
    const std::vector<Gtk::Button*> buttons = allOf<Gtk::Button>(*popover);
    ASSERT_EQ(buttons.size(), std::size(rows));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const Row& expected = rows[i];
        SCOPED_TRACE(expected.label);
        GtkAccessible* row = GTK_ACCESSIBLE(buttons[i]->gobj());
        EXPECT_EQ(gtk_accessible_get_accessible_role(row), expected.role);
        EXPECT_EQ(buttons[i]->get_sensitive(), expected.sensitive);
        if (expected.checked) {
            char* wrong = gtk_test_accessible_check_state(row, GTK_ACCESSIBLE_STATE_CHECKED, *expected.checked);
            EXPECT_EQ(wrong, nullptr) << wrong;
            g_free(wrong);
        }
    }
    // The page the rows are on is the menu, not "GtkStackPage".
    const std::vector<Gtk::Stack*> stacks = allOf<Gtk::Stack>(*popover);
    ASSERT_EQ(stacks.size(), 1u);
    Gtk::Widget* shown = stacks[0]->get_visible_child();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(buttons[0]->is_ancestor(*shown));
    GtkStackPage* page = gtk_stack_get_page(stacks[0]->gobj(), shown->gobj());
    ASSERT_NE(page, nullptr);
    char* unnamed = gtk_test_accessible_check_property(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_PROPERTY_LABEL, "Menu");
    EXPECT_EQ(unnamed, nullptr) << unnamed;
    g_free(unnamed);
    menu.close();
    EXPECT_TRUE(drained(executor));
}

} // namespace

TEST(PopupMenu, ALongMenuOpensAtOnceAndMakesRowsAsTheyAreScrolledTo) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    MainLoopExecutor executor;
    PopupMenu menu(executor);
    // A long bar with tool tips (a bar of thousands takes the same path,
    // longer), and a group whose page waits for the person to open it.
    std::vector<MenuRow> rows;
    std::vector<std::string> chosen;
    for (int i = 0; i < 600; ++i) {
        MenuRow row = MenuRow::item("row " + std::to_string(i), [&chosen, i] {
            chosen.push_back("row " + std::to_string(i));
        });
        row.toolTip = [] { return std::string("Opens in a panel"); };
        rows.push_back(std::move(row));
    }
    rows[0].keyEquivalent = "1";
    rows.insert(rows.begin() + 1, MenuRow::submenu("group", {MenuRow::item("inner", [] {})}));

    menu.show(rows);
    Gtk::Popover* popover = menu.popover();
    ASSERT_NE(popover, nullptr);
    auto buttons = [&] { return allOf<Gtk::Button>(*popover).size(); };
    // One turn's worth now: the group's page is not made, nor most rows.
    const std::size_t atOnce = buttons();
    EXPECT_GT(atOnce, 20u);
    EXPECT_LT(atOnce, 200u);
    EXPECT_TRUE(iterateUntil([&] { return popover->get_mapped(); }));
    EXPECT_TRUE(nextFrame(GTK_WIDGET(popover->gobj())));
    // Laid out, the menu makes a few screens' worth and waits: a bar of
    // 20,000 made to its end held the loop for seconds a turn and kept
    // 800 MB.
    EXPECT_EQ(allOf<Gtk::ScrolledWindow>(*popover).size(), 1u);
    // Each round runs what was posted before it: a menu making its rows a
    // turn at a time regardless would make them all in these.
    for (std::size_t round = 0; round < rows.size() / 40; ++round) {
        EXPECT_TRUE(drained(executor));
        EXPECT_TRUE(nextFrame(GTK_WIDGET(popover->gobj())));
    }
    const std::size_t waiting = buttons();
    EXPECT_GT(waiting, atOnce - 1);
    EXPECT_LT(waiting, rows.size() / 2) << "rows made past the view";
    // Scrolled to the end of what is made, each time more come, to the last.
    Gtk::ScrolledWindow* scroller = allOf<Gtk::ScrolledWindow>(*popover).front();
    Glib::RefPtr<Gtk::Adjustment> scrolled = scroller->get_vadjustment();
    ASSERT_TRUE(iterateUntil(
        [&] {
            scrolled->set_value(scrolled->get_upper() - scrolled->get_page_size());
            return buttons() == rows.size();
        },
        std::chrono::seconds(30)));
    EXPECT_TRUE(nextFrame(GTK_WIDGET(popover->gobj())));
    const std::optional<X11Placement::Rect> area = X11Placement::workArea();
    if (area) {
        EXPECT_LE(popover->get_height(), area->height);
    }
    // Every row's tool tip is there, and its key still chooses it.
    std::vector<Gtk::Button*> made = allOf<Gtk::Button>(*popover);
    EXPECT_EQ(made.back()->get_tooltip_text(), "Opens in a panel");
    EXPECT_TRUE(menu.pressKey(GDK_KEY_1, GdkModifierType(0)));
    EXPECT_FALSE(menu.isShowing());
    EXPECT_TRUE(drained(executor));
    EXPECT_EQ(chosen, std::vector<std::string>{"row 0"});
}
