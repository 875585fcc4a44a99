#pragma once
// One row of a bar's outline (BarContentsView::RowView): indent, fold dot
// (or room of its width), icon, name, account mark, member count, menu-bar
// switch, edit and delete buttons; a drag source, a drop target and a
// context menu. Made once per list item; show() puts a line into it, so
// the list's many bindings on a large search stay cheap. Main thread only.

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Manager/BarContentsView.hpp"
#include "Features/Manager/DisclosureDot.hpp"
#include "Features/Manager/MiniSwitch.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace vellquin {

class BarContentsView::RowView : public Gtk::Box {
public:
    explicit RowView(BarContentsView& owner);

    void show(const BarOutline::Line& line);

private:
    void showGlyph(const Shortcut& shortcut);
    void showMark(const Shortcut& shortcut);

    BarContentsView& owner_;
    ID<Shortcut> id_;
    Library::OutlineRow place_;
    DisclosureDot dot_;
    Gtk::Box room_;
    Gtk::Box glyph_;
    // What the glyph was drawn for: a row shown again for an unchanged
    // shortcut keeps it.
    std::optional<Shortcut> glyphFor_;
    // The glyph drawn there.
    std::optional<IconRenderer::Glyph> glyphShown_;
    Gtk::Label name_;
    Gtk::Box mark_;
    Gtk::Label count_;
    MiniSwitch inMenuBar_;
    Gtk::Button edit_;
    Gtk::Button trash_;
};

} // namespace vellquin
