#pragma once
// One row of a bar's outline (BarContentsView::RowView): indent, fold dot
// (or room of its width), icon, name, account mark, member count, menu-bar
// switch, edit and delete buttons; a drag source (its icon the line's icon
// and name), a drop target that draws where a dragged line would land, and
// a context menu. Made once per list item; show() puts a line into it, so
// the list's many bindings on a large search stay cheap.
//
// GTK 4.8's list makes about 200 rows at once, and each widget of a row
// costs its making, styling, accessible object and layout: so a row holds
// only the widgets it shows. The icon is one widget that draws whichever
// glyph it is given; the switch and the two buttons draw their faces
// themselves; the fold dot, the account mark and the member count are made
// the first time the row shows a line that has one. Main thread only.

#include "Features/Icons/GlyphView.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Manager/BarContentsView.hpp"
#include "Features/Manager/DisclosureDot.hpp"
#include "Features/Manager/DrawnButton.hpp"
#include "Features/Manager/MiniSwitch.hpp"

#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/label.h>

namespace vellquin {

class BarContentsView::RowView : public Gtk::Box {
public:
    explicit RowView(BarContentsView& owner);

    void show(const BarOutline::Line& line);
    // The icon drawn again at the next show: a picture it waited for came.
    void forgetGlyph() { glyphFor_.reset(); }
    // Tab (back: Shift+Tab) from the line (the list's own row holding it)
    // through its switch and buttons; false past either end, and where the
    // focus is not in the line, for the list's own Tab to go on.
    bool walkLine(Gtk::Widget& line, bool back);
    // Whether a line of the outline dragged over this one at that height
    // would not land there.
    bool refusesAt(double y) const;

private:
    // Where a dragged line over this one at that height would land, and
    // that place drawn (none: nothing drawn).
    BarOutline::DropZone zoneAt(double y) const;
    void markDrop(std::optional<BarOutline::DropZone> zone);
    void showGlyph(const Shortcut& shortcut);
    void showMark(const Shortcut& shortcut);
    // Which of the name and the mark takes the room up to the count.
    void spread();


    BarContentsView& owner_;
    ID<Shortcut> id_;
    Library::OutlineRow place_;
    // Made for the first group line; kept, hidden, for other lines.
    DisclosureDot* dot_ = nullptr;
    GlyphView glyph_;
    // What the glyph was drawn for: a row shown again for an unchanged
    // shortcut keeps it.
    std::optional<Shortcut> glyphFor_;
    Gtk::Label name_;
    // The account mark shown, and what it shows: private, or the account.
    Gtk::Widget* mark_ = nullptr;
    std::optional<std::optional<Session>> markFor_;
    // Made for the first group line; kept, hidden, for other lines.
    Gtk::Label* count_ = nullptr;
    MiniSwitch inMenuBar_;
    SymbolButton edit_;
    SymbolButton trash_;
    // On the list's own row: the buttons take the focus while it is there.
    Glib::RefPtr<Gtk::EventControllerFocus> lineFocus_;
};

} // namespace vellquin
