#include "UI/SymbolImage.hpp"

#include "UI/SymbolRegistry.hpp"

#include <gtkmm/settings.h>

#include <cmath>

namespace vellquin {

void redrawOnThemeChange(Gtk::DrawingArea& area) {
    auto settings = Gtk::Settings::get_default();
    if (!settings) return;
    // The area is trackable: the connections end with it.
    settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(
        sigc::mem_fun(area, &Gtk::DrawingArea::queue_draw));
    settings->property_gtk_theme_name().signal_changed().connect(sigc::mem_fun(area, &Gtk::DrawingArea::queue_draw));
}

SymbolImage::SymbolImage(std::string name, double side, double frameWidth) : name_(std::move(name)), side_(side) {
    set_content_width(static_cast<int>(std::ceil(frameWidth)));
    set_content_height(static_cast<int>(std::ceil(side)));
    set_valign(Gtk::Align::CENTER);
    set_draw_func(sigc::mem_fun(*this, &SymbolImage::draw));
    redrawOnThemeChange(*this);
}

void SymbolImage::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    queue_draw();
}

void SymbolImage::draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
    // The symbol is black and alpha: its coverage masks the text colour.
    context->push_group();
    SymbolRegistry::draw(context, name_, (width - side_) / 2, (height - side_) / 2, side_);
    auto coverage = context->pop_group();
    const Gdk::RGBA colour = get_style_context()->get_color();
    context->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
    context->mask(coverage);
}

} // namespace vellquin
