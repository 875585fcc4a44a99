#pragma once
// One of the app's symbols drawn in the widget's own text colour, so it
// follows the theme and dims with secondary text; drawn again when the
// theme changes while it shows (redrawOnThemeChange).

#include <gtkmm/drawingarea.h>

#include <string>

namespace vellquin {

// Draws the area again whenever the desktop's or the app's theme changes,
// for areas that paint in the widget's text colour; the link ends with the
// area.
void redrawOnThemeChange(Gtk::DrawingArea& area);

class SymbolImage : public Gtk::DrawingArea {
public:
    // The symbol `side` points square, centred in a frame `frameWidth` wide.
    SymbolImage(std::string name, double side, double frameWidth);

    const std::string& name() const { return name_; }
    // Draws another symbol in the same frame.
    void setName(std::string name);

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);

    std::string name_;
    double side_;
};

} // namespace vellquin
