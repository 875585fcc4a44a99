/*
 * Gives each shortcut at most one window, held in entries_ from show() until closed(). The page
 * comes from pageProvider, is put into the window's content view and gets its settings before it
 * loads. Sizes run from allocated() through a delay to settled(), which queues a person's resize
 * in pending_ until persistPending() writes it to the store. Closing takes two steps: closing()
 * lets the page go during the close request, and closed() drops the entry, either from the
 * executor or at once when a caller cannot wait for that.
 */
#include "Features/Browser/BrowserWindowController.hpp"

#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/BrowserWindowParts.hpp"
#include "Platform/ApplicationWindows.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/PlainText.hpp"

#include <gtkmm/box.h>

namespace vellquin {

// Every hook may also be left empty: the controller tests each one before calling it, and then
// leaves out the placing, remembering or keeping above.
BrowserWindowController::Placement BrowserWindowController::Placement::x11() {
    Placement placement;
    placement.workArea = [] { return X11Placement::workArea(); };
    placement.moveTo = [](Gtk::Window& window, X11Placement::Point at) { return X11Placement::moveTo(window, at); };
    placement.topLeft = [](Gtk::Window& window) { return X11Placement::origin(window); };
    placement.setKeepAbove = [](Gtk::Window& window, bool on) { X11Placement::setKeepAbove(window, on); };
    return placement;
}

BrowserWindowController::BrowserWindowController(LibraryStore& store, ContentBlocking* blocker,
                                                 std::string safariVersion, Executor& executor, Placement placement)
    : store_(store), blocker_(blocker), safariVersion_(std::move(safariVersion)), executor_(executor),
      placement_(std::move(placement)) {
}

BrowserWindowController::~BrowserWindowController() {
    // Ended first, so callbacks that fire while the popups and windows below are destroyed find
    // their token dead.
    life_.end();
    popups_.clear();
    entries_.clear();
}

// Tasks get the controller as an argument and should capture IDs rather than entries, since a
// window may be gone by the time they run.
void BrowserWindowController::later(std::function<void(BrowserWindowController&)> task) {
    executor_.post(life_, [this, task = std::move(task)] { task(*this); });
}

std::unique_ptr<BrowserPageViewController> BrowserWindowController::makeView(bool popupsInPlace) {
    auto view = std::make_unique<BrowserPageViewController>(executor_);
    view->showsPopupsInPlace = popupsInPlace;
    Lifetime::Token alive = life_.token();
    view->menuRows = [this, alive](ID<Shortcut> id) {
        return alive ? menuRows(id) : std::vector<ShortcutMenu::Row>{};
    };
    // Read from the store at each call, so the view sees the account as the library has it now. A
    // missing shortcut, or one without a URL target, gives an empty account.
    view->account = [this, alive](ID<Shortcut> id) {
        if (!alive) return BrowserAccount{};
        LibraryStore& store = store_;
        std::optional<Shortcut> shortcut = store.library().find(id);
        const URLTarget* target = shortcut ? shortcut->target.urlTarget() : nullptr;
        return target ? BrowserAccount::of(*target, store.sessions()) : BrowserAccount{};
    };
    view->set_hexpand(true);
    view->set_vexpand(true);
    return view;
}

void BrowserWindowController::applySettings(const URLTarget& target, BrowserPage& page) {
    page.apply(target.resolved(defaults()), safariVersion_,
               systemAppearance ? systemAppearance() : PlainAppearance::light, blocker_);
}

void BrowserWindowController::show(const Shortcut& shortcut, const URLTarget& target,
                                   std::optional<ContentSize> size) {
    const ID<Shortcut> id = shortcut.id;
    if (!target.supportsPopover()) return;
    if (auto found = entries_.find(id); found != entries_.end()) {
        if (!found->second->closing) {
            front(id);
            return;
        }
        // A window that is closing cannot come back: finish its close now.
        closed(id);
    }
    if (!pageProvider) return;
    // Asked for before any window is built, so a refusal leaves nothing to undo.
    std::shared_ptr<BrowserPage> page = pageProvider(shortcut, target);
    if (!page) return;

    // A given size is the panel's the page comes from: shown, not written.
    const ResolvedBrowsing resolved = target.resolved(defaults());
    // A given size comes first, then a resize not yet written, then the resolved size. With 900 by
    // 700 pending and none given, the window opens at 900 by 700 whatever the library says.
    const ContentSize windowSize = size                ? BrowserWindowPlacement::clamped(*size)
                                   : pending_.count(id) ? pending_.at(id)
                                                        : resolved.windowSize;

    auto entry = std::make_unique<Entry>(makeView(false), mainOverhead_, executor_);
    // Stays valid after the move into entries_ below: the pointer moves, the Entry does not.
    Entry& made = *entry;
    made.parts.setTitle(PlainText::forDisplay(shortcut.name));
    made.parts.setSubtitle(PlainText::forDisplay(page->title()));
    // Set before the window is laid out, so a first allocation of this very size does not count as
    // a person's resize.
    made.lastAppliedSize = windowSize;
    made.librarySize = resolved.windowSize;
    made.staysOnTop = target.staysOnTop;
    Lifetime::Token alive = life_.token();
    made.parts.content->setPage(page);
    page->asksWhereToSaveDownloads = [this, alive] {
        return alive ? defaults().asksWhereToSaveDownloads : true;
    };
    made.parts.onAllocate = [this, alive, id](ContentSize size) {
        if (alive) allocated(id, size);
    };
    made.parts.setContentSize(windowSize);
    // The last argument puts the handler ahead of GTK's own, so the page is taken out before the
    // window goes; returning false lets the close proceed.
    made.parts.window->signal_close_request().connect(
        [this, alive, id] {
            if (alive) closing(id);
            return false;
        },
        false);
    addKeyController(*made.parts.window);
    ApplicationWindows::join(*made.parts.window);

    // Noted before loadIfNeeded(), after which a first load could no longer be told from a page
    // that came already loaded.
    const bool hadContent = page->hasContent();
    applySettings(target, *page);
    page->loadIfNeeded();
    // A page that was already loaded is loaded afresh; a first load is
    // fresh anyway.
    if (target.reloadsOnOpen && hadContent) page->navigate(target.url);

    // In the map before present(), because the callbacks from the window find their entry by ID
    // and ignore one that is not there.
    entries_[id] = std::move(entry);
    made.parts.window->present();
    place(made, id);
    if (placement_.setKeepAbove) placement_.setKeepAbove(*made.parts.window, made.staysOnTop);
    followTitle(made);
    if (onPinnedChanged) onPinnedChanged(shortcutsWithWindows());
    observePopup(id);
    std::string line = "window opened for ";
    line += shortcut.name;
    Log::browser().debug(line);
}

void BrowserWindowController::place(Entry& entry, ID<Shortcut> id) {
    if (!placement_.workArea || !placement_.moveTo) return;
    const std::optional<X11Placement::Rect> area = placement_.workArea();
    if (!area) return;
    // The spot is worked out for the whole frame, not just the page's content. Without a work area
    // the position is left to the window manager.
    const BrowserWindowParts::Frame frame = entry.parts.frameSize(entry.lastAppliedSize);
    const X11Placement::Point at = places_.next(id, frame.width, frame.height, *area);
    if (!placement_.moveTo(*entry.parts.window, at)) return;
    entry.justPlacedAt = at;
    // The mark lasts only until this task runs; the entry is looked up again, as the window may
    // have closed by then.
    later([id](BrowserWindowController& self) {
        if (auto found = self.entries_.find(id); found != self.entries_.end()) found->second->justPlacedAt.reset();
    });
}

// Safe to call again for the same or a new page, as the earlier connection goes first. The handler
// holds a plain reference to the entry, so closing() must disconnect it before the entry is
// erased. The weak pointer keeps the page's own signal from holding the page.
void BrowserWindowController::followTitle(Entry& entry) {
    entry.titleConnection.disconnect();
    const std::shared_ptr<BrowserPage>& page = entry.parts.content->page();
    if (!page) return;
    entry.parts.setSubtitle(PlainText::forDisplay(page->title()));
    std::weak_ptr<BrowserPage> weakPage = page;
    entry.titleConnection = page->titleChanged().connect([&entry, weakPage] {
        if (auto shown = weakPage.lock()) entry.parts.setSubtitle(PlainText::forDisplay(shown->title()));
    });
}

void BrowserWindowController::front(ID<Shortcut> id) {
    auto found = entries_.find(id);
    if (found == entries_.end() || found->second->closing) return;
    Entry& entry = *found->second;
    entry.parts.window->present();
    if (placement_.setKeepAbove) placement_.setKeepAbove(*entry.parts.window, entry.staysOnTop);
}

void BrowserWindowController::setStaysOnTop(Entry& entry, bool on) {
    entry.staysOnTop = on;
    if (placement_.setKeepAbove) placement_.setKeepAbove(*entry.parts.window, on);
}

void BrowserWindowController::refresh(const Shortcut& shortcut, const URLTarget& target,
                                      std::shared_ptr<BrowserPage> page) {
    auto found = entries_.find(shortcut.id);
    if (found == entries_.end() || found->second->closing || !page) return;
    Entry& entry = *found->second;
    entry.parts.setTitle(PlainText::forDisplay(shortcut.name));
    if (entry.parts.content->page() != page) {
        // A new page (the account or privacy changed): the old one's view
        // leaves the window and its popup windows close.
        entry.parts.content->setPage(page);
        Lifetime::Token alive = life_.token();
        page->asksWhereToSaveDownloads = [this, alive] {
            return alive ? defaults().asksWhereToSaveDownloads : true;
        };
        page->loadIfNeeded();
        observePopup(shortcut.id);
    }
    followTitle(entry);
    applySettings(target, *page);
    setStaysOnTop(entry, target.staysOnTop);
    // Only a change of the library's own size resizes the window: another
    // edit leaves a size the window was given or the screen answered.
    const ContentSize size = target.resolved(defaults()).windowSize;
    const bool libraryResized = size != entry.librarySize;
    entry.librarySize = size;
    // Say the library's size goes from 800 by 600 to 1000 by 700 and the screen allows 1000 by
    // 650: awaitsAnswer makes settled() take 1000 by 650 as the applied size without queueing it.
    // A person's resize still pending wins, and the window is left alone.
    if (libraryResized && size != entry.lastAppliedSize && !pending_.count(shortcut.id)) {
        entry.lastAppliedSize = size;
        entry.awaitsAnswer = true;
        entry.parts.setContentSize(size);
    }
}

std::optional<ContentSize> BrowserWindowController::currentSize(ID<Shortcut> id) const {
    auto found = entries_.find(id);
    if (found == entries_.end()) return std::nullopt;
    return found->second->lastAppliedSize;
}

// Each allocation restarts the delay, so a drag settles once, after its last step. Coming back to
// the applied size cancels it, unless an answer is awaited: then even an equal size must settle,
// to clear the flag.
void BrowserWindowController::allocated(ID<Shortcut> id, ContentSize size) {
    auto found = entries_.find(id);
    if (found == entries_.end() || found->second->closing) return;
    Entry& entry = *found->second;
    entry.allocated = size;
    entry.settle.cancel();
    if (size == entry.lastAppliedSize && !entry.awaitsAnswer) return;
    entry.settle = executor_.postAfter(life_, resizeSettleDelay, [this, id] { settled(id); });
}

void BrowserWindowController::settled(ID<Shortcut> id) {
    auto found = entries_.find(id);
    if (found == entries_.end()) return;
    Entry& entry = *found->second;
    entry.settle.cancel();
    if (!entry.allocated) return;
    if (entry.awaitsAnswer) {
        // Only a person's resize writes a size.
        entry.awaitsAnswer = false;
        entry.lastAppliedSize = *entry.allocated;
        return;
    }
    if (*entry.allocated == entry.lastAppliedSize) return;
    entry.lastAppliedSize = *entry.allocated;
    // Reached only by a size nobody here asked for: a window applied at 800 by 600 and dragged to
    // 900 by 640 queues 900 by 640.
    pending_[id] = *entry.allocated;
}

void BrowserWindowController::close(ID<Shortcut> id) {
    auto found = entries_.find(id);
    if (found == entries_.end() || found->second->closing) return;
    // Goes through the window's close request, so closing() runs as it does when the person closes
    // the window.
    found->second->parts.window->close();
}

void BrowserWindowController::releasePage(ID<Shortcut> id) {
    auto found = entries_.find(id);
    if (found == entries_.end() || found->second->closing) return;
    Entry& entry = *found->second;
    // Set before the close, since closing() passes it on to closePopupWindows(). The page is taken
    // out first too, so closing() finds none and does not report a private page as closed.
    entry.released = true;
    entry.parts.content->setPage(nullptr);
    entry.parts.window->close();
}

// First half of a close, run inside the window's own signal. The entry, and the window with it,
// must therefore stay until closed() runs later. The position is read here while the window still
// exists.
bool BrowserWindowController::closing(ID<Shortcut> id) {
    auto found = entries_.find(id);
    if (found == entries_.end() || found->second->closing) return false;
    Entry& entry = *found->second;
    if (placement_.topLeft) {
        if (auto topLeft = placement_.topLeft(*entry.parts.window)) places_.remember(id, *topLeft);
    }
    // A size the person left a moment ago counts.
    if (entry.allocated && *entry.allocated != entry.lastAppliedSize) settled(id);
    entry.closing = true;
    entry.settle.cancel();
    const std::shared_ptr<BrowserPage>& page = entry.parts.content->page();
    // Read before setPage(nullptr) below lets the page go; closed() needs it when the page is no
    // longer at hand.
    entry.wasPrivate = page && page->key().isPrivate;
    entry.parts.content->setPage(nullptr);
    entry.titleConnection.disconnect();
    for (sigc::connection& connection : entry.popupWatch) connection.disconnect();
    entry.popupWatch.clear();
    closePopupWindows(id, nullptr, !entry.released);
    later([id](BrowserWindowController& self) { self.closed(id); });
    return false;
}

// Second half of a close. show() and closeWindows() may call it early; the task posted by
// closing() then finds no entry, or a new window that is not closing, and does nothing.
void BrowserWindowController::closed(ID<Shortcut> id) {
    auto found = entries_.find(id);
    if (found == entries_.end() || !found->second->closing) return;
    const bool wasPrivate = found->second->wasPrivate;
    entries_.erase(found);
    // Told after the erase, so the set no longer holds this shortcut.
    if (onPinnedChanged) onPinnedChanged(shortcutsWithWindows());
    if (wasPrivate && onClosedPrivatePage) onClosedPrivatePage(id);
    persistPending();
}

void BrowserWindowController::closeWindows(ID<Session> sessionID) {
    // Collected first, because closed() erases from entries_ and would upset a loop over it.
    std::vector<ID<Shortcut>> closing;
    for (const auto& [id, entry] : entries_) {
        const std::shared_ptr<BrowserPage>& page = entry->parts.content->page();
        if (!entry->closing && page && page->key().sessionID == sessionID) closing.push_back(id);
    }
    // Finished at once, so their pages are no longer pinned on return.
    for (ID<Shortcut> id : closing) {
        close(id);
        closed(id);
    }
}

void BrowserWindowController::persistPending() {
    if (pending_.empty()) return;
    std::unordered_map<ID<Shortcut>, ContentSize> taken;
    // Emptied before the store is changed, so a call that comes back here during the change finds
    // nothing to write twice.
    taken.swap(pending_);
    store_.mutate([&taken](Library& library) {
        for (const auto& [id, size] : taken) library.setWindowSize(id, size);
    });
}

// A window that is closing still counts until closed() erases its entry.
std::unordered_set<ID<Shortcut>> BrowserWindowController::shortcutsWithWindows() const {
    std::unordered_set<ID<Shortcut>> ids;
    for (const auto& [id, entry] : entries_) ids.insert(id);
    return ids;
}

// The pointer is only lent: it ends with the entry, so it should not be kept across a close.
Gtk::Window* BrowserWindowController::window(ID<Shortcut> id) const {
    auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second->parts.window.get();
}

BrowserPageViewController* BrowserWindowController::content(ID<Shortcut> id) const {
    auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second->parts.content.get();
}

} // namespace vellquin
