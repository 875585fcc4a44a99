#pragma once
// What the app asks of a person: alerts, questions with buttons, the file
// choosers (open and save) and the app chooser. Every feature asks through
// here, so each dialog is made, sized and let go the same way:
//
// - Transient for the window the person acted in, which every caller
//   passes: the `parent` given while it shows, else windowInFront(), else
//   any window of ours that shows; modal over it. Never parentless while
//   one of our windows shows.
// - Titled, and never wider or taller than the work area of the monitor it
//   opens on (clampTo()); the file choosers keep GTK's own default size when
//   it fits.
// - Answered exactly once: a second response (a double click, Escape after a
//   button, closing the window) is ignored. Escape and closing the window
//   answer the cancel button (ask), nothing (choosers), or just close
//   (alert).
// - Closed, it hands the keyboard back to the window it was asked from.
// - Kept alive by a shared handle that its own handlers hold until the
//   answer is delivered; the window is destroyed on GLib's next idle turn,
//   outside its own signal emission.
//
// The file choosers are GTK's own (Gtk::FileChooserDialog). GTK 4 chooses
// either files or folders in one panel, never both. Main thread only.

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <giomm/listmodel.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Window;
}

namespace vellquin::Dialogs {

// A window asked from, kept for an answer that comes later (a chooser's,
// then a question about what was chosen): none once the window is
// destroyed, so a late dialog never points at a window that is gone.
class Asker {
public:
    Asker() = default;
    explicit Asker(Gtk::Window* window);
    Gtk::Window* window() const { return window_ ? *window_ : nullptr; }

private:
    std::shared_ptr<Gtk::Window*> window_;
};

// The window the person acts in: the focused one of the app's windows,
// else the app's last active window while it shows, else none.
Gtk::Window* windowInFront();
// The window a dialog asked over `parent` opens over, by the order above;
// none only when no window of ours shows.
Gtk::Window* parentFor(Gtk::Window* parent);

struct Held;
// A dialog on screen, for the one who asked to close without an answer
// (the question is moot: what it asked about is gone).
class Shown {
public:
    Shown() = default;
    explicit Shown(std::weak_ptr<Held> held) : held_(std::move(held)) {}
    bool isOpen() const;
    // Closes it; its answer is never delivered.
    void dismiss();

private:
    std::weak_ptr<Held> held_;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
// The wanted size, each side no larger than the area's (an unknown area,
// zero or less, clamps nothing).
Size clampTo(Size wanted, Size area);
// The work area of the monitor `window` is on (the parent's before it is
// shown, else the display's first monitor): what the panels leave on X11,
// the whole monitor elsewhere. Nothing without a display.
std::optional<Size> workArea(Gtk::Window* window);

struct Alert {
    std::string heading;
    std::string text;
    // The window's title; the app's name when empty.
    std::string title;
};
// A warning with one OK button; `closed` runs once it is dismissed.
Shown alert(Gtk::Window* parent, const Alert& alert, std::function<void()> closed = {});

// Shows a window of the caller's own as the dialogs here are shown
// (transient, modal, inside the work area) and keeps it until the release
// handed to `bind` runs, which the window's answer calls once; then it is
// hidden and destroyed after the signal emission that answered.
Shown present(Gtk::Window* parent, std::unique_ptr<Gtk::Window> window,
              const std::function<void(std::function<void()> release)>& bind);

struct Question {
    std::string heading;
    std::string text;
    std::string title;
    // Left to right.
    std::vector<std::string> buttons;
    // What Return presses (drawn as the suggested action).
    std::size_t defaultButton = 0;
    // What Escape and closing the window answer.
    std::size_t cancelButton = 0;
    // A button that removes something (drawn as destructive).
    std::optional<std::size_t> destructiveButton;
    // Nothing at risk whatever the answer: no warning sign beside it.
    bool neutral = false;
};
// Answers the index of the pressed button.
Shown ask(Gtk::Window* parent, const Question& question, std::function<void(std::size_t)> answer);

struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct Choose {
    enum class Kind { files, folders };
    Kind kind = Kind::files;
    std::string title;
    // A line above the list saying what to choose.
    std::string message;
    std::string acceptLabel = "Open";
    bool multiple = false;
    // Where the chooser opens; absent or not a folder, GTK's choice.
    std::optional<std::string> startFolder;
    // An item to show chosen (in its folder) when it exists.
    std::optional<std::string> selected;
    std::vector<FileFilter> filters;
};
// Answers the chosen files in the chooser's order; none when cancelled.
Shown chooseFiles(Gtk::Window* parent, const Choose& request,
                 std::function<void(std::vector<Glib::RefPtr<Gio::File>>)> chosen);

struct Save {
    std::string title;
    std::string message;
    std::string acceptLabel = "Save";
    std::string suggestedName;
    std::optional<std::string> startFolder;
    std::vector<FileFilter> filters;
    // A check box under the list (its label), off at first.
    std::optional<std::string> option;
};
struct Saved {
    Glib::RefPtr<Gio::File> file;
    bool option = false;
};
// Answers the chosen place (GTK asked before replacing a file); none when
// cancelled.
Shown saveFile(Gtk::Window* parent, const Save& request, std::function<void(std::optional<Saved>)> saved);

struct AppChoice {
    std::string title;
    std::string heading;
    // A content type ("text/plain") or, for an address, its scheme's
    // handler type ("x-scheme-handler/https", see schemeType()).
    std::string contentType;
};
// The content type of the handlers of an address scheme.
std::string schemeType(const std::string& scheme);
// GTK's app chooser over every installed app (system, per-user and
// Flatpak entries, by name and icon); answers the chosen app or none.
Shown chooseApp(Gtk::Window* parent, const AppChoice& request, std::function<void(Glib::RefPtr<Gio::AppInfo>)> chosen);
// The desktop file of an app, when it has one.
std::optional<std::string> desktopFile(const Glib::RefPtr<Gio::AppInfo>& app);

// The files of a chooser's list, in its order. Its items are GFiles of
// private classes (GLocalFile) that glibmm cannot wrap by casting the list's
// objects, so each is wrapped as the GFile interface.
std::vector<Glib::RefPtr<Gio::File>> filesOf(const Glib::RefPtr<Gio::ListModel>& list);

} // namespace vellquin::Dialogs
