#pragma once
// A small on/off switch: a capsule in the accent colour (on) or a faint
// grey (off) with a white knob at its trailing (on) or leading (off) end.
// A click hands the inverted value to `write`; the switch shows whatever
// its owner gives it next with setOn(), sliding over 0.15 s. Its accessible
// value is "on" or "off"; the owner gives the tooltip. Main thread only.

#include "Features/Manager/ControlTween.hpp"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

namespace vellquin {

class MiniSwitch : public Gtk::Button {
public:
    MiniSwitch(bool isOn, std::function<void(bool)> write, int width, int height);

    bool isOn() const { return isOn_; }
    void setOn(bool isOn);
    const std::string& accessibleValue() const { return accessibleValue_; }
    // The knob's diameter: the smaller side less 1.5 points at each edge.
    double knobDiameter() const;

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);

    bool isOn_;
    std::function<void(bool)> write_;
    std::string accessibleValue_;
    Gtk::DrawingArea face_;
    ControlTween slide_;
};

} // namespace vellquin
