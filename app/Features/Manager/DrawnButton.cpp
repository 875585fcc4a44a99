/*
 * Gives buttons a fixed size and lets a subclass paint the whole content through cairo instead of
 * placing a child widget. GTK asks for the size through the measure function and for the picture
 * through the snapshot, which hands a cairo context to paint().
 */
#include "Features/Manager/DrawnButton.hpp"

#include "UI/SymbolImage.hpp"

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>

namespace vellquin {

DrawnButton::DrawnButton(int width, int height) : width_(width), height_(height) {
    // Measured here rather than by the button's layout of its child.
    set_layout_manager({});
}

Gtk::SizeRequestMode DrawnButton::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void DrawnButton::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                int& naturalBaseline) const {
    // Minimum and natural size are equal, but a parent may still allot more, which is why painting
    // uses the actual width and height. A baseline of -1 means there is none.
    minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? width_ : height_;
    minimumBaseline = naturalBaseline = -1;
}

void DrawnButton::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    const int width = get_width();
    const int height = get_height();
    if (width <= 0 || height <= 0) return;
    const graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
    cairo_t* cairo = gtk_snapshot_append_cairo(snapshot->gobj(), &bounds);
    // The snapshot call hands over its own reference to the context; `true` makes the wrapper take
    // it over and release it after painting, without adding another.
    paint(Cairo::make_refptr_for_instance<Cairo::Context>(new Cairo::Context(cairo, true)), width, height);
}

SymbolButton::SymbolButton(std::string symbol, double side, double frameWidth)
    : Glib::ObjectBase(typeid(SymbolButton)),
      DrawnButton(static_cast<int>(std::ceil(frameWidth)), static_cast<int>(std::ceil(side))),
      symbol_(std::move(symbol)), side_(side) {}

void SymbolButton::paint(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
    // Where an image of the symbol's own height sits in the middle of the
    // button, to the pixel.
    const int top = std::max(0, (height - contentHeight()) / 2);
    // In a button 30 high, content 17 high starts at (30 - 17) / 2 = 6; in one 12 high it starts
    // at 0 and is given only 12.
    context->translate(0, top);
    SymbolImage::paint(context, *this, symbol_, side_, width, std::min(height, contentHeight()));
}

} // namespace vellquin
