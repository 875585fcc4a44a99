/*
 * Runs the browser's bar: tab strip, address field, navigation buttons, marks, find row and load
 * bar. show() binds one page at a time; the page's signals lead to the update methods, which read
 * its state afresh and also cope with no page. Clicks and typed addresses go back to the page
 * directly, while choosing a tab and focusing the web view go through callbacks the owner sets.
 * Work that must wait for layout or focus to settle is posted under life_, which ends in the
 * destructor before the page is unbound.
 */
#include "Features/Browser/BrowserChromeView.hpp"

#include "Features/Browser/BrowserPage.hpp"
#include "Features/Browser/ChromeColours.hpp"
#include "Links/WebAddress.hpp"
#include "Platform/MenuModel.hpp"
#include "Support/Contrast.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/Layout.hpp"
#include "UI/SymbolImage.hpp"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/label.h>
#include <gtkmm/root.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>
#include <giomm/menu.h>
#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>

namespace vellquin {

namespace {

// A box whose natural width stops at a cap, so a long label in it ends in
// its ellipsis there while a short one keeps its own width.
class CappedWidthBox : public Gtk::Box {
public:
    CappedWidthBox(Gtk::Orientation orientation, int spacing, int cap)
        : Gtk::Box(orientation, spacing), cap_(cap) {}

protected:
    // The minimum is capped first, so that clamp's lower bound cannot exceed its upper one. With a
    // cap of 200, a minimum of 40 and a natural width of 500 become 40 and 200; a natural width of
    // 80 stays 80. Heights are left as the box measures them.
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        Gtk::Box::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            minimum = std::min(minimum, cap_);
            natural = std::clamp(natural, minimum, cap_);
        }
    }

private:
    int cap_;
};

} // namespace

void BrowserChromeView::symbol(Gtk::Button& button, const char* symbol) {
    button.set_child(*Gtk::make_managed<SymbolImage>(symbol, 14, 22));
}

std::string BrowserChromeView::closeTabName(std::string_view title) {
    return "Close Tab \u201C" + std::string(title) + "\u201D";
}

// The bar is dark when the ink chosen for its colour is opaque white. The theme colour's alpha is
// replaced by 1 before asking. No theme colour gives no answer, which callers treat differently
// from a light bar.
std::optional<bool> BrowserChromeView::isDarkBar(const std::optional<CSSColor>& themeColor) {
    if (!themeColor) return std::nullopt;
    return Contrast::ink(CSSColor(themeColor->red, themeColor->green, themeColor->blue, 1)) == CSSColor(1, 1, 1, 1);
}

// Without a theme colour this is a name that GTK's style sheets resolve, not a hex value.
std::string BrowserChromeView::backgroundColour(const std::optional<CSSColor>& themeColor) {
    if (!themeColor) return "@theme_bg_color";
    return ChromeColours::hex(*themeColor);
}

// Only web addresses and "about:blank" may be opened from the field. Anything else, including text
// that does not normalize, gives nothing, and submitAddress then leaves the field as it is.
std::optional<URL> BrowserChromeView::addressDestination(std::string_view typed) {
    std::optional<URL> url = WebAddress::normalize(typed);
    if (!url) return std::nullopt;
    std::optional<std::string> scheme = url->schemeLowercased();
    if (scheme == "http" || scheme == "https") return url;
    // Six characters are "about:", so "about:blank" leaves "blank" and passes, while
    // "about:blank#x" leaves "blank#x" and is refused.
    if (scheme == "about" && url->text().substr(6) == "blank") return url;
    return std::nullopt;
}

// An entry without a title is listed by its address. The cap is the one showHistory uses, so a
// title's index is also the index of its history item.
std::vector<std::string> BrowserChromeView::historyTitles(const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> titles;
    for (const HistoryEntry& entry : entries) {
        if (titles.size() == historyLimit) break;
        titles.push_back(entry.title.empty() ? entry.address : entry.title);
    }
    return titles;
}

BrowserChromeView::BrowserChromeView(Executor& executor)
    : BrowserChromeView(Layout::load("browser-chrome.ui"), executor) {}

// Binds the members to the layout's widgets, connects them, and ends in clear(), so a new bar
// starts in the same state as one whose page was taken away.
BrowserChromeView::BrowserChromeView(const Glib::RefPtr<Gtk::Builder>& layout, Executor& executor)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), tabStrip_(Layout::widget<Gtk::ScrolledWindow>(layout, "tab-strip")),
      tabRow_(Layout::widget<Gtk::Box>(layout, "tab-row")), toolbar_(Layout::widget<Gtk::Box>(layout, "toolbar")),
      close_(Layout::widget<Gtk::Button>(layout, "close")), back_(Layout::widget<Gtk::Button>(layout, "back")),
      forward_(Layout::widget<Gtk::Button>(layout, "forward")), home_(Layout::widget<Gtk::Button>(layout, "home")),
      addressBox_(Layout::widget<Gtk::Box>(layout, "address-box")), address_(Layout::widget<Gtk::Entry>(layout, "address")),
      reload_(Layout::widget<Gtk::Button>(layout, "reload")),
      downloadsSlot_(Layout::widget<Gtk::Box>(layout, "downloads-slot")),
      accountSlot_(Layout::widget<Gtk::Box>(layout, "account-slot")),
      moreMenuSlot_(Layout::widget<Gtk::Box>(layout, "more-menu-slot")),
      findRow_(Layout::widget<Gtk::Box>(layout, "find-row")), loadBar_(Layout::widget<Gtk::DrawingArea>(layout, "load-bar")),
      executor_(executor) {
    add_css_class("browser-chrome");
    // The bar's colours reach what is inside it (the address's text, the
    // find row's words), which a provider of the bar's own would not: so
    // its rules are the display's, for this bar's own class.
    static unsigned bars = 0;
    // The number makes the class unique to this bar: the first gets "browser-chrome-1", the second
    // "browser-chrome-2". Without it, bars on one display would take each other's colours.
    colourClass_ = "browser-chrome-" + std::to_string(++bars);
    add_css_class(colourClass_);
    set_vexpand(false);
    background_ = Gtk::CssProvider::create();
    // One step above the application's priority, so these rules win over its style sheet. The
    // display holds the provider until the destructor removes it.
    Gtk::StyleContext::add_provider_for_display(get_display(), background_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    // The theme's colours change with the appearance.
    if (auto settings = Gtk::Settings::get_default()) {
        themeWatch_ = settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(
            [this] { updateColours(); });
    }

    // The rows' heights are the ones the page view lays out with.
    tabStrip_.set_size_request(-1, tabStripHeight);
    AccessibleNames::scroller(tabStrip_, "Tabs");
    toolbar_.set_size_request(-1, toolbarHeight);
    findRow_.set_size_request(-1, findRowHeight);
    loadBar_.set_content_height(loadBarHeight);

    // The strip's extent changes while it is laid out (a tab added, a new
    // tab's title arriving and widening it), when a scroll would not move
    // the tabs: the chosen one is revealed just after, so it stays in view.
    // The wheel moves the strip without changing its extent.
    tabStrip_.get_hadjustment()->signal_changed().connect([this] {
        if (tabs_.empty()) return;
        revealsChosenTab_ = true;
        // A layout may change the extent several times in a row; cancelling the earlier task
        // leaves one reveal.
        reveal_.cancel();
        reveal_ = executor_.post(life_, [this] { revealChosenTab(); });
    });
    // The plain wheel scrolls the strip sideways, as Shift and the wheel do.
    auto wheel = Gtk::EventControllerScroll::create();
    wheel->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
    // Capturing lets this handler see the wheel before the scrolled window inside the strip's own
    // handling does.
    wheel->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    wheel->signal_scroll().connect(
        [this, wheel = wheel.get()](double, double dy) {
            Glib::RefPtr<Gtk::Adjustment> strip = tabStrip_.get_hadjustment();
            // A notch moves one tab's width; smooth scrolling comes in pixels.
            const double step = gtk_event_controller_scroll_get_unit(wheel->gobj()) == GDK_SCROLL_UNIT_WHEEL
                                    ? dy * tabTitleCap
                                    : dy;
            // The furthest position is the extent less the visible width. With an extent of 900
            // and 300 visible, a step of 200 from 550 stops at 600.
            strip->set_value(std::clamp(strip->get_value() + step, strip->get_lower(),
                                        strip->get_upper() - strip->get_page_size()));
            return true;
        },
        false);
    tabStrip_.add_controller(wheel);
    append(tabStrip_);

    for (auto [button, name] : {std::pair{&close_, "xmark"}, {&back_, "chevron.left"}, {&forward_, "chevron.right"},
                                {&home_, "house"}}) {
        symbol(*button, name);
    }
    moreMenu_.setName("More");
    close_.signal_clicked().connect([this] {
        // The local copy keeps the page alive through the call, even if closing it makes the
        // chrome drop page_.
        if (std::shared_ptr<BrowserPage> page = page_) page->closePopup();
    });
    back_.signal_clicked().connect([this] {
        if (page_) page_->goBack();
    });
    forward_.signal_clicked().connect([this] {
        if (page_) page_->goForward();
    });
    home_.signal_clicked().connect([this] {
        // Home is the address in the page's key, wherever the page has browsed since.
        if (page_) page_->navigate(page_->key().url);
    });
    // A secondary click and a long press both open the button's history, so it can be reached by
    // mouse and by touch.
    for (auto [button, isBack] : {std::pair{&back_, true}, std::pair{&forward_, false}}) {
        auto secondary = Gtk::GestureClick::create();
        secondary->set_button(GDK_BUTTON_SECONDARY);
        secondary->signal_pressed().connect([this, isBack = isBack](int, double, double) { showHistory(isBack); });
        button->add_controller(secondary);
        auto hold = Gtk::GestureLongPress::create();
        hold->signal_pressed().connect([this, isBack = isBack](double, double) { showHistory(isBack); });
        button->add_controller(hold);
    }
    // A popover given a parent this way is not removed with the parent's other children; the
    // destructor has to unparent both.
    backMenu_.set_parent(back_);
    forwardMenu_.set_parent(forward_);
    backMenu_.set_has_arrow(false);
    forwardMenu_.set_has_arrow(false);
    actions_ = Gio::SimpleActionGroup::create();
    // The target is a row's position in historyItems_, as showHistory numbered it.
    actions_->add_action_with_parameter("history-to", Glib::VARIANT_TYPE_INT32, [this](const Glib::VariantBase& value) {
        const int index = Glib::VariantBase::cast_dynamic<Glib::Variant<int>>(value).get();
        // unbind() empties the items, so a row still on screen from an earlier page falls outside
        // the range and does nothing.
        if (!page_ || index < 0 || static_cast<std::size_t>(index) >= historyItems_.size()) return;
        page_->go(historyItems_[static_cast<std::size_t>(index)].get());
    });
    insert_action_group("chrome", actions_);

    address_.signal_activate().connect(sigc::mem_fun(*this, &BrowserChromeView::submitAddress));
    auto keys = Gtk::EventControllerKey::create();
    // Escape has to be caught before the entry's own key handling; the other keys pass on to it.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape) return false;
            escapeAddress();
            return true;
        },
        false);
    address_.add_controller(keys);
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect([this] { editingChanged(true); });
    focus->signal_leave().connect([this] { editingChanged(false); });
    address_.add_controller(focus);
    // One symbol whose drawing changes: GTK 4.8 reads a picture again
    // each time it is shown.
    reloadSymbol_ = Gtk::make_managed<SymbolImage>("arrow.clockwise", 11, 18);
    Layout::widget<Gtk::Box>(layout, "reload-symbols").append(*reloadSymbol_);
    // One button does both jobs, so the page is asked at the click whether it is loading.
    reload_.signal_clicked().connect([this] {
        if (!page_) return;
        if (page_->isLoading()) {
            page_->stop();
        } else {
            page_->reload();
        }
    });

    append(toolbar_);
    downloadsSlot_.append(downloadsMark_);
    accountSlot_.append(accountMark_);
    moreMenuSlot_.append(moreMenu_);
    // The owner's callback is asked each time the menu is built, so it may be set after
    // construction; until then the menu is empty.
    moreMenu_.rows = [this] {
        return menuRows ? ShortcutMenu::menuRows(menuRows()) : std::vector<MenuRow>{};
    };

    findRow_.append(findRowView_);
    append(findRow_);

    loadBar_.set_draw_func(sigc::mem_fun(*this, &BrowserChromeView::drawLoadBar));
    // The Stop/Reload button's name says the page is loading; GTK 4.8 gives
    // a value only to its own progress bars, so a drawing read as one would
    // say no amount.
    AccessibleNames::decorative(loadBar_);
    append(loadBar_);

    clear();
}

// The connections, the display's provider and the posted tasks all refer to this bar, so each is
// ended here. life_ ends first among the page's parts, before unbind() changes what a posted task
// would read.
BrowserChromeView::~BrowserChromeView() {
    themeWatch_.disconnect();
    Gtk::StyleContext::remove_provider_for_display(get_display(), background_);
    life_.end();
    unbind();
    backMenu_.unparent();
    forwardMenu_.unparent();
}

// The page is bound before the tabs are compared, as the later lines read page_ and tabs_
// together. The same page with the same tabs still refreshes the marks, because the chosen tab or
// the account may have changed.
void BrowserChromeView::show(std::shared_ptr<BrowserPage> page, Pages tabs) {
    if (!page) {
        clear();
        return;
    }
    if (page != page_) bind(std::move(page));
    if (tabs != tabs_) {
        tabs_ = std::move(tabs);
        buildTabs();
    } else {
        // The same tabs keep their widgets, and with them the strip's position and any focus
        // inside it.
        updateTabs();
    }
    accountMark_.show(account ? account() : BrowserAccount{});
    // With a strip, popups are closed from their tabs; this button serves a popup shown without
    // one.
    close_.set_visible(page_->isPopup() && tabs_.empty());
    home_.set_visible(!page_->isPopup());
    toolbar_.set_sensitive(true);
}

// unbind() comes first, so the colour and loading updates below find no page and fall back to the
// theme's colours and the Reload button.
void BrowserChromeView::clear() {
    unbind();
    tabs_.clear();
    buildTabs();
    // Not under the keyboard: a window closed by Ctrl+W in the address went
    // with "Selection deleted." said. The next page writes its own.
    if (!KeyboardFocus::isWithin(address_)) address_.set_text("");
    accountMark_.show(BrowserAccount{});
    toolbar_.set_sensitive(false);
    findRow_.set_visible(false);
    updateColours();
    updateLoading();
}

// The signals are disconnected before the page is released, as releasing it may destroy it.
// Passing null makes the downloads mark and the find row let go of the page too.
void BrowserChromeView::unbind() {
    for (sigc::connection& connection : pageConnections_) connection.disconnect();
    pageConnections_.clear();
    page_.reset();
    downloadsMark_.show(nullptr);
    findRowView_.show(nullptr);
    historyItems_.clear();
}

// Signals report only later changes, so the current state is read once after connecting. The page
// is taken by value, so it survives unbind() even when the caller's reference was the one being
// dropped.
void BrowserChromeView::bind(std::shared_ptr<BrowserPage> page) {
    unbind();
    page_ = std::move(page);
    BrowserPage& shown = *page_;
    pageConnections_ = {
        shown.urlChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::updateAddress)),
        shown.canGoBackChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::updateHistory)),
        shown.canGoForwardChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::updateHistory)),
        shown.isLoadingChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::updateLoading)),
        shown.progressChanged().connect([this] { loadBar_.queue_draw(); }),
        shown.themeColorChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::updateColours)),
        shown.isFindingChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::updateFinding)),
        shown.addressFocusRequestChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::focusRequested)),
    };
    downloadsMark_.show(page_);
    findRowView_.show(page_);
    // Another page: its own address, whatever the field held.
    address_.set_text(shown.url() ? shown.url()->text() : "");
    updateHistory();
    updateLoading();
    updateColours();
    updateFinding();
}

// Makes one box per page, holding the title button and, after the first tab, a close button.
// tabButtons_ runs parallel to tabs_, and updateTabs() finds the other widgets by their place: the
// tab is the button's parent, the cross its next sibling, and the label the first child of its
// content. Changing this arrangement means changing that method.
void BrowserChromeView::buildTabs() {
    for (sigc::connection& connection : tabConnections_) connection.disconnect();
    tabConnections_.clear();
    while (Gtk::Widget* child = tabRow_.get_first_child()) tabRow_.remove(*child);
    // These are plain pointers to widgets the row has just given up, so they must not outlive the
    // removal.
    tabButtons_.clear();
    for (std::size_t index = 0; index < tabs_.size(); ++index) {
        std::weak_ptr<BrowserPage> weak = tabs_[index];
        // The title and the close button side by side, never one inside
        // the other: a button in a button takes its click for its own.
        auto* tab = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
        tab->add_css_class("browser-tab");
        tab->set_valign(Gtk::Align::CENTER);
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->property_accessible_role() = Gtk::Accessible::Role::TAB;
        button->add_css_class("tab-title");
        button->set_focus_on_click(false);
        button->set_valign(Gtk::Align::CENTER);
        auto* content = Gtk::make_managed<CappedWidthBox>(Gtk::Orientation::HORIZONTAL, 3, tabTitleCap);
        auto* title = Gtk::make_managed<Gtk::Label>();
        title->set_use_markup(false);
        title->set_use_underline(false);
        title->set_single_line_mode(true);
        title->set_ellipsize(Pango::EllipsizeMode::END);
        // However many tabs, a title keeps a readable start; the strip
        // scrolls instead.
        title->set_width_chars(tabTitleChars);
        title->set_xalign(0);
        content->append(*title);
        button->set_child(*content);
        // The click holds its page weakly, so a button does not prolong a page's life; a page that
        // is gone is not selected.
        button->signal_clicked().connect([this, weak] {
            std::shared_ptr<BrowserPage> page = weak.lock();
            if (page && select) select(page);
        });
        tab->append(*button);
        // The first tab gets no close button, so updateTabs() must expect a missing sibling.
        if (index > 0) {
            auto* cross = Gtk::make_managed<Gtk::Button>();
            cross->add_css_class("tab-close");
            cross->set_focus_on_click(false);
            cross->set_valign(Gtk::Align::CENTER);
            AccessibleNames::tooltip(*cross, "Close this tab");
            cross->set_child(*Gtk::make_managed<SymbolImage>("xmark", 8, 12));
            cross->signal_clicked().connect([weak] {
                if (std::shared_ptr<BrowserPage> page = weak.lock()) page->closePopup();
            });
            tab->append(*cross);
        }
        tabRow_.append(*tab);
        tabButtons_.push_back(button);
        tabConnections_.push_back(tabs_[index]->urlChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::updateTabs)));
        tabConnections_.push_back(
            tabs_[index]->titleChanged().connect(sigc::mem_fun(*this, &BrowserChromeView::updateTabs)));
    }
    tabStrip_.set_visible(!tabs_.empty());
    // The new widgets have no position yet; the request stays open until a layout lets the chosen
    // tab be measured.
    revealsChosenTab_ = true;
    updateTabs();
}

// Rewrites titles, names, tooltips and the chosen mark on the existing widgets. It runs for a
// title or address change in any tab, and from show() when the tabs are the same.
void BrowserChromeView::updateTabs() {
    for (std::size_t index = 0; index < tabs_.size() && index < tabButtons_.size(); ++index) {
        const BrowserPage& page = *tabs_[index];
        Gtk::Button& button = *tabButtons_[index];
        Gtk::Widget* tab = button.get_parent();
        auto* content = button.get_child();
        if (auto* title = dynamic_cast<Gtk::Label*>(content ? content->get_first_child() : nullptr)) {
            title->set_text(PlainText::forDisplay(page.tabTitle()));
        }
        const std::string title = PlainText::forDisplay(page.tabTitle());
        AccessibleNames::name(button, title);
        // Its close button, beside it, says which tab it closes.
        if (Gtk::Widget* cross = button.get_next_sibling()) AccessibleNames::name(*cross, closeTabName(title));
        // The address is the tooltip because the title is already on the tab; a page without an
        // address falls back to its title.
        AccessibleNames::tooltip(button, PlainText::forDisplay(page.url() ? page.url()->text() : page.tabTitle()));
        const bool chosen = isChosen && isChosen(page);
        // Only a tab that becomes chosen asks to be revealed. A title change in a tab already
        // chosen does not by itself pull back a strip the user has scrolled.
        if (chosen && !tab->has_css_class("chosen")) revealsChosenTab_ = true;
        if (chosen) {
            tab->add_css_class("chosen");
        } else {
            tab->remove_css_class("chosen");
        }
        // The others' titles are fainter, in a colour that still reads on
        // the bar (ChromeColours); their crosses, marks not words, by opacity.
        if (Gtk::Widget* cross = button.get_next_sibling()) cross->set_opacity(chosen ? 1.0 : 0.55);
        // The list of states ends with -1; without it the call would read past its arguments.
        gtk_accessible_update_state(GTK_ACCESSIBLE(button.gobj()), GTK_ACCESSIBLE_STATE_SELECTED, chosen ? TRUE : FALSE,
                                    -1);
    }
    revealChosenTab();
}

// Moves the strip as little as needed to bring the chosen tab into view. revealsChosenTab_ keeps
// the request until it is met, so calls without one leave the strip where it is.
void BrowserChromeView::revealChosenTab() {
    if (!revealsChosenTab_) return;
    for (std::size_t index = 0; index < tabs_.size() && index < tabButtons_.size(); ++index) {
        if (!isChosen || !isChosen(*tabs_[index])) continue;
        Gtk::Widget& tab = *tabButtons_[index]->get_parent();
        Glib::RefPtr<Gtk::Adjustment> strip = tabStrip_.get_hadjustment();
        graphene_rect_t bounds;
        // Not laid out yet: when the strip's extent next changes.
        if (!gtk_widget_compute_bounds(tab.gobj(), GTK_WIDGET(tabRow_.gobj()), &bounds) || bounds.size.width <= 0 ||
            strip->get_page_size() <= 0) {
            // The flag stays set, so the task posted when the extent changes tries again.
            return;
        }
        revealsChosenTab_ = false;
        // In the strip's coordinates, with the row's margins on either side.
        const double start = bounds.origin.x;
        // With the strip at 100 and 300 wide, a tab from 350 that is 120 wide with margins of 4
        // and 4 ends at 478. That is past 400, so the strip moves to 178 and the tab ends at its
        // edge.
        const double end = bounds.origin.x + bounds.size.width + tabRow_.get_margin_start() + tabRow_.get_margin_end();
        if (start < strip->get_value()) {
            strip->set_value(start);
        } else if (end > strip->get_value() + strip->get_page_size()) {
            strip->set_value(end - strip->get_page_size());
        }
        return;
    }
    // No tab is chosen, so the request is dropped rather than kept for a later layout.
    revealsChosenTab_ = false;
}

std::vector<Gtk::Button*> BrowserChromeView::tabButtons() const { return tabButtons_; }

void BrowserChromeView::updateAddress() {
    // While the field has the focus, a page changing its address must not overwrite what is being
    // typed.
    if (editing_ || !page_) return;
    showAddress(page_->url() ? page_->url()->text() : "");
}

void BrowserChromeView::showAddress(const std::string& text) {
    // The same text written again is a deletion and an insertion to a
    // screen reader, which said "Selection deleted." at each Escape.
    if (address_.get_text().raw() != text) address_.set_text(text);
}

void BrowserChromeView::updateHistory() {
    back_.set_sensitive(page_ && page_->canGoBack());
    forward_.set_sensitive(page_ && page_->canGoForward());
}

// Also runs without a page, which counts as not loading. Redrawing matters at the end of a load
// too: the bar then paints nothing and disappears.
void BrowserChromeView::updateLoading() {
    const bool loading = page_ && page_->isLoading();
    if (reloadSymbol_) reloadSymbol_->setName(loading ? "xmark" : "arrow.clockwise");
    // Words beyond the name: a tooltip that only repeats it is heard twice.
    AccessibleNames::tooltip(reload_, loading ? "Stop loading this page" : "Reload this page (Ctrl+R)");
    AccessibleNames::name(reload_, loading ? "Stop" : "Reload");
    loadBar_.queue_draw();
}

// The answer has three cases: without a theme colour, both comparisons are false and the bar
// carries neither class. Loading the rules replaces the provider's earlier ones, so the colours of
// the last page do not linger.
void BrowserChromeView::updateColours() {
    const std::optional<CSSColor> theme = page_ ? page_->themeColor() : std::nullopt;
    const std::optional<bool> dark = isDarkBar(theme);
    if (dark == true) {
        add_css_class("dark-bar");
    } else {
        remove_css_class("dark-bar");
    }
    if (dark == false) {
        add_css_class("light-bar");
    } else {
        remove_css_class("light-bar");
    }
    background_->load_from_data(ChromeColours::of(theme, themeColours()).css(colourClass_));
}

ChromeColours::Theme BrowserChromeView::themeColours() {
    const auto named = [this](const char* name, const char* otherwise) {
        Gdk::RGBA colour;
        // A theme need not define these names, so each has a fixed colour to fall back on.
        if (!get_style_context()->lookup_color(name, colour)) colour.set(otherwise);
        return CSSColor(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
    };
    return {named("theme_bg_color", "#fafafa"), named("theme_fg_color", "#2e3436"), named("error_color", "#c01c28")};
}

std::optional<bool> BrowserChromeView::isDarkBar() const {
    return page_ ? isDarkBar(page_->themeColor()) : std::nullopt;
}

void BrowserChromeView::updateFinding() { findRow_.set_visible(page_ && page_->isFinding()); }

// The selection is posted so that it comes after the focus change has been handled. A second
// request cancels the waiting one.
void BrowserChromeView::focusRequested() {
    address_.grab_focus();
    selectAll_.cancel();
    selectAll_ = executor_.post(life_, [this] { address_.select_region(0, -1); });
}

// editing_ follows the field's focus and guards the text against updateAddress(). Losing the focus
// may hand it to the page, but only from a posted task, when the new focus is known.
void BrowserChromeView::editingChanged(bool editing) {
    if (editing_ == editing) return;
    editing_ = editing;
    if (editing) {
        addressBox_.add_css_class("editing");
    } else {
        addressBox_.remove_css_class("editing");
    }
    // Coming back to the field before the task runs calls off the return to the page.
    refocus_.cancel();
    if (editing) return;
    // Once the focus has settled: back to the page, unless it went to
    // another control of the chrome (Tab) or the window is no longer active.
    refocus_ = executor_.post(life_, [this] {
        if (editing_ || !focusWeb) return;
        auto* window = dynamic_cast<Gtk::Window*>(get_root());
        if (!window || !window->is_active()) return;
        Gtk::Widget* focus = window->get_focus();
        // After Tab from the address to Reload, the focus is inside this bar and stays there.
        if (focus && (focus == this || focus->is_ancestor(*this))) return;
        focusWeb();
    });
}

// Focusing the page normally ends the editing through the field's leave handler. If editing_ is
// still set, with no callback or a page that did not take the focus, the window's focus is cleared
// instead.
void BrowserChromeView::leaveField() {
    if (focusWeb) {
        focusWeb();
    }
    if (editing_) {
        if (Gtk::Root* root = get_root()) root->unset_focus();
    }
}

// An address that is refused leaves both the text and the focus, so it can be corrected. Otherwise
// the field is left before its text is updated, because updateAddress() does nothing while
// editing_ is set.
void BrowserChromeView::submitAddress() {
    if (!page_) return;
    std::optional<URL> destination = addressDestination(address_.get_text().raw());
    if (!destination) return;
    page_->navigate(*destination);
    leaveField();
    // The page's address from now on: the engine names the load's address
    // as it starts, while the field still had the keys, and names it no
    // more when the page comes from there ("localhost:8080/plain" stayed as
    // typed).
    updateAddress();
}

void BrowserChromeView::escapeAddress() {
    // Calls showAddress() directly, as editing_ is still set here and updateAddress() would
    // return. Without a page the field is emptied.
    showAddress(page_ && page_->url() ? page_->url()->text() : "");
    leaveField();
}

// Builds the back or forward menu anew for each opening. Both menus number their rows by
// historyItems_, so it is refilled together with the entries, in the same order and up to the same
// limit.
void BrowserChromeView::showHistory(bool back) {
    if (!page_) return;
    std::vector<WebKitBackForwardListItem*> items = back ? page_->backList() : page_->forwardList();
    if (items.empty()) return;
    std::vector<HistoryEntry> entries;
    historyItems_.clear();
    for (WebKitBackForwardListItem* item : items) {
        if (entries.size() == historyLimit) break;
        const char* title = webkit_back_forward_list_item_get_title(item);
        const char* uri = webkit_back_forward_list_item_get_uri(item);
        // WebKit may give no title or address; an empty title makes historyTitles() show the
        // address.
        entries.push_back({title ? title : "", uri ? uri : ""});
        // The added reference belongs to the holder in the list and keeps the item valid until the
        // list is cleared, even if the page's history changes while the menu is open.
        historyItems_.emplace_back(WEBKIT_BACK_FORWARD_LIST_ITEM(g_object_ref(item)));
    }
    auto menu = Gio::Menu::create();
    std::vector<std::string> titles = historyTitles(entries);
    for (std::size_t index = 0; index < titles.size(); ++index) {
        auto row = Gio::MenuItem::create(menuLabel(titles[index]), "");
        // The target must be a 32-bit integer, the type the action was registered with.
        row->set_action_and_target("chrome.history-to", Glib::Variant<int>::create(static_cast<int>(index)));
        menu->append_item(row);
    }
    Gtk::PopoverMenu& popover = back ? backMenu_ : forwardMenu_;
    popover.set_menu_model(menu);
    popover.popup();
}

void BrowserChromeView::drawLoadBar(const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
    if (!page_ || !page_->isLoading()) return;
    // Clamping would let a NaN through, so a value that is not finite counts as no progress. At
    // 0.25 a bar 800 wide is filled to 200.
    const double progress = std::isfinite(page_->progress()) ? std::clamp(page_->progress(), 0.0, 1.0) : 0.0;
    // The fill takes the widget's text colour, so the style sheet decides it.
    const Gdk::RGBA ink = loadBar_.get_style_context()->get_color();
    context->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), ink.get_alpha());
    context->rectangle(0, 0, width * progress, height);
    context->fill();
}

} // namespace vellquin
