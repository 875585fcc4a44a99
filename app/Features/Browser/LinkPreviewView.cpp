/*
 * Draws a link's address as a small label inside a widget that spans the whole web area. Setting a
 * link stores it, derives the shortened display text and asks for a redraw; drawing then lays that
 * text out afresh for the widget's current size. The same layout step answers both the drawing and
 * the question of where the label sits, so the two agree. No size is kept between calls.
 */
#include "Features/Browser/LinkPreviewView.hpp"

#include "Support/PlainText.hpp"

#include <gtkmm/snapshot.h>
#include <gtkmm/stylecontext.h>
#include <gsk/gsk.h>

#include <algorithm>

namespace vellquin {

namespace {

// Around the text; the label's top right corner is rounded.
constexpr int paddingX = 6;
constexpr int paddingY = 3;
constexpr float cornerRadius = 5;

} // namespace

LinkPreviewView::LinkPreviewView() : Glib::ObjectBase("VellquinLinkPreview") {
    // The widget covers the web area, so it has no background of its own:
    // the label's is drawn in its corner.
    add_css_class("link-preview");
    set_can_target(false);
    set_can_focus(false);
    set_hexpand(true);
    set_vexpand(true);
    property_accessible_role() = Gtk::Accessible::Role::LABEL;
    // Nothing is shown yet, so assistive tools skip the widget; setLink turns this around with
    // each change between empty and not.
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

std::string LinkPreviewView::shortenLink(std::string_view link) {
    if (link.starts_with("https://")) link.remove_prefix(8);
    if (link.starts_with("http://")) link.remove_prefix(7);
    if (link.ends_with('/')) link.remove_suffix(1);
    return std::string(link);
}

void LinkPreviewView::setLink(std::string_view link) {
    // Repeated reports of the same link stop here, without a redraw or an accessibility update.
    if (link == link_) return;
    link_ = std::string(link);
    text_ = link_.empty() ? std::string() : PlainText::forDisplay(shortenLink(link_));
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text_.c_str(), -1);
    gtk_accessible_update_state(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, link_.empty() ? TRUE : FALSE,
                                -1);
    // Drawn again in place: never a new size.
    queue_draw();
}

Gtk::SizeRequestMode LinkPreviewView::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void LinkPreviewView::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                                    int& naturalBaseline) const {
    // Whatever it shows, it asks for no room: the host gives it the web area.
    minimum = natural = 0;
    // -1 tells GTK that the widget has no baseline to align to.
    minimumBaseline = naturalBaseline = -1;
}

// Leaves `box` empty and returns null when there is no text or no area yet, so callers need to
// test the result before drawing.
Glib::RefPtr<Pango::Layout> LinkPreviewView::layoutText(Gdk::Rectangle& box) {
    box = Gdk::Rectangle(0, 0, 0, 0);
    const int width = get_width();
    const int height = get_height();
    if (text_.empty() || width <= 0 || height <= 0) return {};
    Glib::RefPtr<Pango::Layout> layout = create_pango_layout(text_);
    layout->set_single_paragraph_mode(true);
    layout->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    // Pango counts in its own units, hence the scale. A widget 300 wide gives 300 - 12 = 288
    // pixels for text. The floor of 0 matters in a very narrow widget: a negative width would mean
    // "no limit" to Pango and turn the ellipsis off.
    layout->set_width(std::max(0, std::min(maximumWidth, width) - 2 * paddingX) * PANGO_SCALE);
    int textWidth = 0, textHeight = 0;
    layout->get_pixel_size(textWidth, textHeight);
    const int boxHeight = textHeight + 2 * paddingY;
    // Sits on the bottom edge: in a height of 600, text 16 high makes a box of 22 at y 578.
    box = Gdk::Rectangle(0, height - boxHeight, std::min({textWidth + 2 * paddingX, maximumWidth, width}), boxHeight);
    return layout;
}

Gdk::Rectangle LinkPreviewView::labelBox() {
    Gdk::Rectangle box;
    layoutText(box);
    return box;
}

void LinkPreviewView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Gdk::Rectangle box;
    Glib::RefPtr<Pango::Layout> layout = layoutText(box);
    if (!layout) return;
    GtkSnapshot* shot = snapshot->gobj();
    Gdk::RGBA background;
    // A theme without this named colour gets white.
    if (!get_style_context()->lookup_color("theme_bg_color", background)) background.set_rgba(1, 1, 1);
    background.set_alpha(0.95);
    graphene_rect_t area = GRAPHENE_RECT_INIT(static_cast<float>(box.get_x()), static_cast<float>(box.get_y()),
                                              static_cast<float>(box.get_width()), static_cast<float>(box.get_height()));
    GskRoundedRect shape;
    const graphene_size_t square = GRAPHENE_SIZE_INIT(0, 0);
    const graphene_size_t round = GRAPHENE_SIZE_INIT(cornerRadius, cornerRadius);
    // The corners go clockwise from the top left, so only the second, the top right, is round.
    gsk_rounded_rect_init(&shape, &area, &square, &round, &square, &square);
    gtk_snapshot_push_rounded_clip(shot, &shape);
    gtk_snapshot_append_color(shot, background.gobj(), &area);
    gtk_snapshot_pop(shot);
    gtk_snapshot_render_layout(shot, get_style_context()->gobj(), box.get_x() + paddingX, box.get_y() + paddingY,
                               layout->gobj());
}

} // namespace vellquin
