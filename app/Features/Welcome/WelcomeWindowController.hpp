#pragma once
// Hangs the introduction under the app's own tray icon: an undecorated
// window that cannot be dragged, asks to be kept above other windows,
// takes the keyboard when shown and follows its content's natural size.
// It is built at the first show() and then only hidden and shown again, so
// the content made at the first show stays for the life of the process.
//
// Where it stands (Linux form): WelcomePlacement of the icon's point (the
// pointer where the icon's menu was last opened) on X11, placed at each
// show(), once more on the next turn of the main loop, and again at each
// change of its size while shown; with no point, by the tray end of the
// panel X11 tells of (WelcomePlacement::trayPoint), else the top right of
// the work area; then moved off the window it keeps clear of (keepClearOf,
// WelcomePlacement::clearSpot: beside, below or above it, wherever it
// stands). Only where the screen has no room at all clear of that window
// does a window move: the window the app placed makes room, moved beside
// the panel and narrowed as far as it allows (windowBeside, moveCleared),
// so the form the introduction sent the person to stays whole in sight,
// else the panel stands over it past its sidebar (clearOf); a window the
// person moved stays where they put it, and the panel covers as little of
// it as it can (leastCovering).
// On Wayland the compositor places it. Main thread only.

#include "Platform/X11Placement.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>

namespace vellquin {

class WelcomeWindowController {
public:
    // Gives the content to host (a managed widget); asked once.
    using Content = std::function<Gtk::Widget*()>;

    explicit WelcomeWindowController(Executor& executor);
    ~WelcomeWindowController();
    WelcomeWindowController(const WelcomeWindowController&) = delete;
    WelcomeWindowController& operator=(const WelcomeWindowController&) = delete;

    // Keys pressed while the panel has the keyboard, before its widgets
    // see them; true when taken.
    std::function<bool(guint keyval)> onKey;
    // A window of the app's the panel keeps clear of while both show, and
    // the narrowest that window can be; none while it does not show.
    struct Cleared {
        // With the window manager's frame, title bar and all.
        X11Placement::Rect frame;
        int minimumWidth = 0;
        // Moved or sized by the person since the app last placed it: it
        // stays where they put it.
        bool placedByPerson = false;
    };
    std::function<std::optional<Cleared>()> keepClearOf;
    // Moves that window's frame to the rect, narrowing it to the rect's
    // width; false where it cannot be moved.
    std::function<bool(X11Placement::Rect)> moveCleared;
    // The pointer left the panel.
    std::function<void()> onPointerLeft;

    // Shows the panel at the icon's point (none: not known).
    void show(std::optional<X11Placement::Point> icon, const Content& content);
    // Hides it; nothing before the first show().
    void close();
    bool isShown() const;

    // None before the first show().
    Gtk::Window* window() { return panel_.get(); }
    // Where the last placement put the panel's top-left corner.
    std::optional<X11Placement::Point> placedAt() const { return placedAt_; }
    // Puts the shown panel where it belongs for its size now.
    void place();

private:
    void build(const Content& content);

    std::unique_ptr<Gtk::Window> panel_;
    std::optional<X11Placement::Point> icon_;
    std::optional<X11Placement::Point> placedAt_;
    Glib::RefPtr<Gdk::Surface> watched_;
    sigc::connection resized_;
    // The surface height a second layout was asked for, until one settles
    // on the content's own (-1).
    int reaskedAt_ = -1;
    Executor& executor_;
    // What the deferred placement asks after.
    Lifetime life_;
};

} // namespace vellquin
