// Popup windows: the first popup a window's page opens gets a window of
// its own over the main window; later ones are its tabs.
#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/BrowserWindowController.hpp"
#include "Features/Browser/BrowserWindowParts.hpp"
#include "Support/PlainText.hpp"

#include <gdkmm/surface.h>

#include <algorithm>

namespace vellquin {

void BrowserWindowController::observePopup(ID<Shortcut> id) {
    auto found = entries_.find(id);
    if (found == entries_.end() || found->second->closing) return;
    Entry& entry = *found->second;
    const std::shared_ptr<BrowserPage>& page = entry.parts.content->page();
    if (!page) return;
    std::shared_ptr<BrowserPage> current = page->popup();
    watchPopup(entry, current);
    closePopupWindows(id, current, true);
    if (!current || !current->isReadyToShow()) return;
    const bool shown = std::any_of(popups_.begin(), popups_.end(), [&](const std::unique_ptr<PopupEntry>& popup) {
        return popup->shortcutID == id && popup->page == current && !popup->closing;
    });
    if (!shown) openPopupWindow(current, entry, id);
}

void BrowserWindowController::watchPopup(Entry& entry, const std::shared_ptr<BrowserPage>& current) {
    for (sigc::connection& connection : entry.popupWatch) connection.disconnect();
    entry.popupWatch.clear();
    const std::shared_ptr<BrowserPage>& page = entry.parts.content->page();
    const ID<Shortcut> id = page->shortcutID();
    // A change of the popup is acted on in a later turn, once it is
    // complete; its readiness is watched at once.
    Lifetime::Token alive = life_.token();
    entry.popupWatch.push_back(page->popupChanged().connect([this, alive, id] {
        if (!alive) return;
        auto found = entries_.find(id);
        if (found == entries_.end() || found->second->closing) return;
        Entry& changed = *found->second;
        if (const std::shared_ptr<BrowserPage>& opener = changed.parts.content->page()) {
            watchReadiness(changed, opener->popup());
        }
        later([id](BrowserWindowController& c) { c.observePopup(id); });
    }));
    watchReadiness(entry, current);
}

void BrowserWindowController::watchReadiness(Entry& entry, const std::shared_ptr<BrowserPage>& popup) {
    if (!popup || popup->isReadyToShow()) return;
    // A popup ready to show gets its window at once: a later turn waits
    // behind the work of the pages loading meanwhile, which kept a link's
    // popup back for seconds.
    entry.popupWatch.push_back(popup->readyToShowChanged().connect([this, alive = life_.token(),
                                                                    id = popup->shortcutID()] {
        if (alive) observePopup(id);
    }));
}

void BrowserWindowController::openPopupWindow(const std::shared_ptr<BrowserPage>& popup, Entry& opener,
                                              ID<Shortcut> id) {
    auto entry = std::make_unique<PopupEntry>(makeView(true), popupOverhead_, executor_, popup, id);
    PopupEntry* made = entry.get();
    // The engine gives a popup that asks for no size its opener's window
    // frame; that is no size asked for.
    std::optional<ContentSize> requested = popup->requestedSize();
    if (Glib::RefPtr<Gdk::Surface> surface = opener.parts.window->get_surface(); surface && requested) {
        if (*requested == ContentSize{static_cast<double>(surface->get_width()),
                                      static_cast<double>(surface->get_height())}) {
            requested.reset();
        }
    }
    // The size a page asks for is its own: the popup's toolbar comes on top.
    if (requested) requested->height += BrowserPageViewController::chromeHeight(false, 0);
    const ContentSize size = BrowserWindowPlacement::popupSize(requested);
    made->parts.setTitle(PlainText::forDisplay(popup->title()));
    made->parts.setContentSize(size);
    made->parts.content->setPage(popup);
    std::weak_ptr<BrowserPage> weakPopup = popup;
    made->titleConnection = popup->titleChanged().connect([made, weakPopup] {
        if (auto shown = weakPopup.lock()) made->parts.setTitle(PlainText::forDisplay(shown->title()));
    });
    Lifetime::Token alive = life_.token();
    made->parts.window->signal_close_request().connect(
        [this, alive, made] {
            if (alive) popupClosing(made);
            return false;
        },
        false);
    addKeyController(*made->parts.window);
    popups_.push_back(std::move(entry));

    Gtk::Window& openerWindow = *opener.parts.window;
    made->parts.window->present();
    if (placement_.topLeft && placement_.moveTo) {
        std::optional<X11Placement::Point> topLeft = opener.justPlacedAt;
        if (!topLeft) topLeft = placement_.topLeft(openerWindow);
        if (topLeft) {
            int width = openerWindow.get_width();
            int height = openerWindow.get_height();
            if (opener.justPlacedAt || width <= 0 || height <= 0) {
                const BrowserWindowParts::Frame size = opener.parts.frameSize(opener.lastAppliedSize);
                width = size.width;
                height = size.height;
            }
            const X11Placement::Rect frame{topLeft->x, topLeft->y, width, height};
            const BrowserWindowParts::Frame own = made->parts.frameSize(size);
            placement_.moveTo(*made->parts.window, BrowserWindowPlacement::popupTopLeft(frame, own.width, own.height));
        }
    }
    if (placement_.setKeepAbove) placement_.setKeepAbove(*made->parts.window, opener.staysOnTop);
}

void BrowserWindowController::closePopupWindows(ID<Shortcut> id, const std::shared_ptr<BrowserPage>& keep,
                                                bool endPages) {
    std::vector<PopupEntry*> closing;
    for (const std::unique_ptr<PopupEntry>& popup : popups_) {
        if (popup->shortcutID == id && popup->page != keep && !popup->closing) closing.push_back(popup.get());
    }
    for (PopupEntry* popup : closing) {
        popup->endsPage = endPages;
        popup->parts.window->close();
    }
}

bool BrowserWindowController::popupClosing(PopupEntry* entry) {
    if (entry->closing) return false;
    entry->closing = true;
    entry->parts.content->setPage(nullptr);
    entry->titleConnection.disconnect();
    later([entry](BrowserWindowController& self) {
        auto found = std::find_if(self.popups_.begin(), self.popups_.end(),
                                  [entry](const std::unique_ptr<PopupEntry>& popup) { return popup.get() == entry; });
        if (found == self.popups_.end()) return;
        std::shared_ptr<BrowserPage> page = entry->page;
        const bool ends = entry->endsPage;
        self.popups_.erase(found);
        // Only while it is still its opener's popup: another one may have
        // taken its place, which this must not end.
        std::shared_ptr<BrowserPage> opener = page->opener();
        if (ends && opener && opener->popup() == page) page->closePopup();
    });
    return false;
}

std::vector<Gtk::Window*> BrowserWindowController::popupWindows() const {
    std::vector<Gtk::Window*> windows;
    for (const std::unique_ptr<PopupEntry>& popup : popups_) {
        if (!popup->closing) windows.push_back(popup->parts.window.get());
    }
    return windows;
}

} // namespace vellquin
