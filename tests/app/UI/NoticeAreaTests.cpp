// What a screen reader is told as a notice appears (the notice takes the
// keyboard, or waits for its window to have it, or for someone typing), and
// how a group of choices says which one is chosen.
#include "UI/AccessibleNames.hpp"
#include "UI/NoticeArea.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include <array>

namespace vellquin::testing {
namespace {

Gtk::Widget* focusOf(Gtk::Window& window) { return window.get_focus(); }

struct NoticeWindow {
    NoticeWindow() : area(Gtk::Orientation::VERTICAL, 4) {
        notice.set_visible(false);
        area.append(notice);
        area.append(field);
        area.append(button);
    }
    bool show() {
        window.set_child(area);
        window.set_default_size(300, 200);
        window.present();
        return iterateUntil([&] { return window.get_mapped() && window.is_active(); });
    }
    Gtk::Window window;
    Gtk::Box area;
    Gtk::Label notice{"No tray is showing the icons"};
    Gtk::Entry field;
    Gtk::Button button{"Go"};
};

TEST(NoticeArea, ANoticeThatAppearsTakesTheKeyboardUnlessSomeoneIsTyping) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    NoticeWindow shown;
    NoticeArea notices(shown.area);
    ASSERT_TRUE(shown.show());
    shown.button.grab_focus();

    shown.notice.set_visible(true);
    EXPECT_TRUE(iterateUntil([&] { return focusOf(shown.window) == &shown.notice; }));
    // Read, not chosen.
    int start = 0, end = 0;
    EXPECT_FALSE(shown.notice.get_selection_bounds(start, end));

    shown.notice.set_visible(false);
    shown.field.grab_focus();
    shown.notice.set_text("The settings could not be saved");
    shown.notice.set_visible(true);
    ASSERT_TRUE(untilIdle());
    EXPECT_TRUE(shown.field.has_focus() || (focusOf(shown.window) && focusOf(shown.window)->is_ancestor(shown.field)))
        << "the notice took the keyboard from a field being typed in";
    // It stays a stop to read again.
    EXPECT_TRUE(shown.notice.get_focusable());
    EXPECT_TRUE(shown.notice.get_selectable());
    shown.window.destroy();
}

TEST(NoticeArea, ANoticeShownBeforeItsWindowIsReadAsTheWindowOpens) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    NoticeWindow shown;
    NoticeArea notices(shown.area);
    // As the Manager's view is made: the notice shows before the area is in
    // a window.
    shown.notice.set_visible(true);
    EXPECT_EQ(notices.waiting(), &shown.notice);
    ASSERT_TRUE(shown.show());
    EXPECT_TRUE(iterateUntil([&] { return focusOf(shown.window) == &shown.notice; }));
    EXPECT_EQ(notices.waiting(), nullptr);
    shown.window.destroy();
}

// Whether the accessible says the state has the value. GTK's check hands
// back a message it made, the caller's to free.
bool says(Gtk::Widget& widget, GtkAccessibleState state, int value) {
    char* wrong = gtk_test_accessible_check_state(GTK_ACCESSIBLE(widget.gobj()), state, value);
    g_free(wrong);
    return wrong == nullptr;
}

TEST(AccessibleNames, AGroupOfChoicesSaysWhichOneIsChosen) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    Gtk::Box group;
    std::array<Gtk::ToggleButton, 3> buttons{Gtk::ToggleButton("System"), Gtk::ToggleButton("Light"),
                                             Gtk::ToggleButton("Dark")};
    for (Gtk::ToggleButton& button : buttons) {
        if (&button != &buttons[0]) button.set_group(buttons[0]);
        group.append(button);
    }
    buttons[1].set_active(true);
    for (Gtk::ToggleButton& button : buttons) AccessibleNames::choice(button);
    AccessibleNames::choices(group, "Theme");

    auto checked = [&] {
        std::array<bool, 3> said{};
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_TRUE(gtk_test_accessible_has_role(GTK_ACCESSIBLE(buttons[i].gobj()), GTK_ACCESSIBLE_ROLE_RADIO));
            said[i] = says(buttons[i], GTK_ACCESSIBLE_STATE_CHECKED, GTK_ACCESSIBLE_TRISTATE_TRUE);
        }
        return said;
    };
    EXPECT_EQ(checked(), (std::array<bool, 3>{false, true, false}));
    buttons[2].set_active(true);
    EXPECT_EQ(checked(), (std::array<bool, 3>{false, false, true}));
    EXPECT_TRUE(gtk_test_accessible_has_role(GTK_ACCESSIBLE(group.gobj()), GTK_ACCESSIBLE_ROLE_RADIO_GROUP));

    // A plain button marked chosen, as a swatch is, follows each call.
    Gtk::Button swatch;
    AccessibleNames::choice(swatch, false);
    EXPECT_TRUE(says(swatch, GTK_ACCESSIBLE_STATE_CHECKED, GTK_ACCESSIBLE_TRISTATE_FALSE));
    AccessibleNames::choice(swatch, true);
    EXPECT_TRUE(says(swatch, GTK_ACCESSIBLE_STATE_CHECKED, GTK_ACCESSIBLE_TRISTATE_TRUE));
}

TEST(AccessibleNames, AButtonNamedByItsTooltipIsNotDescribedByTheSameWords) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    Gtk::Button add;
    AccessibleNames::iconButton(add, "Add");
    EXPECT_EQ(add.get_tooltip_text(), "Add");
    EXPECT_EQ(gtk_test_accessible_check_property(GTK_ACCESSIBLE(add.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, ""),
              nullptr);
}

} // namespace
} // namespace vellquin::testing
