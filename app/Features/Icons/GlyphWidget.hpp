#pragma once
// A shortcut's glyph as a widget: a text glyph as plain letters, an image
// as a picture `pixels` high (a template in the window's text colour),
// either centred in a square frame `frame` points wide. Main thread only.

#include "Features/Icons/IconRenderer.hpp"

#include <gtkmm/widget.h>

namespace vellquin::GlyphWidget {

Gtk::Widget* make(IconRenderer& icons, const IconRenderer::Glyph& glyph, int frame, int pixels);
// An image `pixels` high: a template (a symbol) in the widget's text colour,
// following the window's theme as it changes, anything else as it is
// drawn; null when it cannot be shown.
Gtk::Widget* image(const IconRenderer::Image& image, int pixels);

} // namespace vellquin::GlyphWidget
