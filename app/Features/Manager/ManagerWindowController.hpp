#pragma once
// The Manager window: one window for the life of the process, made at the
// first show() with the content the controller was given, hidden (never
// destroyed) when the person closes it, and shown again on the next show().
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

    // The preferences must outlive the controller.
    ManagerWindowController(PreferencesFile& preferences, Content content);
    ~ManagerWindowController();
    ManagerWindowController(const ManagerWindowController&) = delete;
    ManagerWindowController& operator=(const ManagerWindowController&) = delete;

    // Makes the window if there is none, then brings it to the front.
    void show();
    // The window once made.
    Gtk::ApplicationWindow* window() const { return window_.get(); }
    // Writes the shown window's frame to the preferences.
    void saveFrame();

private:
    void make();
    void placeFirstTime();

    PreferencesFile& preferences_;
    Content content_;
    std::unique_ptr<Gtk::ApplicationWindow> window_;
    std::optional<ManagerWindowFrame> restored_;
    // Where the frame was when the window last hid.
    std::optional<X11Placement::Point> hiddenAt_;
};

} // namespace vellquin
