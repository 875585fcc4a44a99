#include "Features/Manager/MiniSwitch.hpp"

#include "Features/Manager/DisclosureDot.hpp"

#include <algorithm>
#include <numbers>

namespace vellquin {

namespace {

constexpr double switchKnobInset = 1.5;

// The capsule's path: ends as round as the height allows.
void capsulePath(const Cairo::RefPtr<Cairo::Context>& context, double width, double height) {
    const double radius = std::min(width, height) / 2;
    context->begin_new_sub_path();
    context->arc(width - radius, radius, radius, -std::numbers::pi / 2, std::numbers::pi / 2);
    context->arc(radius, height - radius, radius, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
    context->close_path();
}

} // namespace

MiniSwitch::MiniSwitch(bool isOn, std::function<void(bool)> write, int width, int height)
    : Glib::ObjectBase(typeid(MiniSwitch)), DrawnButton(width, height), isOn_(!isOn), write_(std::move(write)),
      slide_(*this, 0.15, ControlTween::Curve::easeInOut, isOn ? 1 : 0) {
    // Read as a switch, checked when on: a listener hears whether it is on
    // (GTK 4.8 reads a plain button's pressed state as no toggle). Set
    // before anything asks for its accessible object.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_SWITCH, nullptr);
    // The same bare face as the disclosure dot's: a row may have no dot.
    add_css_class("small-control");
    set_has_frame(false);
    set_valign(Gtk::Align::CENTER);
    signal_clicked().connect([this] {
        if (write_) write_(!isOn_);
    });
    setOn(isOn, false);
}

void MiniSwitch::setOn(bool isOn, bool animated) {
    if (isOn == isOn_) return;
    isOn_ = isOn;
    accessibleValue_ = isOn ? "on" : "off";
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
                                   accessibleValue_.c_str(), -1);
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_CHECKED,
                                isOn ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
    slide_.moveTo(isOn ? 1 : 0, animated);
}

double MiniSwitch::knobDiameter() const {
    return std::min(contentWidth(), contentHeight()) - 2 * switchKnobInset;
}

void MiniSwitch::paint(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
    const double on = slide_.value();
    auto style = get_style_context();
    Gdk::RGBA accent;
    // GTK 4.8's theme names its accent this way; it defines no accent colour.
    if (!style->lookup_color("theme_selected_bg_color", accent)) accent.set_rgba(0.21, 0.52, 0.89);
    const Gdk::RGBA ink = style->get_color();
    // The fill blends from the faint grey to the accent as the knob slides.
    const double offAlpha = 0.18;
    capsulePath(context, width, height);
    context->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), offAlpha * (1 - on));
    context->fill_preserve();
    context->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(), on);
    context->fill();

    const double diameter = std::min(width, height) - 2 * switchKnobInset;
    const double left = switchKnobInset + (width - 2 * switchKnobInset - diameter) * on;
    const double centreX = left + diameter / 2;
    const double centreY = height / 2.0;
    // A soft shadow half a point below the knob.
    context->arc(centreX, centreY + 0.5, diameter / 2 + 0.5, 0, 2 * std::numbers::pi);
    context->set_source_rgba(0, 0, 0, 0.25);
    context->fill();
    context->arc(centreX, centreY, diameter / 2, 0, 2 * std::numbers::pi);
    context->set_source_rgb(1, 1, 1);
    context->fill();
}

} // namespace vellquin
