// The panel's edits, their writing, the library walk and the playback poll.
#include "Features/Browser/BrowserPopoverController.hpp"

#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/PanelRules.hpp"
#include "Features/Browser/PlayingPages.hpp"
#include "Storage/LibraryStore.hpp"

namespace vellquin {

// Edits are applied in the order they were recorded, so the last one on a field wins. The result
// is a value of its own, independent of the local shortcut copy that `target` points into.
std::optional<URLTarget> BrowserPopoverController::currentTarget(ID<Shortcut> id) const {
    std::optional<Shortcut> shortcut = store_.library().find(id);
    const URLTarget* target = shortcut ? shortcut->target.urlTarget() : nullptr;
    if (!target) return std::nullopt;
    auto pending = pendingChanges_.find(id);
    if (pending == pendingChanges_.end()) return *target;
    return target->applying(pending->second);
}

// The edit is queued first, so that currentTarget() already includes it when the live page is
// updated. An edit that need not be written at once still is when the panel is closed, because
// persistPending() holds back only while it shows.
void BrowserPopoverController::record(const ShortcutChange& change, ID<Shortcut> id) {
    pendingChanges_[id].push_back(change);
    std::optional<URLTarget> target = currentTarget(id);
    if (PageRef page = cachedPage(id); page && target) {
        page->apply(target->resolved(defaults()), module_.safariVersion(), appearance(), module_.blocker());
    }
    persistPending(PanelRules::writesAtOnce(change.kind()));
}

void BrowserPopoverController::persistPending(bool force) {
    if (!force && isShown()) return;
    if (flushOtherPendingWrites) flushOtherPendingWrites();
    // A forced write while the panel shows (a quit among them) takes the
    // shown page's visit along.
    if (isShown()) {
        noteShownVisit();
        noteShownSize();
    }
    // Tested only now, as noting the shown visit and size above can add the first pending entry.
    if (pendingSizes_.empty() && pendingVisits_.empty() && pendingChanges_.empty()) return;
    // The members are emptied before the store is touched, so anything recorded during the
    // mutation starts a new batch instead of being cleared with this one.
    auto sizes = std::move(pendingSizes_);
    auto visits = std::move(pendingVisits_);
    auto changes = std::move(pendingChanges_);
    pendingSizes_.clear();
    pendingVisits_.clear();
    pendingChanges_.clear();
    store_.mutate([&](Library& library) {
        for (const auto& [id, size] : sizes) library.setPopoverSize(id, size);
        for (const auto& [id, address] : visits) library.setLastVisitedURL(id, address);
        for (const auto& [id, list] : changes) {
            for (const ShortcutChange& change : list) library.apply(change, id);
        }
    });
}

void BrowserPopoverController::zoom(BrowserKeyCommands::Command command, BrowserPage& page) {
    const double current = page.applied() ? page.applied()->pageZoom : 1.0;
    // The outer optional says whether the command changes anything; an empty inner value is still
    // recorded as an edit.
    std::optional<std::optional<double>> next = PanelRules::zoomChange(command, current, defaults().pageZoom);
    if (next) record(ShortcutChange::pageZoom(*next), page.shortcutID());
}

void BrowserPopoverController::scheduleWalk() {
    // Changes before the walk runs share it; it reads the state of its time.
    if (!started_ || walkPending_) return;
    // Cleared before walk() runs, so a change arriving during the walk posts another one.
    walkPending_ = true;
    executor_.post(life_, [this] {
        walkPending_ = false;
        walk();
    });
}

void BrowserPopoverController::walk() {
    const BrowsingDefaults current = defaults();
    // The copy is needed because drop() and page() alter the cache meanwhile; an id whose page has
    // gone by its turn is skipped.
    for (const ID<Shortcut>& id : std::vector<ID<Shortcut>>(cache_.ids())) {
        PageRef page = cachedPage(id);
        if (!page) continue;
        std::optional<Shortcut> shortcut = store_.library().find(id);
        // The pending edits count, so they never revert on the page.
        std::optional<URLTarget> target = currentTarget(id);
        if (!shortcut || !target || !target->supportsPopover()) {
            if (pinned_.contains(id) && onShortcutGone) onShortcutGone(id);
            // Forced, since a page without a usable shortcut must go even if it is pinned; its
            // window is told first.
            drop(id, true);
            continue;
        }
        const bool keyChanged = BrowserModule::key(*target) != page->key();
        if (pinned_.contains(id)) {
            // The window's page moves to its new store with it.
            PageRef shown = keyChanged ? this->page(*shortcut, *target) : page;
            if (keyChanged) shown->loadIfNeeded();
            // The window's owner applies the target to the page, so the apply() at the end of the
            // loop is passed over.
            if (onWindowedPageChanged) onWindowedPageChanged(*shortcut, *target, shown);
            continue;
        }
        if (keyChanged) {
            if (shownShortcutID_ == id) {
                // page() tears down the old page and caches the new one, which is put into the
                // content before it starts loading.
                PageRef rebuilt = this->page(*shortcut, *target);
                content_.setPage(rebuilt);
                rebuilt->loadIfNeeded();
            } else {
                // No successor is made for a page the panel does not show; page() builds one when
                // the shortcut is next opened.
                drop(id, false);
            }
            continue;
        }
        page->apply(target->resolved(current), module_.safariVersion(), appearance(), module_.blocker());
    }
}

// Each timer fires once and sets the next after its poll, so polls never overlap.
void BrowserPopoverController::schedulePlayback() {
    playbackTick_ = executor_.postAfter(life_, seconds(playbackInterval), [this] {
        refreshPlayback();
        schedulePlayback();
    });
}

void BrowserPopoverController::refreshPlayback() {
    std::unordered_set<ID<Shortcut>> playing;
    for (const ID<Shortcut>& id : cache_.ids()) {
        PageRef page = cachedPage(id);
        if (!page) continue;
        page->refreshPlaybackState();
        if (page->isPlayingMedia()) playing.insert(id);
    }
    // The full set replaces single updates: a page that has stopped or left the cache is simply
    // absent from it.
    module_.playingPages().update(std::move(playing));
}

} // namespace vellquin
