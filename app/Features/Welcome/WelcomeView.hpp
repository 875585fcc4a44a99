#pragma once
// The introduction's one view, the content of its panel: a column 340 wide
// of a header (the title of what shows and three step marks), the body of
// the step, side list or finish that shows, and a footer with the buttons
// that move through the introduction. It keeps no state of its own: it
// follows the one Welcome through every showing, and acts only through
// Welcome's operations and the three callbacks the root gives it. The
// confetti burst lies over everything while the finish shows.
//
// Keys: Return presses "Continue" / "Done" wherever the focus is; Escape
// presses "Back", or "Close" on the finish; space presses the focused
// button. Main thread only.

#include "Features/Opening/DeepLinkCatalog.hpp"
#include "Features/Welcome/ConfettiView.hpp"
#include "Features/Welcome/Welcome.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class AppSettings;
class LibraryStore;

class WelcomeView : public Gtk::Overlay {
public:
    static constexpr int width = 340;

    // What can show in the body.
    enum class Page { here, kinds, keys, apps, screens, finish };

    WelcomeView(Welcome& welcome, AppSettings& settings, LibraryStore& store);
    ~WelcomeView() override;
    WelcomeView(const WelcomeView&) = delete;
    WelcomeView& operator=(const WelcomeView&) = delete;

    // Opens the shortcut editor on a shortcut the introduction made.
    std::function<void(ID<Shortcut>)> onEdit;
    // Ends the showing.
    std::function<void()> onClose;
    // Ends the showing and opens the Manager on the showing bar.
    std::function<void()> onManage;
    // The apps that links can be made into, asked afresh on each use.
    std::function<std::vector<DeepLinkCatalog::App>()> catalogue;

    // The header's title for the current state.
    std::string title() const;
    // The page that shows.
    Page page() const;
    // The app of a bundle identifier in the catalogue, if it lists one.
    std::optional<DeepLinkCatalog::App> app(const std::string& bundleID) const;
    // The step marks, in step order: true where tinted.
    std::array<bool, 3> marks() const;

    // The container of a page's body.
    Gtk::Box& body(Page page);
    // The footer's buttons by identity ("skip", "back", "on", "again",
    // "close"); hidden ones are not in the footer.
    Gtk::Button& button(const std::string& identity);
    ConfettiView& confetti() { return confetti_; }

    // The keys, as the panel hands them over.
    bool pressReturn();
    bool pressEscape();

    Welcome& welcome() { return welcome_; }
    AppSettings& settings() { return settings_; }
    LibraryStore& store() { return store_; }

private:
    void follow();
    void drawMarks(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);

    Welcome& welcome_;
    AppSettings& settings_;
    LibraryStore& store_;
    Gtk::Box column_;
    Gtk::Box header_;
    Gtk::Label title_;
    Gtk::DrawingArea marks_;
    Gtk::Stack pages_;
    std::array<Gtk::Box, 6> bodies_;
    Gtk::Box footer_;
    Gtk::Button skip_;
    Gtk::Box spacer_;
    Gtk::Button back_;
    Gtk::Button on_;
    Gtk::Button again_;
    Gtk::Button close_;
    ConfettiView confetti_;
    bool wasFinished_ = false;
    std::vector<sigc::connection> connections_;
};

} // namespace vellquin
