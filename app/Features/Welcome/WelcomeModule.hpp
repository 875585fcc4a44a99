#pragma once
// The first-run introduction: its state (Welcome), its panel under the own
// tray icon (WelcomeWindowController) and the view it hosts (WelcomeView),
// made at the first showing and reused.
//
// The first start shows it once the own icon is really in the tray (the
// `iconIsThere` port: the item registered and the watcher reporting a host
// that shows it), looked for at once and then up to 20 more times 0.1 s
// apart; "welcomeShown" is written only when it is really shown. When the
// icon never comes up a line is logged and the flag stays false, so the
// next launch tries again, and a host that comes up later while the app
// runs shows it then (hostAppeared()). Only the panel is shown: no other
// window of the app is raised.
//
// Ports in (assigned once by the root, holding their owner weakly):
// iconIsThere, anchor (the own icon's point), editShortcut, pickItems (the
// open panel that adds apps, files and folders), catalogue, showManager,
// teachNumberKeys (true while the introduction shows: the held-modifier
// watch runs whenever numbering is on; false hands the keys back to the
// bars), managerWindow. In: heldTier(tier) from the held-modifier watch,
// numberPressed() from the number keys. Main thread only.

#include "Core/EditorOpening.hpp"
#include "Features/Opening/DeepLinkCatalog.hpp"
#include "Features/Welcome/Welcome.hpp"
#include "Features/Welcome/WelcomeView.hpp"
#include "Features/Welcome/WelcomeWindowController.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Platform/X11Placement.hpp"
#include "Support/Executor.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vellquin {

class AppSettings;
class LibraryStore;

class WelcomeModule : public std::enable_shared_from_this<WelcomeModule> {
public:
    // The looks after the first, and the time between two.
    static constexpr int lastAttempt = 20;
    // How often a drag of the Manager's window is looked at for its end
    // (the button let go), after which the panel is placed again.
    static constexpr double dragLook = 0.03;
    static constexpr double lookInterval = 0.1;

    // The stores must outlive it.
    static std::shared_ptr<WelcomeModule> make(Executor& executor, AppSettings& settings, LibraryStore& store);
    ~WelcomeModule();
    WelcomeModule(const WelcomeModule&) = delete;
    WelcomeModule& operator=(const WelcomeModule&) = delete;

    std::function<bool()> iconIsThere;
    std::function<std::optional<X11Placement::Point>()> anchor;
    // Opens the editor on a shortcut the introduction made.
    std::function<void(ID<Shortcut>, const EditorOpening&)> editShortcut;
    // Runs the open panel of apps, or of files and folders (the view's
    // pickItems).
    std::function<void(WelcomeView::Pick, WelcomeView::PickDone)> pickItems;
    // The catalogue of links into apps the side lists are made from (unset:
    // none).
    std::function<std::vector<DeepLinkCatalog::App>()> catalogue;
    // The name of the app the desktop opens folders with, when it has one.
    std::function<std::optional<std::string>()> folderApp;
    std::function<void(std::string_view selection)> showManager;
    std::function<void(bool teaching)> teachNumberKeys;
    // The Manager's window while it shows, else nullptr: the panel keeps
    // clear of it, so the forms the introduction sends a person to fill in
    // stay in sight.
    std::function<Gtk::Window*()> managerWindow;

    // The first start's look for the icon; shows the introduction once per
    // "welcomeShown".
    void showWelcomeIfTheIconIsThere(int attempt);
    // The tray's host came up: the first start's look, again, unless one
    // is under way or the introduction was shown.
    void hostAppeared();
    // Shows the introduction from its first step, whatever the flag says.
    void showWelcome();
    // The view's callbacks: the panel closes and the keys go back to the
    // bars; manage() then opens the Manager on the showing bar, else on
    // Settings.
    void close();
    void manage();
    // The tier the held-modifier watch reports, shown or not.
    void heldTier(std::optional<int> tier) {
        welcome_.heldTier.set(tier);
        if (tier) welcome_.heldOnce.set(true);
    }
    // A number key pressed while the introduction shows.
    void numberPressed() {
        if (window_.isShown()) welcome_.pressedNumber.set(true);
    }

    Welcome& welcome() { return welcome_; }
    WelcomeWindowController& window() { return window_; }
    // None before the first showing.
    WelcomeView* view() { return view_; }

private:
    WelcomeModule(Executor& executor, AppSettings& settings, LibraryStore& store);
    Gtk::Widget* makeView();
    bool pressed(guint keyval);
    // The Manager's window on the screen, when it shows on X11, with the
    // narrowest it can be.
    std::optional<WelcomeWindowController::Cleared> managerFrame();
    // Moves the Manager's window (its inside) to the rect, narrowed to its
    // width; false for a maximized window, or off X11.
    bool moveManager(X11Placement::Rect to);
    // Places the panel again whenever the Manager's window shows, hides,
    // changes size or takes the focus (by then its window manager has put
    // it where it stands), and as a move of it ends.
    void followManager();
    // A move or resize of the Manager's window was heard (while a pointer
    // button was held: the person dragging it): the panel is placed again
    // as the move ends, at once or when the drag's button is let go, but
    // never from under the pointer: then once the pointer has left it.
    void managerMoved(bool byPointer);
    void afterManagerMove();
    // Places the panel, or, while the pointer is on it, once it leaves.
    void placeUnlessPointed();
    bool pointerOnPanel();
    void pointerLeftPanel();

    Executor& executor_;
    AppSettings& settings_;
    LibraryStore& store_;
    Welcome welcome_;
    WelcomeWindowController window_;
    WelcomeView* view_ = nullptr;
    Scheduled nextLook_;
    bool looking_ = false;
    Gtk::Window* followed_ = nullptr;
    std::vector<sigc::connection> following_;
    // The Manager's frame heard moving, and the placement after it.
    std::shared_ptr<void> frameWatch_;
    Scheduled afterMove_;
    // The person dragged the Manager's window since it was followed: it
    // stays where they put it.
    bool managerPlacedByPerson_ = false;
    // A placement after a move waits for the pointer to leave the panel.
    bool placeWhenLeft_ = false;
};

} // namespace vellquin
