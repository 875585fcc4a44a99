#pragma once
// A window the app hides for reuse, made anew for each showing.
//
// GTK 4.8 tells a screen reader of a window hidden and shown again as a
// child of itself: the reader loses the window and says nothing in it; a
// window never shown before is heard. So once a window hides, its child
// (made once, kept), title and size move into a new window the owner's
// `make` sets up as it did the first (controllers, handlers), never realized
// until it shows, and the hidden one goes, unrealized, as the loop next
// turns, since the hide may come from one of its own handlers. A handler of
// a window let go of does nothing if it asks `isCurrent` first.
//
// GTK tells a window at its place among the shown windows listed before it,
// and a program makes a window as it shows it, last in GTK's list: a window
// made long before (at the start, or before the Manager showed) was told at
// a place a screen reader had already given another. So `showing()` makes
// yet another window when one shown since is listed after the current one.
//
// A window shows with no focus and takes the keyboard once it has it, where
// it was asked to (`focusOnceActive`), else where it was given one, else
// where the window before had it as it hid, else at its first Tab stop:
// GTK 4.8 tells a focus given before the window itself, and a screen reader
// then said where the keyboard was but never which window it was in. Main
// thread only; the executor must outlive this.

#include "Platform/GObjectPtr.hpp"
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

    // The window the next showing presents: a new one when a window shown
    // since is listed after it, else the window as it is; a shown window as
    // it is.
    Gtk::Window& showing();
    // Gives the keyboard to a widget in the window: at once while the window
    // has the keyboard, else once it has it.
    void focusOnceActive(Gtk::Widget& widget);

private:
    void adopt(Gtk::Window& window);
    void hidden(Gtk::Window& window);
    // Keeps where the window's keyboard is to go, and takes its focus.
    void keepFocus(Gtk::Window& window);
    void renew();
    static void letGo(std::vector<std::unique_ptr<Gtk::Window>>& windows);
    void keyboardCame(Gtk::Window& window);
    bool needsRenewal() const;

    Executor& executor_;
    Make make_;
    std::unique_ptr<Gtk::Window> window_;
    bool shown_ = false;
    // Where the keyboard goes once the window has it, and whether it was
    // asked for.
    GObjectPtr<GtkWidget> focus_;
    bool asked_ = false;
    // Whether the next activation gives the keyboard.
    bool awaited_ = false;
    // The size the window had when it last hid.
    int width_ = 0;
    int height_ = 0;
    // The windows let go of since the loop last turned.
    std::vector<std::unique_ptr<Gtk::Window>> retired_;
    Scheduled retiring_;
    Lifetime life_;
};

} // namespace vellquin
