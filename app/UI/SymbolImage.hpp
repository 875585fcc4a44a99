#pragma once
// One of the app's symbols drawn in the widget's own text colour, so it
// follows the theme and dims with secondary text.

#include <gtkmm/drawingarea.h>

#include <string>

namespace vellquin {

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
