/*
 * Runs the introduction from the search for the tray icon to the closing of its panel, and keeps
 * that panel clear of the Manager's window. showWelcomeIfTheIconIsThere() reschedules itself until
 * the icon is found, then showWelcome() resets the state and shows the window with the content
 * from makeView(). Opening the editor from the view starts followManager(), whose signals lead
 * back to placing the panel. A move of the Manager passes through managerMoved(),
 * afterManagerMove() and placeUnlessPointed(), and may end only in pointerLeftPanel(). Delayed
 * tasks and signal handlers hold the module weakly, which needs an object owned by the pointer
 * from make().
 */
#include "Features/Welcome/WelcomeModule.hpp"

#include "Core/AppSettings.hpp"
#include "Platform/Log.hpp"
#include "Platform/X11ModifierState.hpp"
#include "Storage/LibraryStore.hpp"

#include <gdk/gdkkeysyms.h>

#include <utility>

namespace vellquin {

WelcomeModule::WelcomeModule(Executor& executor, AppSettings& settings, LibraryStore& store)
    : executor_(executor), settings_(settings), store_(store), window_(executor) {}

// Pending tasks and signal connections are dropped here. Their callbacks would find the weak
// pointer expired anyway, but the connections sit on the Manager's window, which can outlive this
// module.
WelcomeModule::~WelcomeModule() {
    nextLook_.cancel();
    afterMove_.cancel();
    for (sigc::connection& connection : following_) connection.disconnect();
}

std::shared_ptr<WelcomeModule> WelcomeModule::make(Executor& executor, AppSettings& settings, LibraryStore& store) {
    // The private constructor rules out std::make_shared. The window's callbacks are set after the
    // shared pointer exists and capture it weakly: window_ is a member, so a strong capture would
    // form a cycle and the module would never be destroyed.
    std::shared_ptr<WelcomeModule> module(new WelcomeModule(executor, settings, store));
    std::weak_ptr<WelcomeModule> weak = module;
    module->window_.onKey = [weak](guint keyval) {
        auto self = weak.lock();
        return self && self->pressed(keyval);
    };
    module->window_.keepClearOf = [weak]() -> std::optional<WelcomeWindowController::Cleared> {
        auto self = weak.lock();
        return self ? self->managerFrame() : std::nullopt;
    };
    module->window_.moveCleared = [weak](X11Placement::Rect to) {
        auto self = weak.lock();
        return self && self->moveManager(to);
    };
    module->window_.onPointerLeft = [weak] {
        if (auto self = weak.lock()) self->pointerLeftPanel();
    };
    return module;
}

void WelcomeModule::showWelcomeIfTheIconIsThere(int attempt) {
    // Cancelling first leaves at most one look pending when a call comes from outside the chain.
    // looking_ is true only while a further look is scheduled, so each other way out leaves it
    // false.
    nextLook_.cancel();
    looking_ = false;
    if (iconIsThere && iconIsThere()) {
        // The setting is taken only after the icon is found, so a start without an icon does not
        // use up the one showing.
        if (settings_.takeWelcome()) showWelcome();
        return;
    }
    // Attempts run from 0 to 20, which makes 21 looks over about two seconds.
    if (attempt < lastAttempt) {
        looking_ = true;
        std::weak_ptr<WelcomeModule> weak = weak_from_this();
        nextLook_ = executor_.postAfter(seconds(lookInterval), [weak, attempt] {
            if (auto self = weak.lock()) self->showWelcomeIfTheIconIsThere(attempt + 1);
        });
        return;
    }
    Log::app().notice("the icon never came up; the introduction waits for another launch");
}

void WelcomeModule::hostAppeared() {
    // Without the check on looking_, a host coming up during the search would cancel the pending
    // look and start the count again at 0.
    if (looking_ || settings_.hasSeenWelcome()) return;
    showWelcomeIfTheIconIsThere(0);
}

void WelcomeModule::showWelcome() {
    welcome_.restart();
    window_.show(anchor ? anchor() : std::nullopt, [this] { return makeView(); });
    if (teachNumberKeys) teachNumberKeys(true);
    Log::app().notice("the introduction shows");
}

void WelcomeModule::close() {
    window_.close();
    // The tier is emptied because a key may still be held as the panel closes. Handing the keys
    // back undoes the teachNumberKeys(true) of showWelcome().
    welcome_.heldTier.set(std::nullopt);
    if (teachNumberKeys) teachNumberKeys(false);
}

void WelcomeModule::manage() {
    // The panel closes even when no showManager port is set. The selection passed on is "bar "
    // followed by the active bar's id, or "settings" when no bar is active.
    close();
    if (!showManager) return;
    if (const std::optional<ID<Bar>>& bar = store_.activeBarID()) {
        showManager("bar " + bar->uuid.text());
    } else {
        showManager("settings");
    }
}

std::optional<WelcomeWindowController::Cleared> WelcomeModule::managerFrame() {
    Gtk::Window* manager = managerWindow ? managerWindow() : nullptr;
    if (!manager) return std::nullopt;
    const std::optional<X11Placement::Rect> frame = X11Placement::frameRect(*manager);
    const std::optional<X11Placement::Rect> inside = X11Placement::serverGeometry(*manager);
    if (!frame || !inside) return std::nullopt;
    int minimum = 0;
    int natural = 0;
    int ignored = 0;
    // A height of -1 asks for the width without fixing a height. Only the minimum is used; the
    // natural width and the baselines are discarded.
    manager->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    // GTK measures the inside of the window, while the placement works with the frame, so the
    // width of the decorations is added. With a minimum of 600, a frame of 910 and an inside of
    // 900, the narrowest frame is 610.
    return WelcomeWindowController::Cleared{*frame, minimum + frame->width - inside->width, managerPlacedByPerson_};
}

bool WelcomeModule::moveManager(X11Placement::Rect to) {
    Gtk::Window* manager = managerWindow ? managerWindow() : nullptr;
    // A window the person maximized stays as they made it.
    if (!manager || manager->is_maximized()) return false;
    const std::optional<X11Placement::Rect> frame = X11Placement::frameRect(*manager);
    const std::optional<X11Placement::Rect> inside = X11Placement::serverGeometry(*manager);
    if (!frame || !inside) return false;
    // The rect gives the frame's width, so the decorations are taken off again: 700 with a frame
    // of 910 and an inside of 900 sets 690. The rect's height is not used; the window keeps its
    // own.
    const int width = to.width - (frame->width - inside->width);
    if (width != inside->width) manager->set_default_size(width, inside->height);
    return X11Placement::moveFrameTo(*manager, {to.x, to.y});
}

void WelcomeModule::followManager() {
    Gtk::Window* manager = managerWindow ? managerWindow() : nullptr;
    // A window gone takes its connections with it: one made later at the
    // same address is followed afresh.
    const bool following = !following_.empty() && following_.front().connected();
    // A window already followed, with live connections and a frame watch, is not connected twice;
    // the panel is just placed again. The same happens when no Manager shows.
    if (!manager || (manager == followed_ && following && frameWatch_)) {
        if (window_.isShown()) window_.place();
        return;
    }
    for (sigc::connection& connection : following_) connection.disconnect();
    following_.clear();
    followed_ = manager;
    // A newly followed window has not been dragged yet, so the mark from the previous one must not
    // carry over.
    managerPlacedByPerson_ = false;
    std::weak_ptr<WelcomeModule> weak = weak_from_this();
    auto placeAgain = [weak] {
        if (auto self = weak.lock(); self && self->window_.isShown()) self->window_.place();
    };
    // The focus moves as the pointer clicks the panel itself: no reason to
    // move it from under that pointer.
    following_.push_back(manager->property_is_active().signal_changed().connect([weak] {
        if (auto self = weak.lock(); self && self->window_.isShown()) self->placeUnlessPointed();
    }));
    // Unlike a change of focus, showing, hiding and resizing place the panel at once, even under
    // the pointer.
    following_.push_back(manager->property_visible().signal_changed().connect(placeAgain));
    following_.push_back(manager->property_default_width().signal_changed().connect(placeAgain));
    following_.push_back(manager->property_default_height().signal_changed().connect(placeAgain));
    // Moved by the person (or by the window manager), it is followed too:
    // the panel never stays over it until the next step.
    frameWatch_ = X11Placement::watchFrame(*manager, [weak](bool byPointer) {
        if (auto self = weak.lock()) self->managerMoved(byPointer);
    });
    if (window_.isShown()) window_.place();
}

void WelcomeModule::managerMoved(bool byPointer) {
    if (!window_.isShown()) return;
    // Dragged by the person: it stays where they put it from now on.
    if (byPointer) managerPlacedByPerson_ = true;
    // Each report replaces the pending look, so a run of moves leads to one placement after the
    // last of them.
    afterMove_.cancel();
    std::weak_ptr<WelcomeModule> weak = weak_from_this();
    // A drag tells each step; it ends when the button is let go, which only
    // the pointer tells (the window manager holds the pointer meanwhile).
    // Any other move is over as it is heard.
    afterMove_ = executor_.postAfter(seconds(byPointer ? dragLook : 0), [weak] {
        if (auto self = weak.lock()) self->afterManagerMove();
    });
}

void WelcomeModule::afterManagerMove() {
    if (!window_.isShown()) return;
    // While the button is down this goes back to managerMoved(), which schedules the next look
    // 0.03 s later, and so on until it is let go. It also marks the window as placed by the
    // person, even if the first report was not by pointer. An unreadable button counts as
    // released, which ends the loop.
    if (X11Placement::buttonHeld().value_or(false)) {
        managerMoved(true);
        return;
    }
    placeUnlessPointed();
}

void WelcomeModule::placeUnlessPointed() {
    // A pointer on the panel is about to click it: the panel stays under
    // it, and moves once the pointer leaves.
    if (pointerOnPanel()) {
        placeWhenLeft_ = true;
        return;
    }
    window_.place();
}

bool WelcomeModule::pointerOnPanel() {
    Gtk::Window* panel = window_.window();
    const std::optional<X11Placement::Point> pointer = X11Placement::pointer();
    const std::optional<X11Placement::Point> at = panel ? X11Placement::origin(*panel) : std::nullopt;
    const std::optional<X11Placement::Rect> size = panel ? X11Placement::serverGeometry(*panel) : std::nullopt;
    // If the pointer or the panel's place cannot be read, the answer is no, and the placement goes
    // ahead instead of waiting.
    if (!pointer || !at || !size) return false;
    // The right and bottom edges are outside: a panel at x 100 that is 400 wide holds 100 to 499.
    return pointer->x >= at->x && pointer->x < at->x + size->width && pointer->y >= at->y &&
           pointer->y < at->y + size->height;
}

void WelcomeModule::pointerLeftPanel() {
    // The exchange comes first so that the waiting mark is cleared even when the panel is hidden;
    // otherwise it would trigger a placement in a later showing.
    if (!std::exchange(placeWhenLeft_, false) || !window_.isShown()) return;
    window_.place();
}

Gtk::Widget* WelcomeModule::makeView() {
    // The managed widget belongs to the container it is put in; view_ only points to it.
    view_ = Gtk::make_managed<WelcomeView>(welcome_, settings_, store_, executor_);
    std::weak_ptr<WelcomeModule> weak = weak_from_this();
    view_->onEdit = [weak](ID<Shortcut> id, const EditorOpening& opening) {
        auto self = weak.lock();
        if (!self || !self->editShortcut) return;
        self->editShortcut(id, opening);
        // Following comes after the editor port has run, because managerWindow gives a window only
        // while the Manager shows.
        self->followManager();
    };
    view_->pickItems = [weak](WelcomeView::Pick choice, WelcomeView::PickDone done) {
        if (auto self = weak.lock(); self && self->pickItems) self->pickItems(choice, std::move(done));
    };
    // Nothing tells which keys are held off X11 (Wayland).
    view_->heldKeysReadable = [] { return X11ModifierState::held().has_value(); };
    view_->onClose = [weak] {
        if (auto self = weak.lock()) self->close();
    };
    view_->onManage = [weak] {
        if (auto self = weak.lock()) self->manage();
    };
    view_->catalogue = [weak] {
        auto self = weak.lock();
        return self && self->catalogue ? self->catalogue() : std::vector<DeepLinkCatalog::App>{};
    };
    view_->folderApp = [weak]() -> std::optional<std::string> {
        auto self = weak.lock();
        return self && self->folderApp ? self->folderApp() : std::nullopt;
    };
    return view_;
}

bool WelcomeModule::pressed(guint keyval) {
    // Keys can arrive only once a view exists to take them; before that they are reported as not
    // handled.
    if (!view_) return false;
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return view_->pressReturn();
    case GDK_KEY_Escape: return view_->pressEscape();
    default: return false;
    }
}

} // namespace vellquin
