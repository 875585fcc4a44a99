// The wrapping row over marks of a fixed size: how many go on a line at a
// width, the height that asks for, and where each one lands.
#include "UI/WrappingRow.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtkmm/box.h>

#include <gtest/gtest.h>

#include <vector>

namespace vellquin::testing {
namespace {

constexpr int side = 26;
constexpr int spacing = 7;
constexpr int lineSpacing = 4;

TEST(WrappingRow, GoesOnToANewLineWhereTheNextWouldPassItsWidth) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    WrappingRow row(spacing, lineSpacing);
    std::vector<Gtk::Box*> marks;
    for (int i = 0; i < 6; ++i) {
        auto* mark = Gtk::make_managed<Gtk::Box>();
        mark->set_size_request(side, side);
        row.append(*mark);
        marks.push_back(mark);
    }
    // Hidden, it takes no place.
    marks[2]->set_visible(false);

    int minimum = 0, natural = 0, ignored = 0;
    row.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    EXPECT_EQ(minimum, side) << "as narrow as one mark";
    EXPECT_EQ(natural, 5 * side + 4 * spacing) << "the shown marks on one line";

    struct Row {
        int width;
        int perLine;
    };
    // 26 + 7 + 26 = 59 takes two; 92 takes three.
    for (const Row& row_ : {Row{400, 5}, Row{natural, 5}, Row{natural - 1, 4}, Row{92, 3}, Row{91, 2}, Row{59, 2},
                            Row{58, 1}, Row{10, 1}}) {
        SCOPED_TRACE(row_.width);
        const int lines = (5 + row_.perLine - 1) / row_.perLine;
        int height = 0;
        row.measure(Gtk::Orientation::VERTICAL, row_.width, height, ignored, ignored, ignored);
        EXPECT_EQ(height, lines * side + (lines - 1) * lineSpacing);
        row.size_allocate(Gtk::Allocation(0, 0, row_.width, height), -1);
        int shown = 0;
        for (Gtk::Box* mark : marks) {
            if (!mark->get_visible()) continue;
            graphene_rect_t bounds;
            ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(mark->gobj()), GTK_WIDGET(row.gobj()), &bounds));
            EXPECT_EQ(graphene_rect_get_x(&bounds), (shown % row_.perLine) * (side + spacing));
            EXPECT_EQ(graphene_rect_get_y(&bounds), (shown / row_.perLine) * (side + lineSpacing));
            ++shown;
        }
    }

    // No width given: as tall as at its narrowest.
    int tallest = 0, tallestNatural = 0;
    row.measure(Gtk::Orientation::VERTICAL, -1, tallest, tallestNatural, ignored, ignored);
    EXPECT_EQ(tallest, 5 * side + 4 * lineSpacing);
    EXPECT_EQ(tallestNatural, tallest);
}

} // namespace
} // namespace vellquin::testing
