// The browser key commands in main and popup windows.
#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Features/Browser/BrowserWindowParts.hpp"
#include "Library/PageZoom.hpp"

#include <gtkmm/eventcontrollerkey.h>

namespace vellquin {

// Routes a window's key presses into pressKey. The handler holds the window by reference and a
// lifetime token, which it tests first so that a press arriving after the controller has ended
// never reaches `this`.
void BrowserWindowController::addKeyController(Gtk::Window& window) {
    auto keys = Gtk::EventControllerKey::create();
    // Before the page or a chrome field sees the key.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    Lifetime::Token alive = life_.token();
    keys->signal_key_pressed().connect(
        [this, alive, &window](guint keyval, guint, Gdk::ModifierType state) {
            // True stops the key here, so neither the page nor a text field gets it; false lets it
            // travel on as usual.
            return alive && pressKey(window, keyval, static_cast<GdkModifierType>(state));
        },
        false);
    window.add_controller(keys);
}

// Matches by window address, main windows first and then popups, and gives null for a window in
// neither list.
BrowserPageViewController* BrowserWindowController::contentOf(const Gtk::Window& window) const {
    for (const auto& [id, entry] : entries_) {
        if (entry->parts.window.get() == &window) return entry->parts.content.get();
    }
    for (const std::unique_ptr<PopupEntry>& popup : popups_) {
        if (popup->parts.window.get() == &window) return popup->parts.content.get();
    }
    return nullptr;
}

// Without a displayed page or a matching command the key is left to the window. The page is held
// by shared pointer for the whole call, so a command that makes the view drop it cannot free it
// midway.
bool BrowserWindowController::pressKey(Gtk::Window& window, guint keyval, GdkModifierType state) {
    BrowserPageViewController* view = contentOf(window);
    std::shared_ptr<BrowserPage> page = view ? view->displayed() : nullptr;
    if (!page) return false;
    const std::optional<BrowserKeyCommands::Command> command = BrowserKeyCommands::command(keyval, state, false);
    if (!command) return false;
    using Command = BrowserKeyCommands::Command;
    switch (*command) {
    case Command::focusAddress: view->focusAddress(); break;
    case Command::switchPane: view->switchPane(); break;
    case Command::reload: page->reload(); break;
    case Command::goBack: page->goBack(); break;
    case Command::goForward: page->goForward(); break;
    // Asks the window to close, as its close button does, instead of removing its entry while its
    // own key handler is still running.
    case Command::close: window.close(); break;
    case Command::find: page->showFind(); break;
    case Command::findNext: page->find(false); break;
    case Command::findPrevious: page->find(true); break;
    case Command::zoomIn:
    case Command::zoomOut:
    case Command::actualSize: zoom(*command, *page); break;
    case Command::print: page->printPage(); break;
    case Command::quit: BrowserKeyCommands::quitApp(); break;
    // A window's page view shows no tabs: taken, nothing happens.
    case Command::newTab: break;
    // Nor tabs to walk: the window's own Ctrl+Tab moves the focus.
    case Command::nextTab:
    case Command::previousTab: return false;
    // Never asked for here.
    case Command::escape: return false;
    }
    return true;
}

// Works out the next zoom from what the page has applied and hands it on as a shortcut edit; the
// page is not zoomed here. Actual size matches neither step below, so it keeps the normal zoom.
void BrowserWindowController::zoom(BrowserKeyCommands::Command command, BrowserPage& page) {
    const double current = page.applied() ? page.applied()->pageZoom : PageZoom::normal;
    double next = PageZoom::normal;
    if (command == BrowserKeyCommands::Command::zoomIn) next = PageZoom::largerThan(current);
    if (command == BrowserKeyCommands::Command::zoomOut) next = PageZoom::smallerThan(current);
    // A step that changes nothing records no edit, such as actual size on a page already at normal
    // zoom.
    if (next == current || !onShortcutChange) return;
    // The app-wide default is followed rather than copied.
    const std::optional<double> value = next == defaults().pageZoom ? std::nullopt : std::optional<double>(next);
    // With an app-wide zoom of 1.25, a step that lands on 1.25 sends an empty value; another
    // result is sent as its number.
    onShortcutChange(page.shortcutID(), ShortcutChange::pageZoom(value));
}

} // namespace vellquin
