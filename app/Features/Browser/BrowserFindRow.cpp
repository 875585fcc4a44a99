/*
 * Ties the search field and its buttons to the page being shown and keeps the text in step both
 * ways. What the user types goes to the page through edited(), and the page's own changes come
 * back through updateText() and updateMissed(). Comparing the texts on both ways and blocking the
 * edit signal keep one change from going round in a circle. The page is held weakly, so each
 * handler locks it first and leaves it alone when it is gone.
 */
#include "Features/Browser/BrowserFindRow.hpp"

#include "Features/Browser/BrowserChromeView.hpp"
#include "Features/Browser/BrowserPage.hpp"
#include "UI/Layout.hpp"
#include "UI/SymbolImage.hpp"

#include <gtkmm/eventcontrollerkey.h>
#include <gdk/gdkkeysyms.h>

namespace vellquin {

// The builder lives until the other constructor returns; by then each widget has been appended,
// and the row as its parent keeps it alive for the references held here.
BrowserFindRow::BrowserFindRow() : BrowserFindRow(Layout::load("browser-find-row.ui")) {}

BrowserFindRow::BrowserFindRow(const Glib::RefPtr<Gtk::Builder>& layout)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 4), field_(Layout::widget<Gtk::Entry>(layout, "field")),
      notFound_(Layout::widget<Gtk::Label>(layout, "not-found")), previous_(Layout::widget<Gtk::Button>(layout, "previous")),
      next_(Layout::widget<Gtk::Button>(layout, "next")), done_(Layout::widget<Gtk::Button>(layout, "done")) {
    add_css_class("browser-find-row");
    set_hexpand(true);
    set_size_request(-1, BrowserChromeView::findRowHeight);
    auto* magnifier = Gtk::make_managed<SymbolImage>("magnifyingglass", 11, 14);
    magnifier->add_css_class("find-magnifier");
    magnifier->set_margin_start(8);
    magnifier->set_valign(Gtk::Align::CENTER);
    append(*magnifier);
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{&field_, &notFound_, &previous_, &next_, &done_}) {
        append(*control);
    }
    BrowserChromeView::symbol(previous_, "chevron.up");
    BrowserChromeView::symbol(next_, "chevron.down");
    BrowserChromeView::symbol(done_, "xmark");

    // Kept as a connection so that updateText() can block it while it writes the field itself.
    edits_ = field_.signal_changed().connect(sigc::mem_fun(*this, &BrowserFindRow::edited));
    field_.signal_activate().connect([this] {
        if (std::shared_ptr<BrowserPage> page = page_.lock()) page->find(false);
    });
    auto keys = Gtk::EventControllerKey::create();
    // In the capture phase Escape is seen here before the entry's own key handling can take it.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape) return false;
            if (std::shared_ptr<BrowserPage> page = page_.lock()) page->hideFind();
            // Escape counts as handled even when the page is gone; every other key goes on to the
            // field.
            return true;
        },
        false);
    field_.add_controller(keys);
    previous_.signal_clicked().connect([this] {
        if (std::shared_ptr<BrowserPage> page = page_.lock()) page->find(true);
    });
    next_.signal_clicked().connect([this] {
        if (std::shared_ptr<BrowserPage> page = page_.lock()) page->find(false);
    });
    done_.signal_clicked().connect([this] {
        if (std::shared_ptr<BrowserPage> page = page_.lock()) page->hideFind();
    });
}

BrowserFindRow::~BrowserFindRow() {
    edits_.disconnect();
    drop();
}

void BrowserFindRow::drop() {
    for (sigc::connection& connection : pageConnections_) connection.disconnect();
    pageConnections_.clear();
}

void BrowserFindRow::show(const std::shared_ptr<BrowserPage>& page) {
    // The former page's signals are cut first, or its later changes would still reach this row.
    drop();
    page_ = page;
    if (page) {
        pageConnections_ = {
            page->findTextChanged().connect(sigc::mem_fun(*this, &BrowserFindRow::updateText)),
            page->findMissedChanged().connect(sigc::mem_fun(*this, &BrowserFindRow::updateMissed)),
            page->findFocusRequestChanged().connect(sigc::mem_fun(*this, &BrowserFindRow::focusRequested)),
        };
    }
    // The signals tell only of later changes, so the present state is read here. With a null page
    // this empties the field and hides the missed mark.
    updateText();
    updateMissed();
}

void BrowserFindRow::edited() {
    std::shared_ptr<BrowserPage> page = page_.lock();
    if (!page) return;
    std::string text = field_.get_text();
    // After typing "ab" the page holds "ab" too, so the change it reports back finds equal texts
    // in updateText() and ends there.
    if (text == page->findText()) return;
    // The text is stored first because findTextEdited() is given none and has to find it in the
    // page.
    page->setFindText(std::move(text));
    page->findTextEdited();
}

void BrowserFindRow::updateText() {
    std::shared_ptr<BrowserPage> page = page_.lock();
    const std::string text = page ? page->findText() : std::string();
    // Setting an equal text again could move the cursor while the user types.
    if (field_.get_text().raw() == text) return;
    // The page's own text: no search for it.
    edits_.block();
    field_.set_text(text);
    edits_.unblock();
}

void BrowserFindRow::updateMissed() {
    std::shared_ptr<BrowserPage> page = page_.lock();
    const bool missed = page && page->findMissed();
    notFound_.set_visible(missed);
    if (missed) {
        field_.add_css_class("missed");
    } else {
        field_.remove_css_class("missed");
    }
}

void BrowserFindRow::focusRequested() {
    // A row outside any window has no root and cannot take the focus.
    if (!get_root()) return;
    // The plain grab_focus() of an entry may select its whole text, and the next key typed would
    // then replace it.
    field_.grab_focus_without_selecting();
}

} // namespace vellquin
