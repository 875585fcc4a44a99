#pragma once
// The Manager window: made at the first show() with the content the
// controller was given, hidden when the person closes it, and shown again
// on the next show() as a new window holding the same content, with the
// size and title it had (UI/RenewedWindow: GTK 4.8 does not tell a screen
// reader of a window shown again, and Orca heard nothing in it).
// Its content area starts at 980 × 620 and cannot be made smaller than
// 820 × 520. Its size, and on X11 its position, are kept under
// "ManagerWindow" in the preferences ("width height", or "x y width height"
// where the position is known), written when the window hides and at quit,
// and restored when it is made and each time it is shown again; with
// nothing kept the window is centred on X11. The position is the window
// manager's frame's, which is what a move places: keeping the window's own
// would move it by the frame's border on every launch. It comes back
// inside the work area. Main thread only.

#include "Platform/X11Placement.hpp"
#include "Support/Executor.hpp"
#include "UI/RenewedWindow.hpp"

#include <gtkmm/applicationwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class PreferencesFile;

struct ManagerWindowFrame {
    static constexpr const char* key = "ManagerWindow";
    static constexpr int width = 980;
    static constexpr int height = 620;
    static constexpr int minimumWidth = 820;
    static constexpr int minimumHeight = 520;

    std::optional<X11Placement::Point> origin;
    int contentWidth = width;
    int contentHeight = height;

    // Absent for anything but two or four whole numbers; a size below the
    // minimum is raised to it.
    static std::optional<ManagerWindowFrame> parse(std::string_view text);
    std::string text() const;
    friend bool operator==(const ManagerWindowFrame&, const ManagerWindowFrame&) = default;
};

class ManagerWindowController {
public:
    // Builds the window's content, once, when the window is made; the
    // window takes the widget.
    using Content = std::function<Gtk::Widget*()>;

    // The preferences and the executor (where a window shown before goes)
    // must outlive the controller.
    ManagerWindowController(PreferencesFile& preferences, Executor& executor, Content content);
    ~ManagerWindowController();
    ManagerWindowController(const ManagerWindowController&) = delete;
    ManagerWindowController& operator=(const ManagerWindowController&) = delete;

    // Makes the window if there is none, then brings it to the front.
    void show();
    // The window once made: a new one at each showing after a close.
    Gtk::ApplicationWindow* window() const;
    // Writes the shown window's frame to the preferences.
    void saveFrame();

private:
    void make();
    std::unique_ptr<Gtk::Window> makeWindow();
    void placeFirstTime();

    PreferencesFile& preferences_;
    Executor& executor_;
    Content content_;
    std::unique_ptr<RenewedWindow> window_;
    std::optional<ManagerWindowFrame> restored_;
    // Where the frame was when the window last hid.
    std::optional<X11Placement::Point> hiddenAt_;
};

} // namespace vellquin
