/*
 * Gives each shortcut at most one cached page, shared by the panel and the browser windows, and
 * joins the panel's window, content and resize overlay. A request enters through takePage(), which
 * makes the present holder let go; page() then reuses the cached page or builds one and trims the
 * cache. Removals go through drop(), which closes the panel before tearing down the page it shows.
 * The handlers test a token of `life_` before touching the controller, so the destructor ends
 * `life_` before it undoes the rest. Library changes are followed only after start().
 */
#include "Features/Browser/BrowserPopoverController.hpp"

#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/PlayingPages.hpp"
#include "Library/SurfaceLimits.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

#include <gio/gio.h>

namespace vellquin {

namespace {

// What the memory monitor's handler holds: the panel while it lives.
struct PanelOwner {
    BrowserPopoverController* panel;
    Lifetime::Token alive;
};

// The warning level is ignored. The token is tested before the panel pointer is used, because this
// data does not keep the panel alive.
void panelLowMemory(GMemoryMonitor*, GMemoryMonitorWarningLevel, gpointer data) {
    auto* owner = static_cast<PanelOwner*>(data);
    if (owner->alive) owner->panel->memoryPressure();
}

// GLib calls this when the handler's closure is finalized, as after the disconnect in the
// destructor; it frees the PanelOwner allocated in start().
void panelForgetToken(gpointer data, GClosure*) {
    delete static_cast<PanelOwner*>(data);
}

} // namespace

BrowserPopoverController::BrowserPopoverController(LibraryStore& store, BrowserModule& module, Executor& executor)
    : store_(store), module_(module), executor_(executor), content_(executor),
      window_(executor, [this] { return makeWindow(); }) {
    // The smallest panel comes from the content's size request.
    content_.set_size_request(static_cast<int>(SurfaceLimits::popoverMinimum.width),
                              static_cast<int>(SurfaceLimits::popoverMinimum.height));
    content_.setResizeOverlay(&overlay_);
    window_->set_child(content_);

    Lifetime::Token alive = life_.token();
    // A drag's end travels from the overlay through the content's endResize() and comes back as
    // the content's onResizeEnded below, which files the size.
    overlay_.onResizeEnded = [this, alive](ContentSize size) {
        if (alive) content_.endResize(size);
    };
    // Only the first drag since the last reset counts: with drags starting at 400 and then 500
    // wide, the 400 stays.
    overlay_.onResizeBegan = [this, alive](ContentSize size) {
        if (alive && shownShortcutID_ && !sizeBeforeDrag_) sizeBeforeDrag_ = size;
    };
    // A later drag overwrites the earlier size. Nothing is written to the library here;
    // persistPending() does that.
    content_.onResizeEnded = [this, alive](ContentSize size) {
        if (!alive || !shownShortcutID_) return;
        pendingSizes_.insert_or_assign(*shownShortcutID_, size);
    };
    content_.menuRows = [this, alive](ID<Shortcut> id) {
        return alive ? menuRows(id) : std::vector<ShortcutMenu::Row>{};
    };
    // The mark shows the account as the library holds it, without pending edits.
    content_.account = [this, alive](ID<Shortcut> id) {
        if (!alive) return BrowserAccount{};
        const LibraryStore& store = store_;
        std::optional<Shortcut> shortcut = store.library().find(id);
        // `target` points into the local `shortcut`, so that copy has to live until the account
        // has been worked out.
        const URLTarget* target = shortcut ? shortcut->target.urlTarget() : nullptr;
        return target ? BrowserAccount::of(*target, store.sessions()) : BrowserAccount{};
    };
}

// Builds an empty window with its handlers; the content is put in by others. The close request is
// answered here with true, so GTK's own handling never runs and close() decides what happens.
std::unique_ptr<Gtk::Window> BrowserPopoverController::makeWindow() {
    auto made = std::make_unique<Gtk::Window>();
    Gtk::Window& window = *made;
    window.set_title("Vellquin");
    window.set_decorated(false);
    window.set_resizable(true);
    window.set_hide_on_close(true);

    // Each handler answers only while its window is the panel's.
    Lifetime::Token alive = life_.token();
    // Captures the window by reference to tell it from a successor: an old window may still emit
    // signals after a new one has taken its place.
    auto current = [this, alive, &window] { return alive && window_.isCurrent(window); };
    auto keys = Gtk::EventControllerKey::create();
    // In the capture phase the window sees a key before the focused web view does, so panel
    // commands work while a page has the focus. Keys for which handleKey() returns false travel on
    // to the page.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this, current](guint keyval, guint, Gdk::ModifierType state) {
            return current() && handleKey(keyval, static_cast<GdkModifierType>(state));
        },
        false);
    window.add_controller(keys);
    // The property changes on gaining activity as well as on losing it, so deactivated() is called
    // for both.
    window.property_is_active().signal_changed().connect([this, current] {
        if (current()) deactivated();
    });
    window.signal_close_request().connect(
        [this, current] {
            if (current()) close();
            return true;
        },
        false);
    return made;
}

// The token ends first, so callbacks set off by the steps below find it dead. The page, overlay
// and content are then detached by hand, because all are used by widgets that are members here and
// are destroyed one after another: `window_` first, then `overlay_`, then `content_`.
BrowserPopoverController::~BrowserPopoverController() {
    life_.end();
    stopWatchingFrames();
    placing_.disconnect();
    playbackTick_.cancel();
    for (sigc::connection& connection : libraryConnections_) connection.disconnect();
    if (memoryMonitor_) g_signal_handler_disconnect(memoryMonitor_.get(), memoryHandler_);
    content_.setPage(nullptr);
    content_.setResizeOverlay(nullptr);
    window_->unset_child();
}

void BrowserPopoverController::start() {
    if (started_) return;
    started_ = true;
    Lifetime::Token alive = life_.token();
    for (sigc::signal<void()>* changed : {&store_.libraryChanged(), &store_.activeBarIDChanged()}) {
        libraryConnections_.push_back(changed->connect([this, alive] {
            if (alive) scheduleWalk();
        }));
    }
    schedulePlayback();
    // Debian delivers the warnings only with the low-memory-monitor service.
    memoryMonitor_.reset(g_memory_monitor_dup_default());
    if (memoryMonitor_) {
        // The closure owns the PanelOwner and releases it through panelForgetToken, so nothing
        // here may delete it.
        memoryHandler_ = g_signal_connect_data(memoryMonitor_.get(), "low-memory-warning", G_CALLBACK(panelLowMemory),
                                               new PanelOwner{this, alive}, panelForgetToken,
                                               GConnectFlags(0));
    }
}

// A pending size wins over the window's, even while the panel shows the shortcut.
std::optional<ContentSize> BrowserPopoverController::currentSize(ID<Shortcut> id) const {
    if (auto found = pendingSizes_.find(id); found != pendingSizes_.end()) return found->second;
    if (isShowing(id)) return ContentSize(window_->get_width(), window_->get_height());
    return std::nullopt;
}

BrowserPopoverController::PageRef BrowserPopoverController::cachedPage(ID<Shortcut> id) const {
    const PageRef* page = cache_.find(id);
    return page ? *page : nullptr;
}

// Reuses the cached page only when its key still equals the one the current settings give;
// otherwise it makes a new page under the same id.
BrowserPopoverController::PageRef BrowserPopoverController::page(const Shortcut& shortcut, const URLTarget& target) {
    const ID<Shortcut> id = shortcut.id;
    // Pending edits count here too; the caller's target serves only when the library has no web
    // target for the id.
    const URLTarget effective = currentTarget(id).value_or(target);
    const BrowserPage::Key key = BrowserModule::key(effective);
    if (const PageRef* cached = cache_.find(id)) {
        if ((*cached)->key() == key) {
            cache_.touch(id);
            return *cached;
        }
        // The stale page goes before its successor is made.
        (*cached)->tearDown();
    }
    PageRef made = module_.makePage(id, effective, defaults(), appearance());
    Lifetime::Token alive = life_.token();
    made->beginHold = [this, alive] {
        if (alive) beginHold();
    };
    made->endHold = [this, alive] {
        if (alive) endHold();
    };
    // Once the controller is gone this answers true, so the page asks where to save.
    made->asksWhereToSaveDownloads = [this, alive] {
        return !alive || defaults().asksWhereToSaveDownloads;
    };
    cache_.insert(id, made);
    std::unordered_set<ID<Shortcut>> keep = protectedPages();
    // The new page may have no protection of its own yet, so it is added by hand; otherwise making
    // it could evict it at once.
    keep.insert(id);
    for (const ID<Shortcut>& victim : cache_.overflow(keep)) drop(victim, false);
    return made;
}

// Looks at targets with pending edits applied, so switching `keepsPlaying` on protects a page
// before the edit is written. The shown page is not included; callers that must spare it add it.
std::unordered_set<ID<Shortcut>> BrowserPopoverController::protectedPages() const {
    std::unordered_set<ID<Shortcut>> kept = pinned_;
    for (const ID<Shortcut>& id : cache_.ids()) {
        std::optional<URLTarget> target = currentTarget(id);
        if (target && target->keepsPlaying) kept.insert(id);
    }
    return kept;
}

void BrowserPopoverController::evictOverflow() {
    std::unordered_set<ID<Shortcut>> keep = protectedPages();
    if (shownShortcutID_) keep.insert(*shownShortcutID_);
    for (const ID<Shortcut>& victim : cache_.overflow(keep)) drop(victim, false);
}

void BrowserPopoverController::memoryPressure() {
    std::unordered_set<ID<Shortcut>> keep = protectedPages();
    if (shownShortcutID_) keep.insert(*shownShortcutID_);
    for (const ID<Shortcut>& victim : cache_.allBut(keep)) drop(victim, false);
    std::string line = "memory pressure: pages evicted, ";
    line += std::to_string(cache_.size());
    line += " kept";
    Log::browser().notice(line);
}

// `evenIfPinned` overrides the whole protection, including that of shortcuts that keep playing,
// not just pinning.
void BrowserPopoverController::drop(ID<Shortcut> id, bool evenIfPinned) {
    if (!evenIfPinned && protectedPages().contains(id)) return;
    // The close handling may drop a private page itself; the lookup after it
    // finds nothing then.
    if (shownShortcutID_ == id) close();
    if (std::optional<PageRef> page = cache_.remove(id)) (*page)->tearDown();
}

// Unpinned pages count towards the limit again. With ten cached pages, two of them pinned, the
// panel closed and none kept playing, clearing the pins puts two over the limit of 8.
void BrowserPopoverController::setPinned(std::unordered_set<ID<Shortcut>> ids) {
    if (ids == pinned_) return;
    pinned_ = std::move(ids);
    evictOverflow();
}

void BrowserPopoverController::dropPage(ID<Shortcut> id) { drop(id, true); }

void BrowserPopoverController::dropPages(ID<Session> sessionID) {
    // Iterates over a copy because drop() removes ids from the cache during the loop.
    for (const ID<Shortcut>& id : std::vector<ID<Shortcut>>(cache_.ids())) {
        PageRef page = cachedPage(id);
        if (page && page->key().sessionID == sessionID) drop(id, false);
    }
}

void BrowserPopoverController::reloadPages(std::optional<ID<Session>> sessionID) {
    for (const ID<Shortcut>& id : cache_.ids()) {
        PageRef page = cachedPage(id);
        // Goes to the address in the key, not to wherever the person has browsed since.
        if (page && page->key().sessionID == sessionID) page->navigate(page->key().url);
    }
}

void BrowserPopoverController::systemAppearanceChanged() {
    const PlainAppearance look = appearance();
    for (const ID<Shortcut>& id : cache_.ids()) {
        if (PageRef page = cachedPage(id)) page->reapplyAppearance(look);
    }
}

// The present holder lets go before page() runs, since a web view can stand in only one place at a
// time.
BrowserPopoverController::PageRef BrowserPopoverController::takePage(const Shortcut& shortcut,
                                                                     const URLTarget& target, bool toWindow) {
    if (toWindow && shownShortcutID_ == shortcut.id) close();
    if (!toWindow && pinned_.contains(shortcut.id) && releaseFromWindow) releaseFromWindow(shortcut.id);
    return page(shortcut, target);
}

} // namespace vellquin
