/*
 * Draws a round fold button by hand on a drawing area and keeps its accessible label in step with
 * its state. The constructor wires the pointer and click signals, then runs setOpen once to write
 * the first label. Redraws are asked for when the pointer enters or leaves and by the tween, and
 * each one reads the angle, pointer state and style colour afresh.
 */
#include "Features/Manager/DisclosureDot.hpp"

#include "UI/AccessibleNames.hpp"
#include "UI/SymbolRegistry.hpp"

#include <gtkmm/eventcontrollermotion.h>

#include <numbers>

namespace vellquin {

namespace {

constexpr double dotChevronSize = 11;

} // namespace

// `turn_` holds a reference to `face_`, so `face_` must stay declared before it: it is then built
// first and destroyed last, still there when the tween's destructor removes its tick callback.
DisclosureDot::DisclosureDot(bool isOpen, std::function<void()> toggle)
    : isOpen_(isOpen), turn_(face_, 0.12, ControlTween::Curve::easeOut, isOpen ? 90 : 0) {
    add_css_class("small-control");
    set_has_frame(false);
    set_valign(Gtk::Align::CENTER);
    set_halign(Gtk::Align::CENTER);
    face_.set_content_width(side);
    face_.set_content_height(side);
    face_.set_draw_func(sigc::mem_fun(*this, &DisclosureDot::draw));
    AccessibleNames::decorative(face_);
    set_child(face_);
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double, double) { pointed(true); });
    motion->signal_leave().connect([this] { pointed(false); });
    add_controller(motion);
    signal_clicked().connect([toggle = std::move(toggle)] {
        if (toggle) toggle();
    });
    isOpen_ = !isOpen;
    setOpen(isOpen, false);
}

void DisclosureDot::setOpen(bool isOpen, bool animated) {
    // The label is empty only until the first call, which therefore always gets through; later
    // calls with an unchanged state stop here.
    if (isOpen == isOpen_ && !accessibleLabel_.empty()) return;
    isOpen_ = isOpen;
    accessibleLabel_ = isOpen ? "Collapse group" : "Expand group";
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, accessibleLabel_.c_str(),
                                   -1);
    turn_.moveTo(isOpen ? 90 : 0, animated);
}

void DisclosureDot::pointed(bool isPointedAt) {
    if (isPointedAt_ == isPointedAt) return;
    isPointedAt_ = isPointedAt;
    face_.queue_draw();
}

void DisclosureDot::draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
    const Gdk::RGBA ink = get_style_context()->get_color();
    const double centreX = width / 2.0;
    const double centreY = height / 2.0;
    context->arc(centreX, centreY, std::min(width, height) / 2.0, 0, 2 * std::numbers::pi);
    context->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), isPointedAt_ ? 0.12 : 0.06);
    context->fill();

    context->save();
    context->translate(centreX, centreY);
    context->rotate(turn_.value() * std::numbers::pi / 180);
    // The symbol is drawn into a group and used only as a mask, so its shape counts but its own
    // colour does not; the ink colour is painted through it. The origin is already the disc's
    // centre, so offsets of minus half the size make the chevron turn about its middle.
    context->push_group();
    SymbolRegistry::draw(context, "chevron.right", -dotChevronSize / 2, -dotChevronSize / 2, dotChevronSize);
    auto coverage = context->pop_group();
    // Primary while pointed at, secondary otherwise.
    context->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), isPointedAt_ ? 1.0 : 0.55);
    context->mask(coverage);
    context->restore();
}

} // namespace vellquin
