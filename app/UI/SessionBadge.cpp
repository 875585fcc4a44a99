/*
 * Draws the round marks of browsing accounts with Cairo and builds the row of swatches that picks
 * an account's colour. A badge settles its palette index and letter as it is made, from the
 * session and an optional colour, and its draw function later reads only those kept values, so a
 * session changed afterwards does not show. The picker makes one badge per palette index, puts a
 * ring under the one the session has, and hands a click to the callback it was given without
 * moving the ring itself.
 */
#include "UI/SessionBadge.hpp"

#include "Support/Unicode.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/SymbolRegistry.hpp"

#include <gtkmm/button.h>
#include <gtkmm/overlay.h>
#include <pangomm/fontdescription.h>
#include <pangomm/layout.h>

#include <cmath>

namespace vellquin {

namespace {

// The accent colours of GNOME's palette, with an indigo between its blue
// and purple.
constexpr std::array<SessionMarks::Colour, SessionMarks::paletteCount> accountColours{{
    {0.208, 0.518, 0.894}, // blue
    {0.569, 0.255, 0.675}, // purple
    {0.835, 0.380, 0.600}, // pink
    {0.902, 0.176, 0.259}, // red
    {0.929, 0.357, 0.000}, // orange
    {0.227, 0.580, 0.290}, // green
    {0.129, 0.565, 0.643}, // teal
    {0.361, 0.341, 0.773}, // indigo
}};

// Paints with the source the context already holds, so the colour is set before the call. At size
// 18 the centre is 9, 9 and the radius 9.
void fillDisc(const Cairo::RefPtr<Cairo::Context>& context, double size) {
    context->arc(size / 2, size / 2, size / 2, 0, 2 * M_PI);
    context->fill();
}

void drawCentredText(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& context, const std::string& text,
                     double size, double fontPoints) {
    auto layout = widget.create_pango_layout(text);
    Pango::FontDescription font("Sans");
    font.set_weight(Pango::Weight::SEMIBOLD);
    // An absolute size is in device units and ignores the font resolution, so the letter keeps its
    // proportion to the disc: a badge of 15 asks for 9, set as 9216 Pango units.
    font.set_absolute_size(fontPoints * PANGO_SCALE);
    layout->set_font_description(font);
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);
    context->set_source_rgb(1, 1, 1);
    // The layout is drawn from its top left corner. Text wider than the disc gives a negative
    // start and stays centred.
    context->move_to((size - width) / 2, (size - height) / 2);
    layout->show_in_cairo_context(context);
}

} // namespace

namespace SessionMarks {

const std::array<Colour, paletteCount>& palette() { return accountColours; }

// The remainder takes the sign of the index, hence the second step: -9 leaves -1, then 7; 13
// leaves 5, then 13, then 5.
std::int64_t wrapIndex(std::int64_t index) { return ((index % paletteCount) + paletteCount) % paletteCount; }

// Only a given colour is wrapped. The session's own index is used as it comes and must lie within
// the palette, since drawing indexes the array unchecked.
std::int64_t colourIndex(const Session& session, std::optional<std::int64_t> colour) {
    return colour ? wrapIndex(*colour) : session.colourIndex(paletteCount);
}

std::string badgeLetter(std::string_view name) {
    const std::string first = Unicode::prefix(name, 1);
    return first.empty() ? first : Unicode::uppercased(first);
}

} // namespace SessionMarks

SessionBadge::SessionBadge(const Session& session, double size, std::optional<std::int64_t> colour)
    : size_(size), index_(SessionMarks::colourIndex(session, colour)),
      letter_(SessionMarks::badgeLetter(session.name)) {
    // Rounded up so a fractional size is not cut at the edge: 17.5 asks for 18.
    set_content_width(static_cast<int>(std::ceil(size)));
    set_content_height(static_cast<int>(std::ceil(size)));
    set_draw_func(sigc::mem_fun(*this, &SessionBadge::draw));
    // Always beside the account's name, or in a control named by it.
    AccessibleNames::decorative(*this);
}

// Draws at the size given to the constructor, from the top left corner, whatever the allocation: a
// parent that stretches the badge must align it, as the picker does.
void SessionBadge::draw(const Cairo::RefPtr<Cairo::Context>& context, int, int) {
    const SessionMarks::Colour& colour = SessionMarks::palette()[static_cast<std::size_t>(index_)];
    context->set_source_rgb(colour.red, colour.green, colour.blue);
    fillDisc(context, size_);
    if (!letter_.empty()) drawCentredText(*this, context, letter_, size_, 0.6 * size_);
}

PrivateBadge::PrivateBadge(double size) : size_(size) {
    set_content_width(static_cast<int>(std::ceil(size)));
    set_content_height(static_cast<int>(std::ceil(size)));
    set_draw_func(sigc::mem_fun(*this, &PrivateBadge::draw));
    AccessibleNames::decorative(*this);
}

void PrivateBadge::draw(const Cairo::RefPtr<Cairo::Context>& context, int, int) {
    context->set_source_rgb(0.55, 0.55, 0.57);
    fillDisc(context, size_);
    // The symbol is drawn in black and alpha; its coverage masks white.
    const double side = 0.58 * size_;
    // The group keeps the symbol's own black off the disc; only its alpha is used, by the mask
    // below.
    context->push_group();
    SymbolRegistry::draw(context, "eyeglasses", (size_ - side) / 2, (size_ - side) / 2, side);
    auto glasses = context->pop_group();
    context->set_source_rgb(1, 1, 1);
    context->mask(glasses);
}

namespace {

// A ring 24 points across, 2 points wide, around an 18-point swatch.
class SwatchRing : public Gtk::DrawingArea {
public:
    // A swatch without a ring still takes the full 24 points, so the row stays evenly spaced.
    explicit SwatchRing(bool ringed) : ringed_(ringed) {
        set_content_width(24);
        set_content_height(24);
        set_can_target(false);
        set_draw_func([this](const Cairo::RefPtr<Cairo::Context>& context, int, int) {
            if (!ringed_) return;
            // This value stays when the theme defines no accent_color.
            Gdk::RGBA accent("#3584e4");
            get_style_context()->lookup_color("accent_color", accent);
            context->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(), accent.get_alpha());
            context->set_line_width(2);
            // The stroke runs from radius 10 to 12: it touches the widget's edge and leaves 1
            // point clear around the swatch of radius 9.
            context->arc(12, 12, 11, 0, 2 * M_PI);
            context->stroke();
        });
    }

private:
    bool ringed_;
};

} // namespace

SessionMarkPicker::SessionMarkPicker(const Session& session, std::function<void(std::int64_t)> choose)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 8), choose_(std::move(choose)),
      ringed_(SessionMarks::colourIndex(session)) {
    set_margin_top(3);
    set_margin_bottom(3);
    AccessibleNames::choices(*this, "Mark");
    for (std::int64_t index = 0; index < SessionMarks::paletteCount; ++index) {
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->set_child(*Gtk::make_managed<SwatchRing>(index == ringed_));
        auto* badge = Gtk::make_managed<SessionBadge>(session, 18, index);
        badge->set_halign(Gtk::Align::CENTER);
        badge->set_valign(Gtk::Align::CENTER);
        overlay->add_overlay(*badge);
        // The swatch's button says its colour and whether it is chosen.
        AccessibleNames::decorative(*overlay);
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_has_frame(false);
        button->add_css_class("flat");
        button->set_child(*overlay);
        static constexpr const char* colourNames[SessionMarks::paletteCount] = {"Blue",   "Purple", "Pink", "Red",
                                                                  "Orange", "Green",  "Teal", "Indigo"};
        AccessibleNames::iconButton(*button, colourNames[index]);
        AccessibleNames::choice(*button, index == ringed_);
        // The index is captured by copy, as the loop's variable is gone by the time of a click.
        button->signal_clicked().connect([this, index] { this->choose(index); });
        append(*button);
    }
}

// An empty callback is passed over, as calling it would throw.
void SessionMarkPicker::choose(std::int64_t index) {
    if (choose_) choose_(index);
}

} // namespace vellquin
