#pragma once
// A button that draws its face itself in a content box of a fixed size,
// with no child widget: the outline's rows each hold a few such controls,
// and a child per button is one widget more to make, style and lay out for
// every row the list makes. The theme's button style (its padding, hover
// and press) is the button's own, as with a child; GTK draws the face
// again when the theme changes its colour.
//
// A subclass names its own type (Glib::ObjectBase(typeid(...)) in its
// constructor), which is what lets GTK call the drawing and measuring here.
// Main thread only.

#include <gtkmm/button.h>

#include <string>

namespace vellquin {

class DrawnButton : public Gtk::Button {
public:
    DrawnButton(int width, int height);

    int contentWidth() const { return width_; }
    int contentHeight() const { return height_; }

protected:
    // Draws the face in the content box, `width` × `height` as allocated.
    virtual void paint(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) = 0;

    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    int width_;
    int height_;
};

// One of the app's symbols, `side` points square in a frame `frameWidth`
// wide, drawn in the button's text colour as SymbolImage draws it.
class SymbolButton : public DrawnButton {
public:
    SymbolButton(std::string symbol, double side, double frameWidth);

    const std::string& symbol() const { return symbol_; }

private:
    void paint(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) override;

    std::string symbol_;
    double side_;
};

} // namespace vellquin
