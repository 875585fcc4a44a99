#pragma once
// A small on/off switch: a capsule in the accent colour (on) or a faint
// grey (off) with a white knob at its trailing (on) or leading (off) end.
// A click hands the inverted value to `write`; the switch shows whatever
// its owner gives it next with setOn(), sliding over 0.15 s. A screen
// reader reads a switch, checked when on (its value "on" or "off");
// the owner gives the tooltip. It draws itself (no child widget): every row
// of a bar's outline has one. Main thread only.

#include "Features/Manager/ControlTween.hpp"
#include "Features/Manager/DrawnButton.hpp"

#include <functional>
#include <string>

namespace vellquin {

class MiniSwitch : public DrawnButton {
public:
    MiniSwitch(bool isOn, std::function<void(bool)> write, int width, int height);

    bool isOn() const { return isOn_; }
    // Slides to the new state, or shows it at once.
    void setOn(bool isOn, bool animated = true);
    const std::string& accessibleValue() const { return accessibleValue_; }
    // The knob's diameter: the smaller side less 1.5 points at each edge.
    double knobDiameter() const;

private:
    void paint(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) override;

    bool isOn_;
    std::function<void(bool)> write_;
    std::string accessibleValue_;
    ControlTween slide_;
};

} // namespace vellquin
