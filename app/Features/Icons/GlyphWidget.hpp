#pragma once
// A shortcut's glyph as a widget: a text glyph as plain letters, an image
// as a picture `pixels` high in the appearance's foreground, either centred
// in a square frame `frame` points wide. Main thread only.

#include "Features/Icons/IconRenderer.hpp"

#include <gtkmm/widget.h>

namespace vellquin::GlyphWidget {

Gtk::Widget* make(IconRenderer& icons, const IconRenderer::Glyph& glyph, int frame, int pixels);

} // namespace vellquin::GlyphWidget
