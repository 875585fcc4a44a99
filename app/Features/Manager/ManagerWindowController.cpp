/*
 * Turns the Manager window's frame into preference text and back, and runs the window from its
 * making to its hiding. The first show reads the kept frame, makes the window at that size,
 * presents it and then moves it. A later show after a close presents it again and moves it to
 * where it last hid. Closing passes through the save before the window hides, since a hidden
 * window's frame is not saved.
 */
#include "Features/Manager/ManagerWindowController.hpp"

#include "Platform/ApplicationWindows.hpp"
#include "Storage/PreferencesFile.hpp"

#include <charconv>
#include <vector>

namespace vellquin {

// Runs of spaces separate the numbers. Text such as "820x520", a leading plus sign or a number too
// large for an int makes the whole text absent.
std::optional<ManagerWindowFrame> ManagerWindowFrame::parse(std::string_view text) {
    std::vector<int> numbers;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        int value = 0;
        auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        if (error != std::errc() || (end != text.data() + text.size() && *end != ' ')) return std::nullopt;
        numbers.push_back(value);
        at = static_cast<std::size_t>(end - text.data());
    }
    ManagerWindowFrame frame;
    if (numbers.size() == 4) {
        frame.origin = X11Placement::Point{numbers[0], numbers[1]};
        // Dropping the position leaves the size at indices 0 and 1 in both forms: "10 20 700 600"
        // gives the origin 10, 20 and the size 820 × 600, the width being raised.
        numbers.erase(numbers.begin(), numbers.begin() + 2);
    } else if (numbers.size() != 2) {
        return std::nullopt;
    }
    frame.contentWidth = std::max(numbers[0], minimumWidth);
    frame.contentHeight = std::max(numbers[1], minimumHeight);
    return frame;
}

std::string ManagerWindowFrame::text() const {
    std::string out;
    if (origin) {
        out += std::to_string(origin->x);
        out += ' ';
        out += std::to_string(origin->y);
        out += ' ';
    }
    out += std::to_string(contentWidth);
    out += ' ';
    out += std::to_string(contentHeight);
    return out;
}

ManagerWindowController::ManagerWindowController(PreferencesFile& preferences, Executor& executor, Content content)
    : preferences_(preferences), executor_(executor), content_(std::move(content)) {}

ManagerWindowController::~ManagerWindowController() = default;

Gtk::ApplicationWindow* ManagerWindowController::window() const {
    // Each window is made by makeWindow.
    return window_ ? static_cast<Gtk::ApplicationWindow*>(&**window_) : nullptr;
}

void ManagerWindowController::show() {
    const bool made = !window_;
    if (made) make();
    // Read before present(), which makes the window visible and would hide the difference.
    const bool hidden = !(*window_)->get_visible();
    if (hidden) window_->showing();
    (*window_)->present();
    if (made) {
        placeFirstTime();
    } else if (hidden && hiddenAt_) {
        // Mapped again, the window manager would place it afresh.
        X11Placement::moveFrameTo(**window_, *hiddenAt_);
    }
}

void ManagerWindowController::make() {
    // Unreadable text leaves restored_ absent, so the standard size and the centring apply.
    if (auto kept = preferences_.string(ManagerWindowFrame::key)) restored_ = ManagerWindowFrame::parse(*kept);
    window_ = std::make_unique<RenewedWindow>(executor_, [this] { return makeWindow(); });
    const ManagerWindowFrame frame = restored_.value_or(ManagerWindowFrame{});
    (*window_)->set_default_size(frame.contentWidth, frame.contentHeight);
    if (content_) {
        if (Gtk::Widget* content = content_()) (*window_)->set_child(*content);
    }
}

std::unique_ptr<Gtk::Window> ManagerWindowController::makeWindow() {
    auto made = std::make_unique<Gtk::ApplicationWindow>();
    Gtk::ApplicationWindow& window = *made;
    ApplicationWindows::join(window);
    window.set_title("Vellquin");
    window.set_hide_on_close(true);
    window.set_size_request(ManagerWindowFrame::minimumWidth, ManagerWindowFrame::minimumHeight);
    // Connected ahead of GTK's own handler, which does the hiding; returning false lets that
    // handler run. A window that is no longer the current one saves nothing.
    window.signal_close_request().connect(
        [this, &window] {
            // Still shown here, so the position can be read.
            if (window_ && window_->isCurrent(window)) saveFrame();
            return false;
        },
        false);
    return made;
}

void ManagerWindowController::placeFirstTime() {
    if (restored_ && restored_->origin) {
        X11Placement::moveFrameTo(**window_, *restored_->origin);
        return;
    }
    auto area = X11Placement::workArea();
    if (!area) return;
    int width = 0;
    int height = 0;
    (*window_)->get_default_size(width, height);
    // Centres by the content size, without the frame's border: a width of 980 in a work area 1920
    // wide starting at 0 gives x = 470.
    X11Placement::moveFrameTo(**window_, {area->x + (area->width - width) / 2, area->y + (area->height - height) / 2});
}

void ManagerWindowController::saveFrame() {
    if (!window_ || !(*window_)->get_visible()) return;
    Gtk::Window& window = **window_;
    ManagerWindowFrame frame;
    frame.origin = X11Placement::frameOrigin(window);
    // An unknown position keeps the last known one for the next show, though the text written then
    // holds the size alone.
    if (frame.origin) hiddenAt_ = frame.origin;
    int width = window.get_width();
    int height = window.get_height();
    // A window not yet laid out reports 0, so its default size stands in.
    if (width <= 0 || height <= 0) window.get_default_size(width, height);
    frame.contentWidth = std::max(width, ManagerWindowFrame::minimumWidth);
    frame.contentHeight = std::max(height, ManagerWindowFrame::minimumHeight);
    // An unchanged frame is not set again; an absent entry differs from any text and is written.
    if (preferences_.string(ManagerWindowFrame::key) != frame.text()) {
        preferences_.set(ManagerWindowFrame::key, frame.text());
    }
}

} // namespace vellquin
