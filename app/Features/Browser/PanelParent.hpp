#pragma once
// The window a file panel of a page opens over: the page's own, held
// (beginHold) until `release` runs, the first call only; none when the page
// is in no window, and then nothing is held.

#include <gtkmm/window.h>

#include <functional>

namespace vellquin {

struct PanelParent {
    Gtk::Window* window = nullptr;
    std::function<void()> release;
};

} // namespace vellquin
