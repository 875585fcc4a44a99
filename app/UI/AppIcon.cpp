/*
 * Draws the app's icon with cairo from fixed shapes, so one drawing serves every size. The
 * widget's draw handler calls the same painter that takes any cairo context, and no state is kept
 * between calls.
 */
#include "UI/AppIcon.hpp"

#include "UI/AccessibleNames.hpp"

#include <gtkmm/drawingarea.h>

#include <cmath>

namespace vellquin::AppIcon {

namespace {

// cairo_arc joins each corner to the last with a straight line; the new sub-path keeps an earlier
// point from being joined too.
void roundedSquare(cairo_t* cr, double x, double y, double size, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + size - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + size - radius, y + size - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + size - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace

Gtk::DrawingArea* area(int size) {
    auto* icon = Gtk::make_managed<Gtk::DrawingArea>();
    icon->set_content_width(size);
    icon->set_content_height(size);
    icon->set_valign(Gtk::Align::CENTER);
    // Paints at the asked size whatever room GTK gives, so a wider allocation leaves the icon at
    // its left.
    icon->set_draw_func([size](const Cairo::RefPtr<Cairo::Context>& context, int, int) {
        paint(context->cobj(), size);
    });
    // Always beside the app's name or words that say it: a screen reader
    // passes over it (unnamed, it read as "gtkmm__GtkDrawingArea").
    AccessibleNames::decorative(*icon);
    return icon;
}

void paint(cairo_t* cr, double size) {
    cairo_save(cr);
    // The shapes sit on a 64-unit grid: at size 32 the scale is 0.5 and the 56-unit tile is 28
    // pixels wide.
    cairo_scale(cr, size / 64.0, size / 64.0);
    roundedSquare(cr, 4, 4, 56, 13);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 4, 0, 60);
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.267, 0.545, 0.957);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.161, 0.337, 0.769);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    const double bars[][2] = {{16, 0.92}, {29, 1.0}, {42, 0.92}};
    for (int i = 0; i < 3; ++i) {
        const double y = bars[i][0];
        cairo_new_path(cr);
        const double width = i == 1 ? 32 : 24;
        const double x = 16;
        const double height = 7;
        const double r = height / 2;
        // Half circles of radius 3.5 cap the bar; the middle one runs from x 16 to 48, the others
        // to 40.
        cairo_arc(cr, x + r, y + r, r, M_PI / 2, 3 * M_PI / 2);
        cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, M_PI / 2);
        cairo_close_path(cr);
        if (i == 1) {
            cairo_set_source_rgb(cr, 1.0, 0.78, 0.27);
        } else {
            cairo_set_source_rgba(cr, 1, 1, 1, bars[i][1]);
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace vellquin::AppIcon
