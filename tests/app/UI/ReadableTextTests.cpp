// A value the keyboard reaches to have it read, on a real display: it takes
// the keyboard with nothing selected (a screen reader said "selected" after
// the words), yet its text can still be selected by the person.
#include "UI/ReadableText.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

bool selected(Gtk::Label& label) {
    int start = 0, end = 0;
    return label.get_selection_bounds(start, end) && start != end;
}

} // namespace

TEST(ReadableTextTest, TakesTheKeyboardWithNothingSelected) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    Gtk::Window window;
    Gtk::Box column(Gtk::Orientation::VERTICAL);
    Gtk::Button before("Before");
    Gtk::Label plain("2 sites");
    plain.set_selectable(true);
    ReadableText count;
    count.set_text("1 shortcut");
    column.append(before);
    column.append(plain);
    column.append(count);
    window.set_child(column);
    window.present();

    // GTK's own selectable label, as a control: all of it selected.
    ASSERT_TRUE(plain.grab_focus());
    EXPECT_TRUE(selected(plain));
    ASSERT_TRUE(count.grab_focus());
    EXPECT_TRUE(count.has_focus());
    EXPECT_FALSE(selected(count));
    // Tab from before it, as a person reaches it.
    ASSERT_TRUE(before.grab_focus());
    EXPECT_TRUE(window.child_focus(Gtk::DirectionType::TAB_FORWARD));
    EXPECT_TRUE(window.child_focus(Gtk::DirectionType::TAB_FORWARD));
    EXPECT_TRUE(count.has_focus());
    EXPECT_FALSE(selected(count));
    // Still selectable.
    count.select_region(0, 1);
    EXPECT_TRUE(selected(count));
    window.close();
}
