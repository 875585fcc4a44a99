/*
 * Plays a burst from the frame clock. play() makes the pieces and adds a tick; each tick turns the
 * clock's microseconds into seconds for show(), which stores the moment and queues the draw() that
 * paints it. running_ gates both show() and draw(), and a tick_ of 0 means that no callback is
 * there to remove.
 */
#include "Features/Welcome/ConfettiView.hpp"

#include "UI/AccessibleNames.hpp"

#include <gdkmm/frameclock.h>
#include <gtkmm/settings.h>

namespace vellquin {

ConfettiView::ConfettiView() {
    set_can_target(false);
    set_can_focus(false);
    set_draw_func(sigc::mem_fun(*this, &ConfettiView::draw));
    AccessibleNames::decorative(*this);
}

ConfettiView::~ConfettiView() {
    if (tick_ != 0) remove_tick_callback(tick_);
}

bool ConfettiView::reducesMotion() {
    Glib::RefPtr<Gtk::Settings> settings = Gtk::Settings::get_default();
    return settings && !settings->property_gtk_enable_animations().get_value();
}

void ConfettiView::play() {
    // Removes the tick of a burst still in flight, so two never run together.
    stop();
    if (reducesMotion()) return;
    pieces_ = ConfettiBurst::make();
    began_.reset();
    elapsed_ = 0;
    running_ = true;
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = clock->get_frame_time();
        // The first frame counts as zero, so a wait before it does not shorten the burst.
        if (!began_) began_ = now;
        if (show(static_cast<double>(now - *began_) / 1e6)) return true;
        // GTK removes the tick on false.
        tick_ = 0;
        return false;
    });
}

void ConfettiView::stop() {
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    running_ = false;
    pieces_.clear();
    queue_draw();
}

bool ConfettiView::show(double elapsed) {
    if (!running_) return false;
    elapsed_ = elapsed;
    if (elapsed >= ConfettiBurst::end) {
        running_ = false;
        pieces_.clear();
    }
    queue_draw();
    return running_;
}

void ConfettiView::draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    if (!running_) return;
    ConfettiBurst::draw(cr->cobj(), pieces_, elapsed_, width, height);
}

} // namespace vellquin
