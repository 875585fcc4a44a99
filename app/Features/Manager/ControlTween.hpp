#pragma once
// A value that eases from where it is to a target over a fixed time on the
// widget's frame clock, for the small controls' turns and slides. Without a
// frame clock (a widget not shown) it jumps.

#include <gdkmm/frameclock.h>
#include <gtkmm/widget.h>

#include <cmath>
#include <functional>

namespace vellquin {

class ControlTween {
public:
    enum class Curve { easeOut, easeInOut };

    ControlTween(Gtk::Widget& widget, double seconds, Curve curve, double value)
        : widget_(widget), seconds_(seconds), curve_(curve), value_(value), from_(value), to_(value) {}
    ~ControlTween() {
        if (tick_) widget_.remove_tick_callback(tick_);
    }
    ControlTween(const ControlTween&) = delete;
    ControlTween& operator=(const ControlTween&) = delete;

    double value() const { return value_; }
    double target() const { return to_; }

    void moveTo(double target) {
        if (target == to_) return;
        from_ = value_;
        to_ = target;
        if (!widget_.get_mapped() || !widget_.get_frame_clock()) {
            jump();
            return;
        }
        start_ = -1;
        if (!tick_) tick_ = widget_.add_tick_callback(sigc::mem_fun(*this, &ControlTween::tick));
    }

private:
    void jump() {
        value_ = to_;
        widget_.queue_draw();
    }
    bool tick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const double now = static_cast<double>(clock->get_frame_time()) / 1e6;
        if (start_ < 0) start_ = now;
        double t = seconds_ > 0 ? std::min(1.0, (now - start_) / seconds_) : 1.0;
        t = curve_ == Curve::easeOut ? 1 - (1 - t) * (1 - t) : (t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t));
        value_ = from_ + (to_ - from_) * t;
        widget_.queue_draw();
        if (value_ != to_ && now - start_ < seconds_) return true;
        value_ = to_;
        tick_ = 0;
        return false;
    }

    Gtk::Widget& widget_;
    double seconds_;
    Curve curve_;
    double value_;
    double from_;
    double to_;
    double start_ = -1;
    guint tick_ = 0;
};

} // namespace vellquin
