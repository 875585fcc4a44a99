/*
 * Shows one page of a shortcut's chain at a time below the toolbar, with the wait note, dialogs
 * and link preview stacked over the web area. A new page or a changed popup leads to
 * observePopups, which rebuilds the tab list and picks the page to show; swap then exchanges the
 * web view and the signal connections. Choosing a tab goes through select to the same swap. The
 * pass methods each copy one part of the displayed page's state into the widgets, both on a signal
 * and once after a swap, so they must cope with there being no page.
 */
#include "Features/Browser/BrowserPageViewController.hpp"

#include "Features/Browser/BrowserDialogView.hpp"
#include "Features/Browser/BrowserPage.hpp"
#include "Platform/Log.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Layout.hpp"

#include <gtkmm/root.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace vellquin {

// The find row and the tab strip count only while they show. With one tab and no search the height
// is toolbar plus load bar; a second tab adds the strip, the same limit of two that refreshChrome
// uses.
int BrowserPageViewController::chromeHeight(bool finding, std::size_t tabCount) {
    int height = BrowserChromeView::toolbarHeight + BrowserChromeView::loadBarHeight;
    if (finding) height += BrowserChromeView::findRowHeight;
    if (tabCount >= 2) height += BrowserChromeView::tabStripHeight;
    return height;
}

// Keeps the chosen tab only while the number of tabs is unchanged; otherwise the last page of the
// chain comes forward. With tab 0 chosen, going from 2 to 3 tabs gives 2, and going from 3 to 2
// gives 1. The 0 for an empty list is not a valid index, so callers need at least one tab.
std::size_t BrowserPageViewController::tabToShow(std::optional<std::size_t> chosen, std::size_t tabCount,
                                                 std::size_t lastCount) {
    if (tabCount == 0) return 0;
    if (chosen && *chosen < tabCount && tabCount == lastCount) return *chosen;
    return tabCount - 1;
}

BrowserPageViewController::BrowserPageViewController(Executor& executor) : executor_(executor), chrome_(executor) {
    webAreaColour_ = Gtk::CssProvider::create();
    // One step above application priority, so this colour wins over the application's style sheet.
    // Added to this box's own context, the plain "box" rule does not colour other boxes.
    webArea_.get_style_context()->add_provider(webAreaColour_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    webArea_.set_hexpand(true);
    webArea_.set_vexpand(true);
    AccessibleNames::layout(*this);
    AccessibleNames::layout(webOverlay_);
    webOverlay_.set_child(webArea_);
    webOverlay_.set_vexpand(true);
    const Glib::RefPtr<Gtk::Builder> note = Layout::load("browser-wait-note.ui");
    waitNote_ = &Layout::widget<Gtk::Label>(note, "wait-note");
    // Overlays are drawn in the order they are added: the note lies below a dialog, and the link
    // preview above both.
    webOverlay_.add_overlay(*waitNote_);
    // The default maker of dialog views, which can be replaced. The view is managed, so it belongs
    // to the container it is put in and goes when dialogHost_ removes it.
    dialogView = [this](const std::shared_ptr<BrowserDialog>& dialog) {
        return Gtk::make_managed<BrowserDialogView>(dialog, executor_);
    };
    // The host fills the whole web area, so it must stay hidden while there is no dialog, or it
    // would lie between the person and the page.
    dialogHost_.set_visible(false);
    dialogHost_.set_hexpand(true);
    dialogHost_.set_vexpand(true);
    webOverlay_.add_overlay(dialogHost_);
    // Over the whole web area, always: it draws its label in its corner.
    webOverlay_.add_overlay(linkPreview_);
    column_.append(chrome_);
    column_.append(webOverlay_);
    set_child(column_);

    chrome_.isChosen = [this](const BrowserPage& page) { return displayed_.get() == &page; };
    chrome_.select = [this](const std::shared_ptr<BrowserPage>& page) { select(page); };
    chrome_.focusWeb = [this] { focusDisplayedWeb(); };
    // Gives the web area a colour before the first page arrives.
    themePass();
}

// The page can outlive this controller, so its signals are cut and its view is taken out of the
// box. A view that has since been placed elsewhere is left there.
BrowserPageViewController::~BrowserPageViewController() {
    for (sigc::connection& connection : popupConnections_) connection.disconnect();
    dropDisplayedConnections();
    if (displayed_) {
        Gtk::Widget& view = displayed_->webView().widget();
        if (view.get_parent() == &webArea_) webArea_.remove(view);
    }
}

// A null page is allowed and empties the display.
void BrowserPageViewController::setPage(std::shared_ptr<BrowserPage> page) {
    page_ = std::move(page);
    observePopups();
}

// Rebuilds everything that depends on the chain. It runs again whenever a page in the chain gains
// or loses its popup, so it first drops the old connections; otherwise each run would add another
// set.
void BrowserPageViewController::observePopups() {
    for (sigc::connection& connection : popupConnections_) connection.disconnect();
    popupConnections_.clear();
    if (!page_) {
        tabs_.clear();
        chosen_.reset();
        swap(nullptr);
        return;
    }
    // With popups shown elsewhere, the list holds just the page itself. Either way it has at least
    // one entry, as tabToShow needs.
    tabs_ = showsPopupsInPlace ? page_->chain() : std::vector<std::shared_ptr<BrowserPage>>{page_};
    if (showsPopupsInPlace) {
        for (const std::shared_ptr<BrowserPage>& tab : tabs_) {
            popupConnections_.push_back(
                tab->popupChanged().connect(sigc::mem_fun(*this, &BrowserPageViewController::observePopups)));
        }
    }
    // The chosen page is looked up by identity, since its position may differ in the new list. If
    // it has left the chain, no choice remains.
    std::optional<std::size_t> chosenAt;
    if (auto found = std::find(tabs_.begin(), tabs_.end(), chosen_); chosen_ && found != tabs_.end()) {
        chosenAt = static_cast<std::size_t>(found - tabs_.begin());
    }
    // displayedCount_ must still hold the previous count here. Updated first, it would always
    // equal the new one, and a newly opened tab would not come forward.
    std::shared_ptr<BrowserPage> shown = tabs_[tabToShow(chosenAt, tabs_.size(), displayedCount_)];
    displayedCount_ = tabs_.size();
    // The same page stays, so only the toolbar and tabs are refreshed. A swap would take its view
    // out and put it back, and would move the focus.
    if (displayed_ == shown) {
        refreshChrome();
        return;
    }
    chosen_ = shown;
    swap(shown);
    focusDisplayedWeb();
}

// Replaces the displayed page, or clears the area for null. The old page's connections are cut
// while displayed_ still holds it, because one handler keeps a reference to its view.
void BrowserPageViewController::swap(std::shared_ptr<BrowserPage> next) {
    if (displayed_) {
        dropDisplayedConnections();
        Gtk::Widget& view = displayed_->webView().widget();
        if (view.get_parent() == &webArea_) webArea_.remove(view);
    }
    displayed_ = std::move(next);
    // Forgets which view was described, so the next one gets its description even if the words are
    // the same.
    describedView_ = nullptr;
    if (!displayed_) {
        chrome_.clear();
        // dialogPass does nothing without a page, so the host is hidden here.
        dialogHost_.set_visible(false);
        themePass();
        hoveredLinkPass();
        waitPass();
        return;
    }
    displayed_->opensTabs = showsPopupsInPlace;
    Gtk::Widget& view = displayed_->webView().widget();
    // Only a view without a parent is adopted. A widget can have one parent, and a page shown
    // elsewhere keeps its place there.
    if (!view.get_parent()) {
        view.set_hexpand(true);
        view.set_vexpand(true);
        webArea_.append(view);
    } else if (view.get_parent() != &webArea_) {
        Log::browser().error("a page shown in another place is not taken from it");
    }
    refreshChrome();
    BrowserPage& page = *displayed_;
    displayedConnections_ = {
        page.dialogChanged().connect(sigc::mem_fun(*this, &BrowserPageViewController::dialogPass)),
        page.themeColorChanged().connect(sigc::mem_fun(*this, &BrowserPageViewController::themePass)),
        page.hoveredLinkChanged().connect(sigc::mem_fun(*this, &BrowserPageViewController::hoveredLinkPass)),
        page.waitsForRulesChanged().connect(sigc::mem_fun(*this, &BrowserPageViewController::waitPass)),
        page.waitNoteChanged().connect(sigc::mem_fun(*this, &BrowserPageViewController::waitPass)),
        page.titleChanged().connect(sigc::mem_fun(*this, &BrowserPageViewController::titlePass)),
        // Shown with its window, which gives it the keyboard it was given.
        view.signal_map().connect([&view] { AccessibleNames::tellBeforeFocus(view); }, true),
    };
    // The signals report later changes only, so each pass runs once for the state the page already
    // has.
    titlePass();
    dialogPass();
    themePass();
    hoveredLinkPass();
    waitPass();
    queue_resize();
}

void BrowserPageViewController::dropDisplayedConnections() {
    for (sigc::connection& connection : displayedConnections_) connection.disconnect();
    displayedConnections_.clear();
}

// Binds the toolbar to the displayed page. The shortcut's ID is copied into the callbacks, while
// menuRows and account are looked up at each call, so they may be set later or be missing.
void BrowserPageViewController::refreshChrome() {
    if (!displayed_) {
        chrome_.clear();
        return;
    }
    const ID<Shortcut> shortcut = displayed_->shortcutID();
    chrome_.menuRows = [this, shortcut] {
        return menuRows ? menuRows(shortcut) : std::vector<ShortcutMenu::Row>{};
    };
    chrome_.account = [this, shortcut] { return account ? account(shortcut) : BrowserAccount{}; };
    chrome_.show(displayed_, tabs_.size() >= 2 ? tabs_ : std::vector<std::shared_ptr<BrowserPage>>{});
    queue_resize();
}

// Ignores a page that is already shown or is no longer in the chain, so a late request cannot
// bring back a closed tab.
void BrowserPageViewController::select(const std::shared_ptr<BrowserPage>& page) {
    if (!page || page == displayed_) return;
    if (std::find(tabs_.begin(), tabs_.end(), page) == tabs_.end()) return;
    chosen_ = page;
    swap(page);
    focusDisplayedWeb();
}

void BrowserPageViewController::selectNeighbour(int step) {
    const auto count = static_cast<std::ptrdiff_t>(tabs_.size());
    auto found = std::find(tabs_.begin(), tabs_.end(), displayed_);
    if (count < 2 || found == tabs_.end()) return;
    // Wraps at both ends. Adding count keeps the sum from going negative: with 3 tabs, position 0
    // and step -1, (0 - 1 + 3) % 3 gives 2.
    const std::ptrdiff_t at = ((found - tabs_.begin()) + step % count + count) % count;
    select(tabs_[static_cast<std::size_t>(at)]);
}

void BrowserPageViewController::focusAddress() {
    // The displayed page's field, also when that is a popup's tab.
    const std::shared_ptr<BrowserPage>& target = displayed_ ? displayed_ : page_;
    if (target) target->setAddressFocusRequest(target->addressFocusRequest() + 1);
}

// Switches the keyboard between toolbar and page. Focus outside the toolbar, or none at all, goes
// to the address field; focus inside it goes to an open dialog first and otherwise to the web
// view.
void BrowserPageViewController::switchPane() {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window || !displayed_) return;
    const Gtk::Widget* focus = window->get_focus();
    // A widget does not count as its own ancestor, so the toolbar itself is compared separately.
    if (!focus || (focus != &chrome_ && !focus->is_ancestor(chrome_))) {
        focusAddress();
        return;
    }
    // A question over the page is where the page's keys go.
    if (dialogHost_.get_visible() && dialogHost_.child_focus(Gtk::DirectionType::TAB_FORWARD)) return;
    focusDisplayedWeb();
}

// Does nothing outside a window or when the view sits in another container, so callers need not
// check either.
void BrowserPageViewController::focusDisplayedWeb() {
    if (!displayed_ || !get_root()) return;
    Gtk::Widget& view = displayed_->webView().widget();
    if (view.get_parent() != &webArea_) return;
    // Described since it showed: told first, or its words are read twice.
    AccessibleNames::tellBeforeFocus(view);
    view.grab_focus();
}

void BrowserPageViewController::dialogPass() {
    if (!displayed_) return;
    if (std::shared_ptr<BrowserDialog> dialog = displayed_->dialog()) {
        Gtk::Widget* view = dialogView ? dialogView(dialog) : nullptr;
        // Without a view to show, the host keeps what it had.
        if (!view) return;
        while (Gtk::Widget* child = dialogHost_.get_first_child()) dialogHost_.remove(*child);
        dialogHost_.append(*view);
        dialogHost_.set_visible(true);
        if (get_root()) dialogHost_.child_focus(Gtk::DirectionType::TAB_FORWARD);
        return;
    }
    // A hidden host means no dialog was just closed; stopping here keeps the focus where the
    // person has it.
    if (!dialogHost_.get_visible()) return;
    dialogHost_.set_visible(false);
    while (Gtk::Widget* child = dialogHost_.get_first_child()) dialogHost_.remove(*child);
    focusDisplayedWeb();
}

void BrowserPageViewController::themePass() {
    std::string css = "box { background-color: ";
    css += BrowserChromeView::backgroundColour(displayed_ ? displayed_->themeColor() : std::nullopt);
    css += "; }";
    // Loading replaces the provider's earlier rule, so colours do not pile up from page to page.
    webAreaColour_->load_from_data(css);
}

void BrowserPageViewController::hoveredLinkPass() {
    const std::optional<std::string> link = displayed_ ? displayed_->hoveredLink() : std::nullopt;
    linkPreview_.setLink(link ? *link : std::string());
}

// The web view holds the focus: unnamed, a screen reader read its type.
void BrowserPageViewController::titlePass() {
    if (!displayed_) return;
    const std::string& title = displayed_->title();
    // A page without a title still gets a name to be read by.
    AccessibleNames::name(displayed_->webView().widget(), title.empty() ? "Page" : title);
    describePass();
}

// Tab and Shift+Tab stay in the page: how to leave it is said with it.
// WebKit hands a screen reader the page's own objects through GTK's AT-SPI
// socket, which GTK 4.14 brought; before it the page reads as one empty
// text, and the person is told. A load that waits for the blocking rules
// shows why only over the page: the focus landing on it says it too.
void BrowserPageViewController::describePass() {
    if (!displayed_) return;
    // Asks the GTK library in use at run time, once: null means it is at least 4.14.
    static const bool readable = gtk_check_version(4, 14, 0) == nullptr;
    std::string words = readable ? "F6 moves to the toolbar"
                                 : "A screen reader cannot read the page here. F6 moves to the toolbar";
    if (displayed_->waitsForRules()) {
        // Its first line: the seconds after it change while it is read.
        const std::string& note = displayed_->waitNote();
        // With a note of "A", a line break and "12 s", the words become "A F6 moves to the
        // toolbar". A note without a line break is taken whole.
        words = note.substr(0, note.find('\n')) + " " + words;
    }
    Gtk::Widget& view = displayed_->webView().widget();
    // Given again unchanged, a description is read again as changed.
    if (&view == describedView_ && words == described_) return;
    describedView_ = &view;
    described_ = words;
    AccessibleNames::describe(view, words);
}

// The label is written only when its text differs. The description follows last, since its words
// depend on whether the page waits.
void BrowserPageViewController::waitPass() {
    const bool waits = displayed_ && displayed_->waitsForRules();
    if (waits && !displayed_->waitNote().empty() && waitNote_->get_text().raw() != displayed_->waitNote()) {
        waitNote_->set_text(displayed_->waitNote());
    }
    waitNote_->set_visible(waits);
    describePass();
}

// Covers the toolbar as well as the web area, being added to this widget and not to webOverlay_.
// The overlay is held as a plain pointer, so it must live until it is replaced or cleared with
// null.
void BrowserPageViewController::setResizeOverlay(Gtk::Widget* overlay) {
    if (resizeOverlay_) remove_overlay(*resizeOverlay_);
    resizeOverlay_ = overlay;
    if (overlay) add_overlay(*overlay);
}

void BrowserPageViewController::endResize(ContentSize size) {
    if (onResizeEnded) onResizeEnded(size);
}

} // namespace vellquin
