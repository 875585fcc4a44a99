#include "UI/SymbolImage.hpp"

#include "UI/AccessibleNames.hpp"
#include "UI/SymbolRegistry.hpp"

#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace vellquin {

void redrawOnThemeChange(Gtk::Widget& widget) {
    auto settings = Gtk::Settings::get_default();
    if (!settings) return;
    // The widget is trackable: the connections end with it.
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(
        sigc::mem_fun(widget, &Gtk::Widget::queue_draw));
    settings->property_gtk_theme_name().signal_changed().connect(sigc::mem_fun(widget, &Gtk::Widget::queue_draw));
}

SymbolImage::SymbolImage(std::string name, double side, double frameWidth) : name_(std::move(name)), side_(side) {
    set_content_width(static_cast<int>(std::ceil(frameWidth)));
    set_content_height(static_cast<int>(std::ceil(side)));
    set_valign(Gtk::Align::CENTER);
    set_draw_func(sigc::mem_fun(*this, &SymbolImage::draw));
    redrawOnThemeChange(*this);
    // The role is set before a screen reader has asked (GTK 4.8 refuses a
    // later change).
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_IMG, nullptr);
    AccessibleNames::decorative(*this);
}

void SymbolImage::say(const Glib::ustring& text) {
    AccessibleNames::readAgain(*this);
    AccessibleNames::name(*this, text);
}

void SymbolImage::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    queue_draw();
}

namespace {

// The symbol's coverage in its frame, drawn once per name, size, frame and
// scale: every row of a long list shows the same few symbols, and drawing
// one from its SVG costs far more than masking with it.
Cairo::RefPtr<Cairo::ImageSurface> coverage(const std::string& name, double side, int width, int height, int scale) {
    using Key = std::tuple<std::string, double, int, int, int>;
    static std::map<Key, Cairo::RefPtr<Cairo::ImageSurface>> drawn;
    Key key{name, side, width, height, scale};
    if (auto found = drawn.find(key); found != drawn.end()) return found->second;
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::A8, width * scale, height * scale);
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    // The symbol is black and alpha: only its coverage is kept.
    SymbolRegistry::draw(Cairo::Context::create(surface), name, (width - side) / 2, (height - side) / 2, side);
    surface->flush();
    drawn.emplace(std::move(key), surface);
    return surface;
}

} // namespace

void SymbolImage::draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
    paint(context, *this, name_, side_, width, height);
}

void SymbolImage::paint(const Cairo::RefPtr<Cairo::Context>& context, Gtk::Widget& widget, const std::string& name,
                        double side, int width, int height) {
    if (width <= 0 || height <= 0) return;
    // The coverage masks the text colour.
    const Gdk::RGBA colour = widget.get_style_context()->get_color();
    context->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
    context->mask(coverage(name, side, width, height, std::max(1, widget.get_scale_factor())), 0, 0);
}

} // namespace vellquin
