#include "UI/PaneParts.hpp"

#include <gtkmm/frame.h>

namespace vellquin::PaneParts {

Gtk::Label* text(const Glib::ustring& text) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_text(text);
    label->set_xalign(0);
    label->set_wrap(true);
    return label;
}

Gtk::ListBox& list(Gtk::Box& into) {
    auto* list = Gtk::make_managed<Gtk::ListBox>();
    list->set_selection_mode(Gtk::SelectionMode::NONE);
    list->set_show_separators(true);
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    frame->set_child(*list);
    into.append(*frame);
    return *list;
}

Gtk::ListBoxRow& row(Gtk::ListBox& list, Gtk::Widget& content, int position) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_activatable(false);
    row->set_focusable(false);
    content.set_margin_start(12);
    content.set_margin_end(12);
    content.set_margin_top(6);
    content.set_margin_bottom(6);
    row->set_child(content);
    list.insert(*row, position);
    return *row;
}

} // namespace vellquin::PaneParts
