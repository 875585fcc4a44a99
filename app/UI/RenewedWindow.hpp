#pragma once
// A window the app hides for reuse, made anew for each showing.
//
// GTK 4.8 tells a screen reader of a window hidden and shown again as a
// child of itself: the reader loses the window, says nothing in it and at
// times drops the whole app; a window never shown before is heard. So once
// such a window has hidden, `renew()` moves its child into a new window the
// owner's `make` sets up as it did the first (title, controllers,
// handlers), and the hidden one goes as the loop next turns, since the hide
// may come from one of its own handlers. The child is made once and kept.
// A handler of a window let go of does nothing if it asks `isCurrent`
// first. Main thread only; the executor must outlive this.

#include "Support/Executor.hpp"

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <vector>

namespace vellquin {

class RenewedWindow {
public:
    using Make = std::function<std::unique_ptr<Gtk::Window>()>;

    // Makes the first window at once.
    RenewedWindow(Executor& executor, Make make);
    ~RenewedWindow();
    RenewedWindow(const RenewedWindow&) = delete;
    RenewedWindow& operator=(const RenewedWindow&) = delete;

    Gtk::Window& operator*() { return *window_; }
    const Gtk::Window& operator*() const { return *window_; }
    Gtk::Window* operator->() { return window_.get(); }
    const Gtk::Window* operator->() const { return window_.get(); }
    bool isCurrent(const Gtk::Window& window) const { return window_.get() == &window; }

    // The next showing gets a new window holding the child; the window now
    // goes. For a hidden window only.
    void renew();

private:
    Executor& executor_;
    Make make_;
    std::unique_ptr<Gtk::Window> window_;
    // The windows let go of since the loop last turned.
    std::vector<std::unique_ptr<Gtk::Window>> retired_;
    Scheduled retiring_;
    Lifetime life_;
};

} // namespace vellquin
