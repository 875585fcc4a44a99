#pragma once
// The drop panel: a small undecorated window around the DropInboxView. It
// opens while links or files are handed to the app and shows the inbox's
// question; Add puts the shortcuts into the library and closes the panel
// 1.4 s later unless a new question shows by then, Cancel empties the inbox and
// closes it at once. Like a transient popover it closes when it loses the
// focus; the inbox keeps its question, which shows again, intact, the next
// time the panel opens.
//
// Where it opens (Linux form): at the app's own icon when `anchor` knows
// that point and the display is X11 (X11Placement); otherwise, and always on
// Wayland, as a window centred on the screen (on Wayland the compositor has
// the last word). The panel is made once, on first use, and reused; its
// window is a new one after each close, holding the same view. Main thread
// only.

#include "Features/Opening/DropInbox.hpp"
#include "Features/Opening/DropInboxView.hpp"
#include "Platform/X11Placement.hpp"
#include "Support/Executor.hpp"
#include "UI/RenewedWindow.hpp"

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class DropPanel {
public:
    // The close after an add, in seconds.
    static constexpr double closeDelayAfterAdd = 1.4;

    DropPanel(DropInbox& inbox, LibraryStore& store, Executor& executor);
    ~DropPanel();
    DropPanel(const DropPanel&) = delete;
    DropPanel& operator=(const DropPanel&) = delete;

    // Links and files dropped on the panel (the opening module's acceptDrop).
    std::function<bool(const std::vector<std::string>& urls)> onDrop;
    // Where the app's own icon is on the screen, when known.
    std::function<std::optional<X11Placement::Point>()> anchor;

    // Opens the panel unless it is open already.
    void show();
    // Closes it unless the inbox is asking.
    void putAway();
    // Closes it.
    void close();
    bool isShown() const;

    // The buttons' work, as the view's callbacks run it.
    void add();
    void cancel();

    DropInboxView& view() { return *view_; }
    // The panel's window now: a new one after each close.
    Gtk::Window& window() { return *window_; }

private:
    std::unique_ptr<Gtk::Window> makeWindow();
    void takeDefault();
    void land();
    void place();
    std::optional<X11Placement::Point> target();

    DropInbox& inbox_;
    LibraryStore& store_;
    Executor& executor_;
    // What the delayed close, the view's callbacks and the windows' handlers
    // ask after; ended first in the destructor.
    Lifetime life_;
    DropInboxView* view_;
    // A new window after each close (GTK 4.8 does not tell a screen reader
    // of a window shown again), holding the view.
    RenewedWindow window_;
    Scheduled closing_;
    bool wasActive_ = false;
};

} // namespace vellquin
