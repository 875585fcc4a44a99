/*
 * Flows child widgets into lines, like words in a paragraph. One routine, layOut(), decides every
 * position: measuring runs it with a callback that does nothing, and allocation runs it with one
 * that places the children, so the height asked for matches the lines drawn at the same width.
 * Hidden children take no space.
 */
#include "UI/WrappingRow.hpp"

#include "UI/AccessibleNames.hpp"

#include <algorithm>

namespace vellquin {

// A type of its own, so that GTK calls its measure and allocation.
WrappingRow::WrappingRow(int spacing, int lineSpacing)
    : Glib::ObjectBase("VellquinWrappingRow"), spacing_(spacing), lineSpacing_(lineSpacing) {
    AccessibleNames::layout(*this);
}

// GTK expects a widget to have let go of its children before it is finalized. Each unparent makes
// the next child the first, so the loop ends.
WrappingRow::~WrappingRow() {
    while (Gtk::Widget* child = get_first_child()) child->unparent();
}

void WrappingRow::append(Gtk::Widget& child) {
    child.set_parent(*this);
    queue_resize();
}

// The height depends on where the lines break, so GTK has to settle the width first.
Gtk::SizeRequestMode WrappingRow::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

template <typename Place>
int WrappingRow::layOut(int width, Place place) const {
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    bool lineEmpty = true;
    for (const Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible()) continue;
        int minimum = 0, natural = 0, ignored = 0;
        child->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
        // A child wider than the row is narrowed to it, but never below its own minimum.
        const int childWidth = width < 0 ? natural : std::max(minimum, std::min(natural, width));
        // With width 50, spacing 6, line spacing 4 and children 20 square, the second ends at 46
        // and fits; the third would end at 72, so it starts a line at y = 24 and the height is 44.
        // The first child of a line is never moved on, however wide.
        if (!lineEmpty && width >= 0 && x + spacing_ + childWidth > width) {
            y += lineHeight + lineSpacing_;
            x = 0;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty) x += spacing_;
        int heightMinimum = 0, heightNatural = 0;
        child->measure(Gtk::Orientation::VERTICAL, childWidth, heightMinimum, heightNatural, ignored, ignored);
        place(const_cast<Gtk::Widget&>(*child), x, y, childWidth, heightNatural);
        x += childWidth;
        lineHeight = std::max(lineHeight, heightNatural);
        lineEmpty = false;
    }
    return lineEmpty && y == 0 ? 0 : y + lineHeight;
}

void WrappingRow::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = -1;
    naturalBaseline = -1;
    auto none = [](Gtk::Widget&, int, int, int, int) {};
    if (orientation == Gtk::Orientation::VERTICAL) {
        if (forSize >= 0) {
            minimum = natural = layOut(forSize, none);
            return;
        }
        // With no width given: as tall as at its narrowest (GTK wants the
        // natural height no less than the minimum).
        int narrowest = 0, ignored = 0;
        measure_vfunc(Gtk::Orientation::HORIZONTAL, -1, narrowest, ignored, ignored, ignored);
        minimum = natural = layOut(narrowest, none);
        return;
    }
    // As narrow as its widest child; as wide as one line at best.
    minimum = 0;
    natural = 0;
    bool first = true;
    for (const Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible()) continue;
        int childMinimum = 0, childNatural = 0, ignored = 0;
        child->measure(Gtk::Orientation::HORIZONTAL, -1, childMinimum, childNatural, ignored, ignored);
        minimum = std::max(minimum, childMinimum);
        // Spacing goes only between visible children: three of 20 with spacing 6 give 72.
        natural += childNatural + (first ? 0 : spacing_);
        first = false;
    }
}

void WrappingRow::size_allocate_vfunc(int width, int, int) {
    layOut(width, [](Gtk::Widget& child, int x, int y, int childWidth, int childHeight) {
        child.size_allocate(Gtk::Allocation(x, y, childWidth, childHeight), -1);
    });
}

} // namespace vellquin
