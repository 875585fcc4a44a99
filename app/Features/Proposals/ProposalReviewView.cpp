#include "Features/Proposals/ProposalReviewView.hpp"

#include "Features/Proposals/ProposalFiles.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ReviewRules.hpp"
#include "Storage/LibraryStore.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/DisplayText.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/Layout.hpp"
#include "UI/LazyListModel.hpp"
#include "UI/SymbolImage.hpp"

#include <gtkmm/checkbutton.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/window.h>

#include <gdk/gdkkeysyms.h>

#include <functional>

namespace vellquin {

namespace {

// The shown window (an alert, a question) standing over this one, or none.
GtkWindow* alertOver(Gtk::Window* window) {
    if (!window) return nullptr;
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* over = nullptr;
    for (GList* at = windows; at && !over; at = at->next) {
        auto* other = GTK_WINDOW(at->data);
        if (gtk_widget_get_visible(GTK_WIDGET(other)) && gtk_window_get_transient_for(other) == window->gobj()) {
            over = other;
        }
    }
    g_list_free(windows);
    return over;
}

// No Ctrl, Alt, Shift or Super held.
bool plainKey(Gdk::ModifierType state) {
    return (state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK |
                     Gdk::ModifierType::SUPER_MASK)) == Gdk::ModifierType{};
}

} // namespace

ProposalReviewView::ProposalReviewView(ProposalInbox& inbox, LibraryStore& store, Executor& executor,
                                       IconRenderer* icons)
    : ProposalReviewView(Layout::load("proposal-review.ui"), inbox, store, executor, icons) {}

ProposalReviewView::ProposalReviewView(const Glib::RefPtr<Gtk::Builder>& layout, ProposalInbox& inbox,
                                       LibraryStore& store, Executor& executor, IconRenderer* icons)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), reading_(Layout::widget<Gtk::Box>(layout, "reading")),
      readingLine_(Layout::widget<Gtk::Label>(layout, "reading-line")),
      readingCancel_(Layout::widget<Gtk::Button>(layout, "reading-cancel")),
      empty_(Layout::widget<Gtk::Box>(layout, "empty")), emptyTitle_(Layout::widget<Gtk::Label>(layout, "empty-title")),
      emptyText_(Layout::widget<Gtk::Label>(layout, "empty-text")),
      import_(Layout::widget<Gtk::Button>(layout, "import")), content_(Layout::widget<Gtk::Box>(layout, "content")),
      title_(Layout::widget<Gtk::Label>(layout, "title")), source_(Layout::widget<Gtk::Label>(layout, "source")),
      summary_(Layout::widget<Gtk::Label>(layout, "summary")),
      listScroller_(Layout::widget<Gtk::ScrolledWindow>(layout, "scroller")),
      listView_(Layout::widget<Gtk::ListView>(layout, "list")),
      footerHint_(Layout::widget<Gtk::Label>(layout, "hint")),
      footerCancel_(Layout::widget<Gtk::Button>(layout, "cancel")),
      footerApply_(Layout::widget<Gtk::Button>(layout, "apply")),
      footerSpinner_(Layout::widget<Gtk::Spinner>(layout, "applying")), inbox_(inbox), store_(store), icons_(icons),
      executor_(executor) {
    // Held to the end of the destructor, which empties it: destroyed with
    // its window, the view goes after its children.
    g_object_ref(listView_.gobj());
    set_hexpand(true);
    set_vexpand(true);
    for (Gtk::Box* face : {&reading_, &empty_, &content_}) append(*face);
    auto* tray = Gtk::make_managed<SymbolImage>("tray", 48, 48);
    tray->add_css_class("dim-label");
    Layout::widget<Gtk::Box>(layout, "empty-symbol").append(*tray);
    // The keyboard lands on Import (after an alert, too): it says what the
    // page says.
    AccessibleNames::describedBy(import_, emptyTitle_, &emptyText_);
    import_.signal_clicked().connect([this] {
        if (openDocument) ProposalFiles::chooseAndOpen(documentPanels, dynamic_cast<Gtk::Window*>(get_root()), openDocument);
    });
    readingCancel_.signal_clicked().connect([this] { inbox_.abandonReading(); });
    // Deciding redraws the screen on a later turn, never inside the click.
    footerCancel_.signal_clicked().connect([this] {
        decision_ = Decision{ReviewRules::declinedOutcome, std::nullopt};
        inbox_.dismiss(shown_);
    });
    footerApply_.signal_clicked().connect([this] {
        decision_ = Decision{ReviewRules::outcome(inbox_.applyingTally()), firstWritten()};
        applying_ = true;
        inbox_.apply(shown_, store_);
        applying_ = false;
    });
    makeList();
    // A new review, proposal or presentation is drawn anew; until then no
    // line is made from the review drawn, which is gone.
    for (sigc::signal<void()>* changed : {&inbox_.reviewChanged(), &inbox_.proposalChanged(),
                                          &inbox_.fileNameChanged(), &inbox_.presentationChanged(),
                                          &inbox_.readingChanged()}) {
        connections_.push_back(changed->connect([this] {
            reviewChanged_ = true;
            scheduleRedraw();
        }));
    }
    // A checkbox redraws the header, the footer and its own lines; a change
    // of the left-out set from elsewhere looks at every line.
    connections_.push_back(inbox_.applyingChanged().connect([this] { scheduleRedraw(); }));
    // Apply's change is made on the inbox's worker, seconds for a large
    // one: the page says so at once, and takes no second decision.
    connections_.push_back(inbox_.preparingChanged().connect([this] {
        if (applyButton_) {
            refreshFooter();
        } else {
            refreshBusy();
        }
    }));
    connections_.push_back(inbox_.leftOutChanged().connect([this] {
        if (!toggling_) everyState_ = true;
        scheduleRedraw();
    }));
    // The reviews must describe the present library.
    for (sigc::signal<void()>* changed : {&store_.libraryChanged(), &store_.barsChanged(), &store_.sessionsChanged()}) {
        connections_.push_back(changed->connect([this] {
            if (!applying_) inbox_.refresh(store_);
        }));
    }
    // Escape declines, unless the editor is open beside the screen: then
    // it closes the editor alone (the Manager's).
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            if (key != GDK_KEY_Escape || !cancelButton_ || editing_ || !plainKey(state)) return false;
            if (!cancelButton_->get_sensitive()) return true;
            // At once: a button's own activation clicks only once its
            // pressed look has shown.
            g_signal_emit_by_name(cancelButton_->gobj(), "clicked");
            return true;
        },
        false);
    add_controller(keys);
    // Return applies from anywhere on the screen but a control that takes
    // it itself (a button, a field): before a line takes it, since GTK
    // 4.8's list line swallows it doing nothing and a check box toggles.
    auto returnKey = Gtk::EventControllerKey::create();
    returnKey->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    returnKey->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType state) {
            if ((key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter) || !plainKey(state)) {
                return false;
            }
            Gtk::Widget* focus = KeyboardFocus::current(*this);
            if (!content_.get_visible() || (focus && KeyboardFocus::takesReturn(*focus))) return false;
            if (applyButton_ && applyButton_->get_sensitive()) g_signal_emit_by_name(applyButton_->gobj(), "clicked");
            return true;
        },
        false);
    add_controller(returnKey);
    // Shown with nothing holding the keyboard (after a click on the
    // sidebar's row), it takes it.
    signal_map().connect([this] { takeFocusLater(false); });
    // Not while one is read: that would read it again.
    if (inbox_.proposal() && !inbox_.reviewIsCurrent(store_)) inbox_.refresh(store_);
    redraw();
}

ProposalReviewView::~ProposalReviewView() {
    life_.end();
    alertClosed_.disconnect();
    stopGrowing();
    // The list lets go of its cells while the map of bound cells is alive.
    listView_.set_model({});
    for (auto& connection : connections_) connection.disconnect();
    g_object_unref(listView_.gobj());
}

void ProposalReviewView::setEditing(std::optional<ID<Shortcut>> id) {
    if (editing_ == id) return;
    editing_ = id;
    everyState_ = true;
    scheduleRedraw();
}

void ProposalReviewView::scheduleRedraw() {
    if (redrawPending_) return;
    redrawPending_ = true;
    pending_ = executor_.post(life_, [this] { update(); });
}

void ProposalReviewView::update() {
    if (drawn_ && !reviewChanged_ && shown_ == inbox_.presentation() && inbox_.review() && content_.get_visible()) {
        pending_.cancel();
        redrawPending_ = false;
        std::vector<std::size_t> toggled = std::move(toggled_);
        toggled_.clear();
        if (everyState_) {
            everyState_ = false;
            redrawStates();
        } else {
            redrawStates(toggled);
        }
        return;
    }
    redraw();
}

void ProposalReviewView::redraw() {
    pending_.cancel();
    const bool wasGrowing = growTick_ != 0 || growMapped_.connected();
    stopGrowing();
    shrinking_.cancel();
    redrawPending_ = false;
    reviewChanged_ = false;
    // The list stays from one drawing of a presentation to the next, and so
    // does where it was scrolled to.
    const bool samePresentation = drawn_ && shown_ == inbox_.presentation();
    const double scrolled = listScroller_.get_vadjustment()->get_value();
    // A face hidden with the keyboard in it lets go of it: GTK 4.8 keeps
    // the focus on a hidden control, and Tab from there went nowhere.
    if (face_) {
        KeyboardFocus::release(*face_);
        face_->set_visible(false);
    }
    face_ = nullptr;
    applyButton_ = nullptr;
    cancelButton_ = nullptr;
    toggled_.clear();
    everyState_ = false;
    sections_.clear();
    lines_.clear();
    shadowed_.clear();
    shown_ = inbox_.presentation();
    if (inbox_.reading()) {
        drawn_ = nullptr;
        letGoOfLines();
        drawReading(*inbox_.reading());
    } else if (inbox_.review()) {
        drawn_ = inbox_.review();
        drawContent(*drawn_, samePresentation, wasGrowing);
        if (samePresentation) listScroller_.get_vadjustment()->set_value(scrolled);
    } else {
        drawn_ = nullptr;
        letGoOfLines();
        drawEmpty();
    }
    refreshBusy();
    drewBefore_ = true;
}

void ProposalReviewView::letGoOfLines() {
    // The list stays in its place, hidden: taking it out of the window and
    // back costs a pass over every line.
    content_.set_visible(false);
    emptyRows();
    // A large proposal's lines go with it, not just their contents, and
    // the bars' indexes (which may hold the last share of a bar as it was).
    inbox_.discard(std::make_shared<decltype(finding_)>(std::move(finding_)));
    finding_.clear();
    std::vector<Line>().swap(lines_);
    std::vector<unsigned>().swap(lineStates_);
    std::vector<std::unordered_set<ID<Shortcut>>>().swap(shadowed_);
}

void ProposalReviewView::showFace(Gtk::Box& face) {
    face_ = &face;
    face.set_visible(true);
}

void ProposalReviewView::drawReading(const std::string& fileName) {
    readingLine_.set_text(DisplayText::clamped(fileName.empty() ? std::string("Reading the proposed changes\u2026")
                                                                : "Reading \u201C" + fileName + "\u201D\u2026"));
    cancelButton_ = &readingCancel_;
    showFace(reading_);
}

void ProposalReviewView::drawEmpty() {
    showFace(empty_);
    // Where the reading's Cancel or the decided review had it, or nowhere
    // (an alert about a document that could not be read took it).
    takeFocusLater(false);
}

void ProposalReviewView::drawContent(const ProposalReview& review, bool samePresentation, bool wasGrowing) {
    for (std::size_t bar = 0; bar < review.bars.size(); ++bar) barSection(review.bars[bar], bar);
    auto section = [this](const char* caption, std::size_t count, Line::Kind kind) {
        if (count == 0) return;
        const std::size_t at = beginSection({caption, {}});
        for (std::size_t i = 0; i < count; ++i) lines_.push_back({kind, at, 0, i});
    };
    section("Between bars", review.moves.size(), Line::Kind::move);
    section("Bars renamed", review.barRenames.size(), Line::Kind::rename);
    section("Bars to remove", review.barRemovals.size(), Line::Kind::removal);
    section("Accounts", review.sessions.size(), Line::Kind::session);
    lineStates_.clear();
    if (inbox_.leftOut().empty() && !editing_) {
        // Nothing left out (so nothing shadowed) and nothing edited: every
        // line is plain, without a look at each of 20,000.
        lineStates_.assign(lines_.size(), 0);
    } else {
        lineStates_.reserve(lines_.size());
        for (std::size_t i = 0; i < lines_.size(); ++i) lineStates_.push_back(lineState(i));
    }
    // The list view asks only for the lines it shows, but makes the rows
    // of up to two hundred lines at once: a new review's lines come a few
    // a frame until that many are there, and so do the lines of one drawn
    // again before they all came. The same presentation keeps its place,
    // so once they all came it takes them all at once.
    const unsigned had = g_list_model_get_n_items(lineModel_->gobj());
    if (samePresentation && !wasGrowing) {
        LazyListModel::setCount(lineModel_, static_cast<unsigned>(lines_.size()));
    } else {
        LazyListModel::setCount(lineModel_, samePresentation ? std::min(had, static_cast<unsigned>(lines_.size())) : 0);
        growList();
    }
    redrawFrame();
    content_.set_visible(true);
    // A proposal that arrives while the screen shows takes the keyboard, so
    // Escape cancels it at once; a screen just made takes it only if free.
    if (!samePresentation) takeFocusLater(drewBefore_);
}

void ProposalReviewView::takeFocusLater(bool evenFromElsewhere) {
    executor_.post(life_, [this, evenFromElsewhere] {
        const bool showsContent = content_.get_visible();
        // A focus left on a part now hidden (the lines of a decided
        // review, emptied over several turns) holds nothing.
        Gtk::Widget* focus = KeyboardFocus::current(*this);
        const bool held = focus && focus->get_mapped();
        if (!get_mapped() || (!showsContent && !face_) || (held && KeyboardFocus::isWithin(*this))) return;
        // Not from behind an alert: a screen reader follows the focus into
        // a window that is not active and leaves the alert unread. It is
        // taken as the alert closes: the window's own focus was left on
        // the page it showed before (hidden now), so nothing had it.
        if (GtkWindow* alert = alertOver(dynamic_cast<Gtk::Window*>(get_root()))) {
            alertClosed_.disconnect();
            alertClosed_ = Glib::wrap(GTK_WIDGET(alert))->signal_unmap().connect([this, evenFromElsewhere] {
                ProposalReviewView* self = this;
                const bool even = evenFromElsewhere;
                self->alertClosed_.disconnect();
                self->takeFocusLater(even);
            });
            return;
        }
        const bool arrived = showsContent && firstSight && firstSight(shown_);
        if (!evenFromElsewhere && !arrived && held) return;
        // A face just drawn has no place yet, which GTK's Tab order goes
        // by: its first control takes it.
        if (!showsContent) {
            KeyboardFocus::toPlace(*face_, 0);
            return;
        }
        child_focus(Gtk::DirectionType::TAB_FORWARD);
    });
}

void ProposalReviewView::refreshHeader() {
    title_.set_text(DisplayText::clamped(inbox_.title()));
    pageWords_ = inbox_.title() + ".";
    const bool hasSource = inbox_.proposal() && inbox_.proposal()->source && !inbox_.proposal()->source->empty();
    if (hasSource) {
        const std::string source = ReviewRules::sourceLine(*inbox_.proposal()->source);
        source_.set_text(DisplayText::clamped(source));
        pageWords_ += " " + source + ".";
    }
    source_.set_visible(hasSource);
    const std::string summaryText = ReviewRules::summary(inbox_.applyingTally(), inbox_.leftOut().size());
    pageWords_ += " " + summaryText;
    summary_.set_text(DisplayText::clamped(summaryText));
    // Read as the focus enters the list: the proposal's title and the whole
    // list's size (GTK 4.8 counts only the lines it has made), then its
    // summary.
    const std::string lines = std::to_string(lines_.size()) + (lines_.size() == 1 ? " line" : " lines");
    AccessibleNames::name(listView_, inbox_.title() + ", " + lines);
    AccessibleNames::describedBy(listView_, title_, &summary_);
    gtk_accessible_update_relation(GTK_ACCESSIBLE(listView_.gobj()), GTK_ACCESSIBLE_RELATION_ROW_COUNT,
                                   static_cast<int>(lines_.size()), -1);
    // The summary follows the checkboxes: the first line says it anew.
    for (const auto& bound : boundCells_) {
        Gtk::Box* cell = bound.first;
        if (bound.second != 0 || !cell->get_first_child()) continue;
        Gtk::Widget* stop = cell->get_parent();
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& at) {
            if (auto* check = dynamic_cast<Gtk::CheckButton*>(&at); check && stop == cell->get_parent()) stop = check;
            for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) find(*child);
        };
        find(*cell);
        if (stop) describeLine(*stop, 0);
    }
}

void ProposalReviewView::refreshFooter() {
    // The same buttons, their words changed in place: a button made anew
    // under a pointer already pressed on the old one loses the click, and
    // a review is drawn again whenever the library changes.
    const bool working = busy();
    footerHint_.set_text(working ? std::string("Applying the changes; this takes a moment for many.")
                                 : ReviewRules::hint(inbox_.wholeTally(), inbox_.applyingTally().hasWork()));
    footerApply_.set_label(working ? std::string("Applying\u2026") : ReviewRules::applyTitle(inbox_.applyingTally()));
    footerApply_.set_sensitive(inbox_.applyingTally().hasWork() && !working);
    footerCancel_.set_sensitive(!working);
    // The hint says what Apply does; the focus never lands on it.
    AccessibleNames::describedBy(footerApply_, footerHint_);
    if (inbox_.applyingTally().hasWork()) {
        gtk_accessible_reset_relation(GTK_ACCESSIBLE(footerCancel_.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY);
        AccessibleNames::describe(footerCancel_, "");
    } else {
        AccessibleNames::describedBy(footerCancel_, footerHint_);
    }
    cancelButton_ = &footerCancel_;
    applyButton_ = &footerApply_;
    refreshBusy();
}

bool ProposalReviewView::busy() const {
    return shown_ != 0 && inbox_.preparing() == shown_ && drawn_;
}

void ProposalReviewView::refreshBusy() {
    const bool working = busy();
    if (working == busyShown_) return;
    busyShown_ = working;
    footerSpinner_.set_visible(working);
    footerSpinner_.set_spinning(working);
    // The checkboxes would change what is already being applied.
    listScroller_.set_sensitive(!working);
    gtk_widget_set_cursor_from_name(GTK_WIDGET(gobj()), working ? "progress" : nullptr);
    for (GtkAccessible* busyPart : {GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE(listView_.gobj())})
        gtk_accessible_update_state(busyPart, GTK_ACCESSIBLE_STATE_BUSY, working, -1);
}

void ProposalReviewView::redrawFrame() {
    refreshHeader();
    refreshFooter();
}

std::optional<ID<Shortcut>> ProposalReviewView::firstWritten() const {
    // A review changed since it was drawn may be gone already.
    if (!drawn_ || reviewChanged_) return std::nullopt;
    const std::optional<ID<Bar>>& showing = store_.activeBarID();
    for (const BarReview& bar : drawn_->bars) {
        if (!showing || bar.barID != showing) continue;
        for (const ItemReview& item : bar.items) {
            if (item.depth == 0 && item.verdict.writes() && item.verdict.kind() != Verdict::Kind::removed &&
                !inbox_.isLeftOut(ProposalEntry::shortcut(item.id))) {
                return item.id;
            }
        }
    }
    return std::nullopt;
}

} // namespace vellquin
