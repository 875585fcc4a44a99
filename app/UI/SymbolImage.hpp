#pragma once
// One of the app's symbols drawn in the widget's own text colour, so it
// follows the theme and dims with secondary text; drawn again when the
// theme changes while it shows (redrawOnThemeChange).

#include <glibmm/ustring.h>
#include <gtkmm/drawingarea.h>

#include <string>

namespace vellquin {

// Draws the widget again whenever the desktop's or the app's theme changes,
// for widgets that paint in their text colour; the link ends with the
// widget.
void redrawOnThemeChange(Gtk::Widget& widget);

// Read as a picture, and left out of what a screen reader reads until it
// is given words (`say`): a symbol mostly sits in a control or beside a
// text that says the same (unnamed, it was read "gtkmm__GtkDrawingArea").
class SymbolImage : public Gtk::DrawingArea {
public:
    // The symbol `side` points square, centred in a frame `frameWidth` wide.
    SymbolImage(std::string name, double side, double frameWidth);

    // For a symbol that says something nothing beside it does (a step's
    // done mark): read as a picture by these words.
    void say(const Glib::ustring& text);

    const std::string& name() const { return name_; }
    // Draws another symbol in the same frame.
    void setName(std::string name);
    // Paints a symbol `side` points square, centred in a frame of
    // `width` × `height`, in the widget's text colour, as the image does:
    // for widgets that draw their symbol themselves.
    static void paint(const Cairo::RefPtr<Cairo::Context>& context, Gtk::Widget& widget, const std::string& name,
                      double side, int width, int height);

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);

    std::string name_;
    double side_;
};

} // namespace vellquin
