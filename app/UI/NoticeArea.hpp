#pragma once
// A window's notice area, told to a screen reader as a notice appears.
//
// GTK 4.8 has no announcement and no live region, and a screen reader reads
// what has the keyboard, not a label that shows. So a notice of the area
// (each of its labels) takes the keyboard as it appears and is read at once;
// one that appears while its window is hidden or behind another takes it as
// the window next has the keyboard, after the window's own first focus.
// Someone typing in a field keeps the keyboard (the notice waits as a Tab
// stop). Every notice can be selected, so it stays a Tab stop to read again.
// Main thread only.

#include <sigc++/connection.h>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstddef>
#include <vector>

namespace vellquin {

class NoticeArea {
public:
    // Every label inside `area` (its own children) is a notice.
    explicit NoticeArea(Gtk::Box& area);
    ~NoticeArea();
    NoticeArea(const NoticeArea&) = delete;
    NoticeArea& operator=(const NoticeArea&) = delete;

    // A notice added to the area after it was made (a label anywhere inside
    // it), read as it appears if it shows.
    void adopt(Gtk::Label& notice);
    std::size_t adopted() const { return adopted_; }
    // A notice about to be taken out of the area: no longer told.
    void forget(const Gtk::Label& notice);

    // The notice waiting for its window to have the keyboard, if any.
    const Gtk::Label* waiting() const { return waiting_; }

private:
    void watch(Gtk::Label& notice);
    void appeared(Gtk::Label& notice);
    // Tells the waiting notice now if its window has the keyboard, else
    // once it has.
    void consider();
    void tell();

    Gtk::Box& area_;
    std::vector<sigc::connection> connections_;
    sigc::connection windowActive_;
    sigc::connection mapped_;
    Gtk::Label* waiting_ = nullptr;
    std::size_t adopted_ = 0;
};

} // namespace vellquin
