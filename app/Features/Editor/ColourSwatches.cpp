/*
 * Offers tints as a row of round marks and reports a click through set_. A mark's index ties the
 * parts together: 0 is no tint, followed either by the one monochrome mark or by a mark for each
 * of IconColour::swatches() in that order. refresh() reads the tint through get_, lets chosen()
 * turn it into an index and keeps that in marked_, which the swatch drawings compare with their
 * own index as they paint. A click itself moves no mark, so refresh() has to run after the tint
 * changes.
 */
#include "Features/Editor/ColourSwatches.hpp"

#include "Features/Icons/IconColour.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/SymbolImage.hpp"

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <cmath>

namespace vellquin {

namespace {

constexpr double swatchSide = 20;
// The ring lies 1 to 3 pt outside the mark, so a mark is 26 pt square.
constexpr double ringInset = 3;
// The circle's 20 plus 3 on either side. A larger circle or inset needs a larger frame, or the
// ring is cut off at the edge.
constexpr int swatchFrame = 26;

// The fixed blue is for themes that do not define the selection colour.
Gdk::RGBA accentOf(Gtk::Widget& widget) {
    Gdk::RGBA accent;
    if (!widget.get_style_context()->lookup_color("theme_selected_bg_color", accent)) accent.set_rgba(0.21, 0.52, 0.89);
    return accent;
}

// One mark: a filled circle (or the no-tint outline, or the monochrome
// gradient) with its ring.
class SwatchDrawing : public Gtk::DrawingArea {
public:
    // The state is asked for at each paint rather than stored, so a redraw is all it takes to show
    // or drop the ring.
    SwatchDrawing(std::optional<CSSColor> fill, std::function<bool()> marked, bool gradient = false)
        : fill_(fill), marked_(std::move(marked)), gradient_(gradient) {
        set_content_width(swatchFrame);
        set_content_height(swatchFrame);
        set_draw_func(sigc::mem_fun(*this, &SwatchDrawing::draw));
    }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
        const double cx = width / 2.0, cy = height / 2.0, r = swatchSide / 2;
        const Gdk::RGBA text = get_style_context()->get_color();
        if (gradient_) {
            // White at the leading edge to black at the trailing one.
            auto ramp = Cairo::LinearGradient::create(cx - r, cy, cx + r, cy);
            ramp->add_color_stop_rgb(0, 1, 1, 1);
            ramp->add_color_stop_rgb(1, 0, 0, 0);
            context->set_source(ramp);
            context->arc(cx, cy, r, 0, 2 * M_PI);
            context->fill();
            context->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), 0.3);
            context->set_line_width(0.5);
            // Half the 0.5 line width is taken off the radius, so the outline's outer edge falls
            // on the circle's edge.
            context->arc(cx, cy, r - 0.25, 0, 2 * M_PI);
            context->stroke();
        } else if (fill_) {
            context->set_source_rgb(fill_->red, fill_->green, fill_->blue);
            context->arc(cx, cy, r, 0, 2 * M_PI);
            context->fill();
        } else {
            // The outline lies inside the circle.
            context->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), 0.3);
            context->set_line_width(1);
            context->arc(cx, cy, r - 0.5, 0, 2 * M_PI);
            context->stroke();
        }
        // The gradient mark gets no ring here; refresh() marks its whole button with a style class
        // instead.
        if (marked_() && !gradient_) {
            const Gdk::RGBA accent = accentOf(*this);
            context->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(), 1);
            context->set_line_width(2);
            context->arc(cx, cy, r + ringInset - 1, 0, 2 * M_PI);
            context->stroke();
        }
    }

    std::optional<CSSColor> fill_;
    std::function<bool()> marked_;
    bool gradient_;
};

} // namespace

ColourSwatches::ColourSwatches(std::function<Tint()> get, std::function<void(Tint)> set, const std::string& noneHelp,
                               Offer offer)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0), get_(std::move(get)), set_(std::move(set)), offer_(offer),
      row_(7, 4) {
    set_valign(Gtk::Align::CENTER);
    set_halign(Gtk::Align::START);
    row_.set_hexpand(true);
    append(row_);
    AccessibleNames::choices(row_, "Colour");
    auto addMark = [this](std::optional<CSSColor> fill, const std::string& help, Tint value, bool none) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_has_frame(false);
        button->add_css_class("flat");
        button->add_css_class("vellquin-swatch");
        AccessibleNames::tooltip(*button, help);
        // Taken before the button is added to marks_, so it equals the button's position there.
        // The drawing's check and refresh() both rely on that.
        const std::size_t index = marks_.size();
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        auto* drawing = Gtk::make_managed<SwatchDrawing>(fill, [this, index] { return marked_ == index; });
        overlay->set_child(*drawing);
        if (none) {
            auto* slash = Gtk::make_managed<SymbolImage>("slash.circle", 10, swatchFrame);
            slash->add_css_class("dim-label");
            slash->set_halign(Gtk::Align::CENTER);
            overlay->add_overlay(*slash);
        }
        // The swatch's button says its colour and whether it is chosen.
        AccessibleNames::decorative(*overlay);
        button->set_child(*overlay);
        AccessibleNames::name(*button, none ? "No Colour" : help);
        button->signal_clicked().connect([this, value] { set_(value); });
        row_.append(*button);
        marks_.push_back(button);
    };
    // Has to come first, since chosen() answers 0 for an absent tint.
    addMark(std::nullopt, noneHelp, std::nullopt, true);
    if (offer_ == Offer::monochrome) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_has_frame(false);
        button->add_css_class("flat");
        button->add_css_class("vellquin-swatch");
        button->add_css_class("vellquin-monochrome");
        AccessibleNames::tooltip(*button, "Drawn without its colours, so it sits quietly beside the system's own icons");
        auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
        group->set_valign(Gtk::Align::CENTER);
        auto* ramp = Gtk::make_managed<SwatchDrawing>(std::nullopt, [] { return false; }, true);
        AccessibleNames::decorative(*ramp);
        group->append(*ramp);
        auto* label = Gtk::make_managed<Gtk::Label>("Monochrome");
        label->add_css_class("caption");
        group->append(*label);
        button->set_child(*group);
        AccessibleNames::name(*button, "Monochrome");
        button->signal_clicked().connect([this] { set_(IconTint::monochrome()); });
        row_.append(*button);
        marks_.push_back(button);
        // This offer ends here without colour swatches, so it needs its own first refresh().
        refresh();
        return;
    }
    for (const IconColour::Swatch& swatch : IconColour::swatches()) {
        std::optional<CSSColor> colour = IconColour::fromHex(swatch.hex);
        // A swatch whose hex cannot be read is drawn grey rather than left out; skipping it would
        // shift the later marks away from the indices chosen() works out.
        if (!colour) colour = CSSColor{0.56, 0.56, 0.58, 1};
        // The tint is made from the swatch's own hex text, which is what chosen() compares, not
        // from the parsed colour.
        addMark(colour, swatch.name, IconTint::colour(swatch.hex), false);
    }
    refresh();
}

// Gives the index of the mark to show as chosen, or nothing when the tint is not among those
// offered, such as a colour while only monochrome is offered.
std::optional<std::size_t> ColourSwatches::chosen(const Tint& tint, Offer offer) {
    if (!tint) return 0;
    if (offer == Offer::monochrome) {
        return tint->kind() == IconTint::Kind::monochrome ? std::optional<std::size_t>(1) : std::nullopt;
    }
    std::optional<std::string> hex = tint->hex();
    if (tint->kind() != IconTint::Kind::colour || !hex) return std::nullopt;
    const std::vector<IconColour::Swatch>& swatches = IconColour::swatches();
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        // One is added for the no-tint mark in front: the third swatch has i = 2 and is mark 3.
        // The hex is compared as text.
        if (swatches[i].hex == *hex) return i + 1;
    }
    return std::nullopt;
}

void ColourSwatches::refresh() {
    std::optional<std::size_t> now = chosen(get_(), offer_);
    // Set on every call, before the early return, so the spoken state does not depend on the mark
    // having moved. An empty index equals no i, so no mark is then chosen.
    for (std::size_t i = 0; i < marks_.size(); ++i) AccessibleNames::choice(*marks_[i], now == i);
    if (now == marked_) return;
    // Must be stored before the redraws below, because the drawings read it as they paint.
    marked_ = now;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
        if (marks_[i]->has_css_class("vellquin-monochrome")) {
            if (marked_ == i) marks_[i]->add_css_class("vellquin-marked");
            else marks_[i]->remove_css_class("vellquin-marked");
            continue;
        }
        // All the swatches are redrawn, which clears the old ring as well as drawing the new one.
        if (auto* overlay = dynamic_cast<Gtk::Overlay*>(marks_[i]->get_child())) overlay->get_child()->queue_draw();
    }
}

} // namespace vellquin
