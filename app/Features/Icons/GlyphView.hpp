#pragma once
// A shortcut's glyph drawn by one widget, `frame` points square, that can
// be given another glyph: for list rows shown again for other lines, where
// a widget per glyph would be made and dropped on every binding. It draws
// as GlyphWidget::make's widgets do: text centred in the window's font and
// text colour, a template image filling the frame in the text colour (and
// following the theme: GTK draws a widget again when its colour changes),
// any other image `pixels` high in the frame's middle. Main thread only.

#include "Features/Icons/IconRenderer.hpp"

#include <gdkmm/texture.h>
#include <gtkmm/widget.h>

#include <optional>

namespace vellquin {

class GlyphView : public Gtk::Widget {
public:
    GlyphView(int frame, int pixels);

    // Nothing shows for none; the same glyph again keeps what is drawn.
    void show(const std::optional<IconRenderer::Glyph>& glyph);
    const std::optional<IconRenderer::Glyph>& glyph() const { return glyph_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    int frame_;
    int pixels_;
    std::optional<IconRenderer::Glyph> glyph_;
    // An image that is not a template, made once for the glyph shown.
    Glib::RefPtr<Gdk::Texture> texture_;
    Glib::RefPtr<Pango::Layout> text_;
};

} // namespace vellquin
