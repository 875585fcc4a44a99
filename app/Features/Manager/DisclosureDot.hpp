#pragma once
// The round button that folds and unfolds a group's row in a bar's outline:
// a chevron pointing right (closed) or down (open) on a faint disc, both
// darker while the pointer is over it. A click anywhere in the 22-point
// disc calls `toggle` once; the dot turns only when its owner gives it a new
// `isOpen`, easing out over 0.12 s. Main thread only.

#include "Features/Manager/ControlTween.hpp"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

namespace vellquin {

class DisclosureDot : public Gtk::Button {
public:
    static constexpr int side = 22;

    DisclosureDot(bool isOpen, std::function<void()> toggle);

    bool isOpen() const { return isOpen_; }
    // Turns the chevron to the new state, or sets it at once.
    void setOpen(bool isOpen, bool animated = true);
    bool isPointedAt() const { return isPointedAt_; }
    // "Collapse group" while open, "Expand group" while closed.
    const std::string& accessibleLabel() const { return accessibleLabel_; }
    // The chevron's turn now, in degrees (0 right, 90 down).
    double turn() const { return turn_.value(); }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);
    void pointed(bool isPointedAt);

    bool isOpen_;
    bool isPointedAt_ = false;
    std::string accessibleLabel_;
    Gtk::DrawingArea face_;
    ControlTween turn_;
};

} // namespace vellquin
