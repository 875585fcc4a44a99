#include "UI/NoticeArea.hpp"

#include <gtkmm/editable.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

namespace vellquin {

namespace {

bool isTyping(Gtk::Widget* focus) {
    return focus && (dynamic_cast<Gtk::Editable*>(focus) || dynamic_cast<Gtk::TextView*>(focus));
}

} // namespace

NoticeArea::NoticeArea(Gtk::Box& area) : area_(area) {
    for (Gtk::Widget* child = area.get_first_child(); child; child = child->get_next_sibling()) {
        auto* notice = dynamic_cast<Gtk::Label*>(child);
        if (notice) watch(*notice);
    }
}

void NoticeArea::watch(Gtk::Label& notice) {
    // Selectable, a notice takes the keyboard and is read by its words.
    // It is read, not typed into: the style draws no caret in it.
    notice.set_selectable(true);
    notice.add_css_class("vellquin-notice");
    Gtk::Label* watched = &notice;
    connections_.push_back(notice.property_visible().signal_changed().connect([this, watched] {
        if (watched->get_visible()) appeared(*watched);
    }));
    connections_.push_back(notice.property_label().signal_changed().connect([this, watched] {
        if (watched->get_visible() && !watched->get_text().empty()) appeared(*watched);
    }));
}

void NoticeArea::adopt(Gtk::Label& notice) {
    ++adopted_;
    watch(notice);
    if (notice.get_visible() && !notice.get_text().empty()) appeared(notice);
}

void NoticeArea::forget(const Gtk::Label& notice) {
    // Its own connections go with the label; only the wait holds it.
    if (waiting_ != &notice) return;
    waiting_ = nullptr;
    windowActive_.disconnect();
    mapped_.disconnect();
}

NoticeArea::~NoticeArea() {
    for (sigc::connection& connection : connections_) connection.disconnect();
    windowActive_.disconnect();
    mapped_.disconnect();
}

void NoticeArea::appeared(Gtk::Label& notice) {
    waiting_ = &notice;
    consider();
}

void NoticeArea::consider() {
    if (!waiting_) return;
    auto* window = dynamic_cast<Gtk::Window*>(area_.get_root());
    if (!window) {
        // Not in its window yet: once it is, and shows.
        if (!mapped_.connected()) mapped_ = area_.signal_map().connect([this] { consider(); });
        return;
    }
    if (window->get_visible() && window->is_active()) {
        tell();
        return;
    }
    if (windowActive_.connected()) return;
    windowActive_ = window->property_is_active().signal_changed().connect([this, window] {
        if (window->is_active()) tell();
    });
}

void NoticeArea::tell() {
    Gtk::Label* notice = waiting_;
    waiting_ = nullptr;
    windowActive_.disconnect();
    mapped_.disconnect();
    if (!notice || !notice->get_visible() || !notice->is_ancestor(area_)) return;
    auto* window = dynamic_cast<Gtk::Window*>(area_.get_root());
    if (!window || isTyping(window->get_focus())) return;
    notice->grab_focus();
    // Read, not chosen: GTK selects a label's words as it takes the focus.
    notice->select_region(0, 0);
}

} // namespace vellquin
