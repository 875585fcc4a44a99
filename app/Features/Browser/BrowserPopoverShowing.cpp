// The panel's showing and closing, its holds and its key commands.
#include "Features/Browser/BrowserPopoverController.hpp"

#include "Features/Browser/PanelRules.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

#include <gtkmm/editable.h>
#include <gtkmm/popover.h>

namespace vellquin {

namespace {

bool panelHasVisiblePopover(const Gtk::Widget& widget) {
    for (const Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (dynamic_cast<const Gtk::Popover*>(child) && child->get_visible()) return true;
        if (panelHasVisiblePopover(*child)) return true;
    }
    return false;
}

} // namespace

bool BrowserPopoverController::isShown() const { return window_->get_visible(); }

bool BrowserPopoverController::isShowing(ID<Shortcut> id) const { return shownShortcutID_ == id && isShown(); }

ID<Shortcut> BrowserPopoverController::trayItem(ID<Shortcut> id) const {
    const std::vector<Shortcut> ancestors = store_.library().ancestors(id);
    return ancestors.empty() ? id : ancestors.back().id;
}

void BrowserPopoverController::show(const Shortcut& shortcut, X11Placement::Point at, std::optional<ContentSize> size) {
    const URLTarget* own = shortcut.target.urlTarget();
    if (!own || !own->supportsPopover()) return;
    const ID<Shortcut> id = shortcut.id;
    const URLTarget target = currentTarget(id).value_or(*own);
    if (isShowing(id)) {
        // A second click while the first one's panel is still on its way
        // (a busy start) would close it before it was ever seen.
        if (drawnSinceShown_) close();
        return;
    }
    // Clicking a tray item while its panel shows first takes the focus away,
    // which closes the panel, and then activates the item.
    const ID<Shortcut> item = trayItem(id);
    if (closedShortcutID_ == id && closedTrayItem_ == item && closedAt_ &&
        executor_.now() - *closedAt_ < seconds(reopenGuard)) {
        return;
    }
    close();
    // A window made for this showing (UI/RenewedWindow).
    window_.showing();
    // A page a window shows comes back from it first.
    PageRef shown = takePage(shortcut, target, false);

    std::optional<ContentSize> area;
    if (std::optional<X11Placement::Rect> work = X11Placement::workArea()) {
        area = ContentSize(work->width, work->height);
    }
    auto pending = pendingSizes_.find(id);
    const ContentSize wanted = size                              ? PanelRules::explicitSize(*size)
                               : pending != pendingSizes_.end() ? pending->second
                                                                : target.resolved(defaults()).popoverSize;
    const ContentSize panel = PanelRules::shownSize(wanted, PanelRules::limit(area));
    window_->set_default_size(static_cast<int>(panel.width), static_cast<int>(panel.height));
    // A screen reader names the panel by what it shows.
    window_->set_title(shortcut.name.empty() ? "Vellquin" : shortcut.name);

    content_.setPage(shown);
    shown->loadIfNeeded();
    if (target.reloadsOnOpen && shown->hasContent()) shown->navigate(target.url);

    shownShortcutID_ = id;
    shownTrayItem_ = item;
    sizeBeforeDrag_.reset();
    wasActive_ = false;
    menuWasOpen_ = false;
    window_->present();
    watchFirstFrame();
    place(at);
    if (const PageRef& displayed = content_.displayed()) window_.focusOnceActive(displayed->webView().widget());
    Log::browser().debug("shown " + shortcut.name);
}

void BrowserPopoverController::watchFirstFrame() {
    stopWatchingFrames();
    drawnSinceShown_ = false;
    focusLostUnseen_ = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window_->gobj()));
    if (!clock) {
        drawnSinceShown_ = true;
        return;
    }
    drawingClock_.reset(GDK_FRAME_CLOCK(g_object_ref(clock)));
    drawing_ = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](BrowserPopoverController* self) {
                                            self->firstFrameDrawn();
                                        }),
                                        this);
}

void BrowserPopoverController::firstFrameDrawn() {
    drawnSinceShown_ = true;
    stopWatchingFrames();
    // The focus it lost unseen comes back, so a click elsewhere or Escape
    // closes it as any showing.
    if (focusLostUnseen_ && isShown() && !window_->is_active()) X11Placement::presentNow(*window_);
    focusLostUnseen_ = false;
}

void BrowserPopoverController::stopWatchingFrames() {
    if (drawingClock_ && drawing_) g_signal_handler_disconnect(drawingClock_.get(), drawing_);
    drawing_ = 0;
    drawingClock_.reset();
}

void BrowserPopoverController::place(X11Placement::Point at) {
    placing_.disconnect();
    if (!X11Placement::isAvailable()) return;
    X11Placement::place(*window_, at);
    // Placed from the X window's size, which may still be the one before
    // this showing (or none yet): placed again as it is laid out, until it
    // has the size it was shown at. A resize by the person after that is
    // left where they put it.
    int width = 0;
    int height = 0;
    window_->get_default_size(width, height);
    if (auto surface = window_->get_surface()) {
        Lifetime::Token alive = life_.token();
        placing_ = surface->signal_layout().connect([this, alive, at, width, height](int laidWidth, int laidHeight) {
            if (!alive || !isShown()) return;
            X11Placement::place(*window_, at);
            if (laidWidth == width && laidHeight == height) placing_.disconnect();
        });
    }
}

void BrowserPopoverController::close() {
    if (!isShown() || closing_) return;
    closing_ = true;
    closeWhileAway_.cancel();
    placing_.disconnect();
    stopWatchingFrames();
    // A drag the window manager still holds ends with the panel.
    overlay_.finishResize();
    noteShownSize();
    window_->set_visible(false);
    closed();
    closing_ = false;
}

void BrowserPopoverController::closed() {
    std::optional<ID<Shortcut>> privateID;
    if (shownShortcutID_) {
        const ID<Shortcut> id = *shownShortcutID_;
        if (PageRef page = cachedPage(id)) {
            std::optional<URLTarget> target = currentTarget(id);
            if (!target || !target->keepsPlaying) {
                page->pauseMedia();
                page->stop();
            }
            if (page->key().isPrivate) {
                privateID = id;
            } else if (std::optional<URL> visited = page->resumableURL()) {
                // Without a web address to resume at, the last one stays.
                pendingVisits_.insert_or_assign(id, std::move(visited));
            }
        }
    }
    sizeBeforeDrag_.reset();
    closedAt_ = executor_.now();
    closedShortcutID_ = shownShortcutID_;
    closedTrayItem_ = shownTrayItem_;
    shownShortcutID_.reset();
    shownTrayItem_.reset();
    holds_ = 0;
    // The page view lets the page go, so a window can take its view.
    content_.setPage(nullptr);
    if (privateID) drop(*privateID, true);
    persistPending(false);
}

void BrowserPopoverController::deactivated() {
    if (window_->is_active()) {
        closeWhileAway_.cancel();
        wasActive_ = true;
        menuWasOpen_ = hasOpenPopover();
        return;
    }
    // The focus leaving an earlier showing may be told after the next one.
    if (!wasActive_ || !isShown() || holds_ > 0) return;
    // On a busy start the tray host's own click handling or the window
    // manager can take the focus before the panel has drawn anything: it
    // stays, as the person has not seen it yet.
    if (!drawnSinceShown_) {
        focusLostUnseen_ = true;
        return;
    }
    // The panel's own menus keep it open.
    if (hasOpenPopover()) {
        menuWasOpen_ = true;
        return;
    }
    // A menu that closes gives the focus back to the panel: the window
    // system may leave it nowhere.
    if (menuWasOpen_) {
        menuWasOpen_ = false;
        window_->present();
        return;
    }
    // A screen reader's reading keys take the keyboard for a moment and give
    // it back: only a loss that lasts, as a click elsewhere gives, closes.
    // The window manager holds the keyboard while it resizes the panel.
    closeWhileAway_.cancel();
    closeWhileAway_ = executor_.postAfter(life_, seconds(deactivationGrace), [this] {
        if (isShown() && !window_->is_active() && holds_ == 0 && !hasOpenPopover() && !overlay_.isResizing()) close();
    });
}

bool BrowserPopoverController::hasOpenPopover() const { return panelHasVisiblePopover(content_); }

void BrowserPopoverController::beginHold() {
    if (isShown()) ++holds_;
}

void BrowserPopoverController::endHold() {
    if (holds_ == 0) return;
    if (--holds_ > 0 || !isShown()) return;
    window_->present();
}

void BrowserPopoverController::noteShownVisit() {
    if (!shownShortcutID_) return;
    PageRef page = cachedPage(*shownShortcutID_);
    if (!page || page->key().isPrivate) return;
    if (std::optional<URL> visited = page->resumableURL()) {
        pendingVisits_.insert_or_assign(*shownShortcutID_, std::move(visited));
    }
}

void BrowserPopoverController::noteShownSize() {
    if (!shownShortcutID_ || !sizeBeforeDrag_) return;
    // The window's size as the X server has it, less what the window holds
    // around the page: GTK takes a resize in on its next frame, and a close
    // right after the drag would write the size half way through it.
    int width = content_.get_width();
    int height = content_.get_height();
    if (std::optional<X11Placement::Rect> server = X11Placement::serverGeometry(*window_)) {
        width = server->width - (window_->get_width() - content_.get_width());
        height = server->height - (window_->get_height() - content_.get_height());
    }
    const ContentSize now(width, height);
    if (now != *sizeBeforeDrag_ && now.width > 0 && now.height > 0) {
        pendingSizes_.insert_or_assign(*shownShortcutID_, now);
    }
}

bool BrowserPopoverController::handleKey(guint keyval, GdkModifierType state) {
    if (!shownShortcutID_ || !cachedPage(*shownShortcutID_)) return false;
    // Commands act on the page shown, which may be one of its tabs.
    PageRef front = content_.displayed() ? content_.displayed() : cachedPage(*shownShortcutID_);
    // Escape belongs to a text field being edited, to a question on the
    // page and to an open menu, which it closes alone.
    const Gtk::Widget* focus = window_->get_focus();
    const bool editing = focus && (dynamic_cast<const Gtk::Editable*>(focus) ||
                                   (focus->get_parent() && dynamic_cast<const Gtk::Editable*>(focus->get_parent())));
    const bool allowsEscape = !editing && !front->dialog() && !hasOpenPopover();
    const std::optional<BrowserKeyCommands::Command> command =
        BrowserKeyCommands::command(keyval, state, allowsEscape);
    if (!command) return false;
    using Command = BrowserKeyCommands::Command;
    switch (*command) {
    case Command::focusAddress: content_.focusAddress(); break;
    case Command::switchPane: content_.switchPane(); break;
    case Command::reload: front->reload(); break;
    case Command::goBack: front->goBack(); break;
    case Command::goForward: front->goForward(); break;
    case Command::close:
        if (front->isPopup()) {
            front->closePopup();
        } else {
            close();
        }
        break;
    case Command::escape:
        if (front->isFinding()) {
            front->hideFind();
        } else if (front->isPopup()) {
            front->closePopup();
        } else {
            close();
        }
        break;
    case Command::find: front->showFind(); break;
    case Command::findNext: front->find(false); break;
    case Command::findPrevious: front->find(true); break;
    case Command::zoomIn:
    case Command::zoomOut:
    case Command::actualSize: zoom(*command, *front); break;
    case Command::print: front->printPage(); break;
    case Command::quit: BrowserKeyCommands::quitApp(); break;
    case Command::newTab: front->openTab(); break;
    case Command::nextTab: content_.selectNeighbour(1); break;
    case Command::previousTab: content_.selectNeighbour(-1); break;
    }
    return true;
}

} // namespace vellquin
