/*
 * Draws a row of shortcut icons in a GTK drawing area and maps pointer positions back to those
 * shortcuts. Painting and hit testing both get their spans from layoutFor(), which measures texts
 * with Pango and leaves the placing to MenuBarPreviewRules, so a click lands on what was drawn.
 * The layout is worked out afresh on each call from the list last given to set(). Clicks and drops
 * report through onEdit and onReorder and leave the list alone; it changes when the owner calls
 * set() again.
 */
#include "Features/Manager/MenuBarPreview.hpp"

#include "Features/Icons/IconRendererParts.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/AppIcon.hpp"
#include "UI/DisplayText.hpp"

#include <gdkmm/contentprovider.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/tooltip.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vellquin {

namespace Rules = MenuBarPreviewRules;

namespace {

constexpr double emptyOpacity = 0.5;
// The count of the icons not drawn: read as text, so at the ink's full
// strength less a little.
constexpr double moreOpacity = 0.85;
// The longest tip the count gives.
constexpr std::size_t moreTipLength = 300;
constexpr double edgeOpacity = 0.15;

// getenv() gives null for an unset variable, and a string_view must not be built from null, so an
// empty string goes on instead and yields the themed look.
Rules::PanelLook desktopLook() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return Rules::panelLook(desktop ? desktop : "");
}

} // namespace

MenuBarPreview::MenuBarPreview(IconRenderer& icons) : icons_(icons), look_(desktopLook()) {
    // The row of 24 with 12 above and below asks for 48; the width is whatever the parent gives.
    set_content_height(static_cast<int>(Rules::thickness + 2 * inset));
    set_hexpand(true);
    set_draw_func(sigc::mem_fun(*this, &MenuBarPreview::paint));
    // GTK emits query-tooltip only for widgets with this flag, so the handler below depends on it.
    set_has_tooltip(true);
    signal_query_tooltip().connect(
        [this](int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            const std::string tip = tipAt(x, y);
            // Returning false shows no tooltip, which also covers a shortcut whose name is empty.
            if (tip.empty()) return false;
            tooltip->set_text(tip);
            return true;
        },
        false);

    auto click = Gtk::GestureClick::create();
    click->set_button(1);
    // Acts on release, so that a press can still turn into a drag.
    click->signal_released().connect([this](int, double x, double y) { clickAt(x, y); });
    add_controller(click);

    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_motion().connect([this](double x, double y) { set_cursor(shortcutAt(x, y) ? "grab" : ""); });
    motion->signal_leave().connect([this] { set_cursor(""); });
    add_controller(motion);

    auto drag = Gtk::DragSource::create();
    drag->set_actions(Gdk::DragAction::MOVE | Gdk::DragAction::COPY);
    drag->signal_prepare().connect(
        [this](double x, double y) -> Glib::RefPtr<Gdk::ContentProvider> {
            std::optional<std::string> text = dragAt(x, y);
            // An empty provider tells GTK that there is nothing to drag here, and no drag starts.
            if (!text) return {};
            // A ustring value has the GType G_TYPE_STRING, the type the drop target below accepts,
            // so an icon can be dropped onto another one.
            Glib::Value<Glib::ustring> value;
            value.init(Glib::Value<Glib::ustring>::value_type());
            value.set(*text);
            return Gdk::ContentProvider::create(value);
        },
        false);
    add_controller(drag);

    auto drop = Gtk::DropTarget::create(G_TYPE_STRING, Gdk::DragAction::COPY | Gdk::DragAction::MOVE);
    drop->signal_drop().connect(
        [this](const Glib::ValueBase& value, double x, double y) {
            if (!G_VALUE_HOLDS_STRING(value.gobj())) return false;
            // A string GValue may hold a null pointer; it is read as empty text, in which no UUID
            // is found.
            const char* raw = g_value_get_string(value.gobj());
            return dropAt(raw ? raw : "", x, y);
        },
        false);
    add_controller(drop);

    appearance_ = icons_.appearanceChanged().connect([this] { queue_draw(); });
}

// The renderer outlives the preview and the connected lambda holds a bare `this`, so without the
// disconnect a later appearance change would call into a destroyed widget.
MenuBarPreview::~MenuBarPreview() { appearance_.disconnect(); }

void MenuBarPreview::setLook(Rules::PanelLook look) {
    look_ = look;
    queue_draw();
}

// Replaces the whole list. The spoken count covers the shortcuts the row has no room for as well,
// since it is taken from the list and not from the layout.
void MenuBarPreview::set(std::vector<Shortcut> shortcuts, std::optional<ID<Shortcut>> editing) {
    shortcuts_ = std::move(shortcuts);
    editing_ = editing;
    // Read as a picture of the panel with its count of icons.
    std::string name = "Preview of the panel: " + std::to_string(shortcuts_.size());
    name += shortcuts_.size() == 1 ? " icon" : " icons";
    AccessibleNames::name(*this, name);
    queue_draw();
}

// Measures in whole pixels with the widget's own Pango context, the one drawText() gets its
// layouts from, so the spans match the text drawn into them.
double MenuBarPreview::textWidth(const std::string& text, bool semibold) {
    auto layout = create_pango_layout(text);
    if (semibold) {
        Pango::FontDescription font = get_pango_context()->get_font_description();
        font.set_weight(Pango::Weight::SEMIBOLD);
        layout->set_font_description(font);
    }
    int width = 0;
    int height = 0;
    layout->get_pixel_size(width, height);
    return width;
}

Rules::Layout MenuBarPreview::currentLayout() { return layoutFor(get_width()); }

// Rules::layout() counts from the row's left edge, pointer and Cairo coordinates from the
// widget's, so each span is moved right by the inset. In a widget 400 wide the row is 376, the own
// icon starts at 336 in it and at 348 in the widget.
Rules::Layout MenuBarPreview::layoutFor(double widgetWidth) {
    std::vector<bool> dividers;
    for (const Shortcut& shortcut : shortcuts_) dividers.push_back(shortcut.target.kind() == Target::Kind::divider);
    // A widget not yet allocated has width 0, which would otherwise give a negative row.
    const double rowWidth = std::max(0.0, widgetWidth - 2 * inset);
    // The count's width changes with its digits, so the rules call back to measure each number
    // they try.
    Rules::Layout layout =
        Rules::layout(rowWidth, Rules::thickness, dividers, textWidth(emptyText, false),
                      [this](std::size_t hidden) { return textWidth(Rules::moreText(hidden), false); });
    // Into the widget's points.
    auto shift = [](Rules::Span& span) { span.x += inset; };
    if (layout.emptyText) shift(*layout.emptyText);
    if (layout.more) shift(*layout.more);
    for (Rules::Span& span : layout.shortcuts) shift(span);
    shift(layout.ownIcon);
    return layout;
}

// The rules test x alone, so the height is checked here: from 12 up to but not including 36. The
// index is valid in shortcuts_ too, because the layout keeps the first ones in order.
std::optional<std::size_t> MenuBarPreview::shortcutAt(double x, double y) {
    if (y < inset || y >= inset + Rules::thickness) return std::nullopt;
    return Rules::shortcutAt(currentLayout(), x);
}

std::string MenuBarPreview::tipAt(double x, double y) {
    if (y < inset || y >= inset + Rules::thickness) return {};
    const Rules::Layout layout = currentLayout();
    if (auto index = Rules::shortcutAt(layout, x)) return shortcuts_[*index].name;
    if (layout.ownIcon.contains(x)) return ownIconTip;
    if (layout.more && layout.more->contains(x)) return moreTip(layout.hidden);
    return {};
}

std::string MenuBarPreview::moreTip(std::size_t hidden) const {
    // The names of those the row has no room for, as many as a tip holds.
    std::string names;
    // The hidden ones are the last in the list: with 12 shortcuts and 5 hidden the names start at
    // index 7. The min() keeps the unsigned subtraction from wrapping round.
    for (std::size_t i = shortcuts_.size() - std::min(hidden, shortcuts_.size()); i < shortcuts_.size(); ++i) {
        // Stops once the names alone pass the limit, so a list of thousands is not joined in full;
        // clamped() gets the same limit at the end.
        if (names.size() > moreTipLength) break;
        if (shortcuts_[i].name.empty()) continue;
        if (!names.empty()) names += ", ";
        names += shortcuts_[i].name;
    }
    std::string tip = "After these, " + Rules::moreText(hidden);
    tip += names.empty() ? "." : ": " + names;
    return DisplayText::clamped(tip, moreTipLength);
}

void MenuBarPreview::clickAt(double x, double y) {
    auto index = shortcutAt(x, y);
    if (!index || !onEdit) return;
    // The callback may change what is shown.
    const Shortcut clicked = shortcuts_[*index];
    onEdit(clicked);
}

// True tells GTK that the drop was taken. Text without a UUID, or a point off the icons, is
// refused before onReorder hears of it.
bool MenuBarPreview::dropAt(const std::string& text, double x, double y) {
    auto index = shortcutAt(x, y);
    if (!index) return false;
    std::optional<ID<Shortcut>> moving = Rules::movingShortcut(text);
    if (!moving) return false;
    // Copied out first, since the callback may lead to set(), which replaces shortcuts_.
    const ID<Shortcut> target = shortcuts_[*index].id;
    if (onReorder) onReorder(*moving, target);
    return true;
}

std::optional<std::string> MenuBarPreview::dragAt(double x, double y) {
    auto index = shortcutAt(x, y);
    if (!index) return std::nullopt;
    return Rules::dragText(shortcuts_[*index].id);
}

void MenuBarPreview::paint(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    // The panel's colours, as the desktop draws it whatever the app's own
    // theme: a dark bar with light icons, or the desktop's light or dark
    // panel with the ink the tray's icons are drawn in.
    Gdk::RGBA ink;
    Gdk::RGBA ground;
    if (look_ == Rules::PanelLook::dark) {
        ground.set("#000000");
        ink.set("#ffffff");
    } else {
        const bool dark = icons_.isDarkAppearance();
        ground.set(dark ? "#303030" : "#f6f5f4");
        const CSSColor foreground = IconRenderer::foreground(dark);
        ink.set_rgba(foreground.red, foreground.green, foreground.blue, foreground.alpha);
    }
    // Scales the ink's own alpha rather than replacing it: an ink of alpha 0.8 at opacity 0.5 is
    // drawn at 0.4.
    auto inkAt = [&](double opacity) {
        cr->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), ink.get_alpha() * opacity);
    };
    IconParts::pillPath(cr, 0, 0, width, height, cornerRadius);
    cr->set_source_rgba(ground.get_red(), ground.get_green(), ground.get_blue(), 1.0);
    // Keeps the path, so the faint edge is stroked along the same outline.
    cr->fill_preserve();
    inkAt(edgeOpacity);
    cr->set_line_width(1);
    cr->stroke();

    // Uses the width handed in, not get_width(), so the drawing fits the context it is given.
    const Rules::Layout layout = layoutFor(width);
    const double top = inset;
    const double rowHeight = Rules::thickness;

    // Text is centred vertically and clipped to its span. In a very narrow row the span can start
    // left of the widget, hence the max() on the clip's edge.
    auto drawText = [&](const std::string& text, const Rules::Span& span, double opacity) {
        if (span.width <= 0) return;
        auto pango = create_pango_layout(text);
        // A point more than the text's own width, so rounding never cuts it.
        pango->set_width(static_cast<int>((span.width + 1) * PANGO_SCALE));
        pango->set_ellipsize(Pango::EllipsizeMode::END);
        int w = 0;
        int h = 0;
        pango->get_pixel_size(w, h);
        cr->save();
        cr->rectangle(std::max(0.0, span.x), top, span.width, rowHeight);
        cr->clip();
        inkAt(opacity);
        cr->move_to(span.x, top + (rowHeight - h) / 2);
        pango->show_in_cairo_context(cr);
        cr->restore();
    };

    if (layout.emptyText) drawText(emptyText, *layout.emptyText, emptyOpacity);
    if (layout.more) drawText(Rules::moreText(layout.hidden), *layout.more, moreOpacity);

    Gdk::RGBA selection;
    // A theme need not define this colour name; the fixed blue stands in then.
    if (!get_style_context()->lookup_color("theme_selected_bg_color", selection)) selection.set("#3584e4");
    // Only the slots that fit are laid out: a long bar has thousands.
    cr->save();
    // Keeps slots and highlight out of the inset at both sides.
    cr->rectangle(inset, 0, std::max(0.0, width - 2 * inset), height);
    cr->clip();
    for (std::size_t i = 0; i < shortcuts_.size() && i < layout.shortcuts.size(); ++i) {
        const Rules::Span& slot = layout.shortcuts[i];
        // Painted before the glyph, which must lie on top of it.
        if (editing_ && *editing_ == shortcuts_[i].id) {
            cr->set_source_rgba(selection.get_red(), selection.get_green(), selection.get_blue(),
                                selection.get_alpha());
            IconParts::pillPath(cr, slot.x, top, slot.width, rowHeight, 4);
            cr->fill();
        }
        IconRenderer::Glyph glyph = icons_.trayGlyph(shortcuts_[i], Rules::glyphSize);
        if (const std::string* text = glyph.asText()) {
            // The offset turns negative for text wider than its slot, so it stays centred and
            // spills over equally on both sides.
            drawText(*text, {slot.x + (slot.width - textWidth(*text, false)) / 2, textWidth(*text, false)}, 1.0);
            continue;
        }
        // Text glyphs have already gone on to the next slot, so an image is expected here.
        const IconRenderer::Image& image = *glyph.asImage();
        // Whole coordinates keep the image's pixels from being blurred. An 18-point image in a
        // slot 32 wide and 24 high sits 7 in and 3 down.
        const double x = std::round(slot.x + (slot.width - image.width()) / 2);
        const double y = std::round(top + (rowHeight - image.height()) / 2);
        cr->save();
        // A template image gives just its shape, through its alpha, and takes the ink's colour;
        // other images keep their own colours.
        if (image.isTemplate) {
            inkAt(1.0);
            cr->mask(image.surface, x, y);
        } else {
            cr->set_source(image.surface, x, y);
            cr->paint();
        }
        cr->restore();
    }
    cr->restore();

    // The app's own icon, as its tray item draws it.
    cr->save();
    // AppIcon::paint() is given a size but no position, so the origin is moved to the icon's
    // corner, centred in its slot.
    cr->translate(layout.ownIcon.x + (layout.ownIcon.width - Rules::glyphSize) / 2,
                  top + (rowHeight - Rules::glyphSize) / 2);
    AppIcon::paint(cr->cobj(), Rules::glyphSize);
    cr->restore();
}

} // namespace vellquin
