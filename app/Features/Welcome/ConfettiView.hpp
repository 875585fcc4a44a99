#pragma once
// The confetti burst on screen: one drawing area laid over the
// introduction's content that takes no input (clicks reach the buttons
// beneath it) and draws every piece in one pass. The frame clock drives it;
// its tick is removed when the burst ends at 1.7 s, and nothing is drawn
// after. play() starts a fresh burst each time. When the desktop turns
// animations off (gtk-enable-animations) it shows nothing. Main thread only.

#include "Features/Welcome/ConfettiBurst.hpp"

#include <gtkmm/drawingarea.h>

#include <optional>
#include <vector>

namespace vellquin {

class ConfettiView : public Gtk::DrawingArea {
public:
    ConfettiView();
    ~ConfettiView() override;

    // A fresh burst from now, unless the desktop asks for less motion.
    void play();
    // Ends the burst at once and clears the area.
    void stop();
    bool isRunning() const { return running_; }
    // Moves the burst to `elapsed` seconds after its start and draws it;
    // false, and stopped, once it is over.
    bool show(double elapsed);
    const std::vector<ConfettiBurst::Piece>& pieces() const { return pieces_; }

    // The desktop's animations are off.
    static bool reducesMotion();

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

    std::vector<ConfettiBurst::Piece> pieces_;
    double elapsed_ = 0;
    bool running_ = false;
    std::optional<gint64> began_;
    guint tick_ = 0;
};

} // namespace vellquin
