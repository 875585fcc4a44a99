#pragma once
// Writes what is pending when the X server goes away. GDK's handler of a
// lost display connection ends the process at once (_exit(1)), so a change
// still within the stores' write delay was lost without a word. This one
// runs first, on the main thread inside Xlib: it logs the loss, runs
// `lastWrites` (the stores' pending values written by their own workers,
// bounded as the forced end is) and then hands over to GDK's handler,
// which ends the process as before. Nothing off X11. One per process, made
// once GTK has opened its display; main thread only.

#include <functional>

namespace vellquin {

class X11ConnectionLoss {
public:
    explicit X11ConnectionLoss(std::function<void()> lastWrites);
    ~X11ConnectionLoss();
    X11ConnectionLoss(const X11ConnectionLoss&) = delete;
    X11ConnectionLoss& operator=(const X11ConnectionLoss&) = delete;

private:
    bool installed_ = false;
};

} // namespace vellquin
