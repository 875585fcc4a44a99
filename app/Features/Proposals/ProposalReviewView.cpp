#include "Features/Proposals/ProposalReviewView.hpp"
#include "Features/Icons/GlyphWidget.hpp"

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Proposals/ProposalFiles.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ReviewRules.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Dialogs.hpp"
#include "UI/DisplayText.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/LazyListModel.hpp"
#include "UI/SessionBadge.hpp"
#include "UI/SymbolImage.hpp"

#include <gdkmm/texture.h>
#include <giomm/file.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/native.h>
#include <gtkmm/tooltip.h>
#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <system_error>

namespace vellquin {

namespace {

// The focus given to a line (the list gives it as Tab enters and as the
// arrows move) goes to the first control in it: GTK 4.8's list gives it to
// the line's box, which took none, and the keyboard never reached the
// checkboxes.
class ReviewCell : public Gtk::Box {
protected:
    bool grab_focus_vfunc() override { return focusFirstIn(*this); }

private:
    static bool focusFirstIn(Gtk::Widget& at) {
        for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) {
            if (child->grab_focus() || focusFirstIn(*child)) return true;
        }
        return false;
    }
};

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

const char* colourClass(ReviewRules::Colour colour) {
    switch (colour) {
    case ReviewRules::Colour::green: return "verdict-green";
    case ReviewRules::Colour::orange: return "verdict-orange";
    case ReviewRules::Colour::red: return "verdict-red";
    case ReviewRules::Colour::yellow: return "verdict-yellow";
    case ReviewRules::Colour::secondary: return "verdict-secondary";
    }
    return "verdict-secondary";
}

// Text from a document or an assistant: never markup, no mnemonic, no
// direction overrides, and clamped: the model keeps the whole text.
Gtk::Label* plainLabel(const std::string& text, bool secondary = false, const char* style = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(DisplayText::clamped(text));
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_xalign(0);
    if (secondary) label->add_css_class("dim-label");
    if (style) label->add_css_class(style);
    return label;
}

// A line that asks for no more than 60 characters' width, so a long name
// never widens the window; given more room it shows more.
Gtk::Label* oneLine(const std::string& text, bool secondary = false, const char* style = nullptr) {
    Gtk::Label* label = plainLabel(text, secondary, style);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_single_line_mode(true);
    label->set_max_width_chars(60);
    return label;
}

// A long text's tooltip: wrapped anywhere, never ellipsized by GTK (the
// clamp's "…" is its one ellipsis), and no wider or taller than most of the
// monitor, so it stays on the work area.
void wrappedTooltip(Gtk::Widget& widget, std::string text) {
    widget.set_has_tooltip(true);
    widget.signal_query_tooltip().connect(
        [&widget, text = std::move(text)](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            int columns = 80;
            int rows = 24;
            if (auto native = widget.get_native(); native && native->get_surface()) {
                if (auto monitor = widget.get_display()->get_monitor_at_surface(native->get_surface())) {
                    Gdk::Rectangle area;
                    monitor->get_geometry(area);
                    // About 7 by 17 pixels a character of the tooltip's font.
                    columns = std::clamp(area.get_width() * 2 / 3 / 7, 20, 120);
                    rows = std::clamp(area.get_height() * 2 / 3 / 17, 3, 60);
                }
            }
            auto* label = Gtk::make_managed<Gtk::Label>();
            label->set_text(DisplayText::clamped(text, static_cast<std::size_t>(columns * rows)));
            label->set_wrap(true);
            label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
            label->set_max_width_chars(columns);
            label->set_xalign(0);
            tooltip->set_custom(*label);
            return true;
        },
        false);
}

// What a shortcut points to: shortened in the middle to about what `width`
// pixels can show, whole on hover.
Gtk::Label* targetLine(const std::string& text, int width) {
    // A caption's characters are 4 pixels wide at the narrowest: more would
    // not show, yet each measure of the row shapes every one of them.
    const std::size_t shown =
        width > 0 ? std::clamp<std::size_t>(static_cast<std::size_t>(width) / 4, 60, DisplayText::lineLimit)
                  : DisplayText::lineLimit;
    Gtk::Label* label = oneLine(std::string(), true, "caption");
    // Its end shows too: the middle goes, not the end.
    label->set_text(DisplayText::middleClamped(text, shown));
    label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    // The whole text for screen readers; what shows is the wrapped one.
    AccessibleNames::tooltip(*label, DisplayText::clamped(text, DisplayText::tooltipLimit));
    wrappedTooltip(*label, text.substr(0, DisplayText::tooltipLimit * 4));
    return label;
}

Gtk::Widget* verdictBadge(const Verdict& verdict) {
    auto* badge = Gtk::make_managed<Gtk::Label>(ReviewRules::verdictWord(verdict.kind()));
    badge->add_css_class("verdict-badge");
    badge->add_css_class(colourClass(ReviewRules::verdictColour(verdict.kind())));
    badge->set_valign(Gtk::Align::CENTER);
    return badge;
}

Gtk::Widget* symbol(const std::string& name) {
    auto* image = Gtk::make_managed<SymbolImage>(name, 15, 22);
    image->set_size_request(22, 22);
    image->add_css_class("dim-label");
    return image;
}

Gtk::Widget* flexibleSpace() {
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    space->set_size_request(8, -1);
    return space;
}

Gtk::Box* hbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing); }
Gtk::Box* vbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing); }

// The frame every row shares: 2 above and below, half opacity when dimmed.
void frameRow(Gtk::Widget& row, bool dimmed) {
    row.set_margin_top(2);
    row.set_margin_bottom(2);
    row.set_opacity(dimmed ? 0.5 : 1);
}

// The frame every row but a bar's own shares: the checkbox, then the main
// line (icon and name) over any detail lines, so every row lines up.
struct RowParts {
    Gtk::Box* row;
    Gtk::Box* main;
    Gtk::Box* lines;
};
RowParts rowParts(Gtk::Widget& check, Gtk::Widget& icon, const std::string& name) {
    auto* row = hbox(8);
    row->set_valign(Gtk::Align::START);
    check.set_margin_top(3);
    check.set_valign(Gtk::Align::START);
    row->append(check);
    auto* lines = vbox(3);
    lines->set_hexpand(true);
    auto* main = hbox(8);
    main->append(icon);
    main->append(*oneLine(name));
    main->append(*flexibleSpace());
    lines->append(*main);
    row->append(*lines);
    return {row, main, lines};
}

// The main line and the detail line under it (moves and bar removals).
Gtk::Widget* twoLineRow(Gtk::Widget& check, Gtk::Widget& icon, const std::string& name, const Verdict& verdict,
                        const std::string& detail) {
    RowParts parts = rowParts(check, icon, name);
    parts.main->append(*verdictBadge(verdict));
    Gtk::Label* line = plainLabel(detail, true, "caption");
    line->set_wrap(true);
    line->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    line->set_margin_start(30);
    parts.lines->append(*line);
    return parts.row;
}

} // namespace

ProposalReviewView::ProposalReviewView(ProposalInbox& inbox, LibraryStore& store, Executor& executor,
                                       IconRenderer* icons)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), inbox_(inbox), store_(store), icons_(icons), executor_(executor) {
    makeList();
    set_hexpand(true);
    set_vexpand(true);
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
            if (!content_->get_visible() || (focus && KeyboardFocus::takesReturn(*focus))) return false;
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
    if (auto* parent = dynamic_cast<Gtk::Box*>(listScroller_.get_parent())) parent->remove(listScroller_);
    for (auto& connection : connections_) connection.disconnect();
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
    if (drawn_ && !reviewChanged_ && shown_ == inbox_.presentation() && inbox_.review() && content_->get_visible()) {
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
    if (face_) remove(*face_);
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
    drewBefore_ = true;
}

void ProposalReviewView::letGoOfLines() {
    // The list stays in its place, hidden: taking it out of the window and
    // back costs a pass over every line.
    content_->set_visible(false);
    emptyRows();
    // A large proposal's lines go with it, not just their contents, and
    // the bars' indexes (which may hold the last share of a bar as it was).
    inbox_.discard(std::make_shared<decltype(finding_)>(std::move(finding_)));
    finding_.clear();
    std::vector<Line>().swap(lines_);
    std::vector<unsigned>().swap(lineStates_);
    std::vector<std::unordered_set<ID<Shortcut>>>().swap(shadowed_);
}

void ProposalReviewView::drawReading(const std::string& fileName) {
    auto* box = vbox(12);
    box->set_valign(Gtk::Align::CENTER);
    box->set_halign(Gtk::Align::CENTER);
    box->set_vexpand(true);
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->start();
    box->append(*spinner);
    Gtk::Label* line = plainLabel(fileName.empty() ? std::string("Reading the proposed changes\u2026")
                                                   : "Reading \u201C" + fileName + "\u201D\u2026");
    line->set_halign(Gtk::Align::CENTER);
    line->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    line->set_max_width_chars(60);
    box->append(*line);
    cancelButton_ = Gtk::make_managed<Gtk::Button>("Cancel");
    cancelButton_->set_halign(Gtk::Align::CENTER);
    cancelButton_->signal_clicked().connect([this] { inbox_.abandonReading(); });
    box->append(*cancelButton_);
    face_ = box;
    append(*box);
}

void ProposalReviewView::drawEmpty() {
    auto* box = vbox(12);
    box->set_valign(Gtk::Align::CENTER);
    box->set_halign(Gtk::Align::CENTER);
    box->set_vexpand(true);
    auto* tray = Gtk::make_managed<SymbolImage>("tray", 48, 48);
    tray->add_css_class("dim-label");
    box->append(*tray);
    auto* title = Gtk::make_managed<Gtk::Label>("Nothing to review");
    title->add_css_class("title-2");
    box->append(*title);
    auto* description = Gtk::make_managed<Gtk::Label>(
        "A Vellquin document opened from the file manager, or a change an assistant proposes, shows up here before anything "
        "happens to your bar.");
    description->set_wrap(true);
    description->set_max_width_chars(48);
    description->set_justify(Gtk::Justification::CENTER);
    description->add_css_class("dim-label");
    box->append(*description);
    auto* import = Gtk::make_managed<Gtk::Button>("Import\u2026");
    import->set_halign(Gtk::Align::CENTER);
    import->signal_clicked().connect([this] {
        if (openDocument) ProposalFiles::chooseAndOpen(documentPanels, dynamic_cast<Gtk::Window*>(get_root()), openDocument);
    });
    box->append(*import);
    // The keyboard lands on Import (after an alert, too): it says what the
    // page says.
    AccessibleNames::describedBy(*import, *title, description);
    face_ = box;
    append(*box);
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
    content_->set_visible(true);
    // A proposal that arrives while the screen shows takes the keyboard, so
    // Escape cancels it at once; a screen just made takes it only if free.
    if (!samePresentation) takeFocusLater(drewBefore_);
}

void ProposalReviewView::takeFocusLater(bool evenFromElsewhere) {
    executor_.post(life_, [this, evenFromElsewhere] {
        const bool showsContent = content_->get_visible();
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

void ProposalReviewView::emptyRows() {
    // The rows' insides go a few a turn, then the list's own rows at
    // once: the widgets of two hundred rows destroyed in one turn held the
    // loop.
    unsigned emptied = 0;
    for (const auto& [cell, line] : boundCells_) {
        if (!cell->get_first_child()) continue;
        if (emptied == linesPerTurn) {
            shrinking_ = executor_.post(life_, [this] { emptyRows(); });
            return;
        }
        while (Gtk::Widget* child = cell->get_first_child()) cell->remove(*child);
        ++emptied;
    }
    const bool had = g_list_model_get_n_items(lineModel_->gobj()) > 0;
    LazyListModel::setCount(lineModel_, 0);
    // The proposal was freed on the inbox's worker while the rows were
    // still going here; their pages go back once they are gone too.
    if (had) inbox_.releaseMemory();
}

void ProposalReviewView::growList() {
    const unsigned had = g_list_model_get_n_items(lineModel_->gobj());
    const auto all = static_cast<unsigned>(lines_.size());
    if (had >= all) return;
    const unsigned next = had + linesPerTurn >= manyRows ? all : had + linesPerTurn;
    LazyListModel::growTo(lineModel_, std::min(next, all));
    if (next < all) growOnNextFrame();
}

void ProposalReviewView::growOnNextFrame() {
    // The list makes the rows of the lines it was given in a frame's
    // layout, after every turn before it: the next lines come on the frame
    // after, so each frame makes a few rows, never two hundred.
    // Not shown yet, the list waits to be, or every line would be there
    // by its first frame.
    if (!listView_.get_mapped()) {
        growMapped_ = listView_.signal_map().connect([this] {
            growMapped_.disconnect();
            growOnNextFrame();
        });
        return;
    }
    // A frame's ticks come before its layout: the first is the frame that
    // makes the rows of the lines there now.
    growTick_ = listView_.add_tick_callback([this, laidOut = false](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
        if (!laidOut) return laidOut = true;
        growTick_ = 0;
        growList();
        return false;
    });
}

void ProposalReviewView::stopGrowing() {
    growMapped_.disconnect();
    if (growTick_) listView_.remove_tick_callback(growTick_);
    growTick_ = 0;
}

Gtk::Widget* ProposalReviewView::header() {
    auto* box = vbox(4);
    box->set_margin_start(16);
    box->set_margin_end(16);
    box->set_margin_top(14);
    box->set_margin_bottom(14);
    Gtk::Label* title = oneLine(inbox_.title(), false, "title-3");
    box->append(*title);
    pageWords_ = inbox_.title() + ".";
    if (inbox_.proposal() && inbox_.proposal()->source && !inbox_.proposal()->source->empty()) {
        const std::string source = ReviewRules::sourceLine(*inbox_.proposal()->source);
        box->append(*oneLine(source, true));
        pageWords_ += " " + source + ".";
    }
    const std::string summaryText = ReviewRules::summary(inbox_.applyingTally(), inbox_.leftOut().size());
    pageWords_ += " " + summaryText;
    Gtk::Label* summary = plainLabel(summaryText, true);
    summary->set_wrap(true);
    summary->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    box->append(*summary);
    // Read as the focus enters the list: the proposal's title and the whole
    // list's size (GTK 4.8 counts only the lines it has made), then its
    // summary.
    const std::string lines = std::to_string(lines_.size()) + (lines_.size() == 1 ? " line" : " lines");
    AccessibleNames::name(listView_, inbox_.title() + ", " + lines);
    AccessibleNames::describedBy(listView_, *title, summary);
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
    return box;
}

Gtk::Widget* ProposalReviewView::footer() {
    auto* box = hbox(12);
    box->add_css_class("review-bar");
    box->set_valign(Gtk::Align::CENTER);
    footerHint_ = plainLabel("", true);
    footerHint_->set_wrap(true);
    footerHint_->set_hexpand(true);
    box->append(*footerHint_);
    footerCancel_ = Gtk::make_managed<Gtk::Button>("Cancel");
    // Deciding redraws the screen on a later turn, never inside the click.
    footerCancel_->signal_clicked().connect([this] {
        decision_ = Decision{ReviewRules::declinedOutcome, std::nullopt};
        inbox_.dismiss(shown_);
    });
    box->append(*footerCancel_);
    footerApply_ = Gtk::make_managed<Gtk::Button>();
    footerApply_->add_css_class("suggested-action");
    footerApply_->signal_clicked().connect([this] {
        decision_ = Decision{ReviewRules::outcome(inbox_.applyingTally()), firstWritten()};
        applying_ = true;
        inbox_.apply(shown_, store_);
        applying_ = false;
    });
    box->append(*footerApply_);
    return box;
}

void ProposalReviewView::refreshFooter() {
    // The same buttons, their words changed in place: a button made anew
    // under a pointer already pressed on the old one loses the click, and
    // a review is drawn again whenever the library changes.
    footerHint_->set_text(ReviewRules::hint(inbox_.wholeTally(), inbox_.applyingTally().hasWork()));
    footerApply_->set_label(ReviewRules::applyTitle(inbox_.applyingTally()));
    footerApply_->set_sensitive(inbox_.applyingTally().hasWork());
    // The hint says what Apply does; the focus never lands on it.
    AccessibleNames::describedBy(*footerApply_, *footerHint_);
    if (inbox_.applyingTally().hasWork()) {
        gtk_accessible_reset_relation(GTK_ACCESSIBLE(footerCancel_->gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY);
        AccessibleNames::describe(*footerCancel_, "");
    } else {
        AccessibleNames::describedBy(*footerCancel_, *footerHint_);
    }
    cancelButton_ = footerCancel_;
    applyButton_ = footerApply_;
}

std::size_t ProposalReviewView::beginSection(Section section) {
    sections_.push_back(std::move(section));
    const std::size_t at = sections_.size() - 1;
    lines_.push_back({Line::Kind::caption, at, 0, 0});
    return at;
}

void ProposalReviewView::barSection(const BarReview& bar, std::size_t index) {
    const std::size_t section = beginSection({ReviewRules::barCaption(bar), ReviewRules::barSymbol(bar)});
    shadowed_.push_back(ReviewRules::shadowed(bar, inbox_.leftOut()));
    if (bar.refusal) {
        lines_.push_back({Line::Kind::barRefused, section, index, 0});
        return;
    }
    if (bar.items.empty()) {
        lines_.push_back({Line::Kind::barEmpty, section, index, 0});
        return;
    }
    for (std::size_t i = 0; i < bar.items.size(); ++i) lines_.push_back({Line::Kind::item, section, index, i});
}

void ProposalReviewView::redrawStates() {
    const ProposalReview& review = *drawn_;
    redrawFrame();
    for (std::size_t bar = 0; bar < review.bars.size(); ++bar)
        shadowed_[bar] = ReviewRules::shadowed(review.bars[bar], inbox_.leftOut());
    // Only the lines whose state changed are made again: those the list
    // has bound, in their place; the others as they come into view.
    // Telling the model would cost the list a pass over every line.
    std::vector<bool> changed(lines_.size(), false);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const unsigned state = lineState(i);
        if (state == lineStates_[i]) continue;
        lineStates_[i] = state;
        changed[i] = true;
    }
    for (const auto& [cell, line] : boundCells_)
        if (line < changed.size() && changed[line]) fillCell(*cell, line);
}

void ProposalReviewView::redrawStates(const std::vector<std::size_t>& toggled) {
    const ProposalReview& review = *drawn_;
    redrawFrame();
    std::vector<std::size_t> changed;
    for (std::size_t position : toggled) {
        if (position >= lines_.size()) continue;
        // A group's members are shadowed with it: the lines under it, as deep
        // as it goes.
        std::size_t end = position + 1;
        const Line& line = lines_[position];
        if (line.kind == Line::Kind::item) {
            const std::vector<ItemReview>& items = review.bars[line.bar].items;
            const int depth = items[line.index].depth;
            while (end < lines_.size() && lines_[end].kind == Line::Kind::item && lines_[end].bar == line.bar &&
                   items[lines_[end].index].depth > depth)
                ++end;
            if (end > position + 1) shadowed_[line.bar] = ReviewRules::shadowed(review.bars[line.bar], inbox_.leftOut());
        }
        for (std::size_t i = position; i < end; ++i) {
            const unsigned state = lineState(i);
            if (state == lineStates_[i]) continue;
            lineStates_[i] = state;
            changed.push_back(i);
        }
    }
    for (const auto& [cell, line] : boundCells_)
        if (std::find(changed.begin(), changed.end(), line) != changed.end()) fillCell(*cell, line);
}

void ProposalReviewView::redrawFrame() {
    while (Gtk::Widget* child = headerSlot_->get_first_child()) headerSlot_->remove(*child);
    headerSlot_->append(*header());
    refreshFooter();
}

unsigned ProposalReviewView::lineState(std::size_t position) const {
    const Line& line = lines_[position];
    const ProposalReview& review = *drawn_;
    std::optional<ProposalEntry> entry;
    unsigned state = 0;
    switch (line.kind) {
    case Line::Kind::caption:
    case Line::Kind::barRefused:
    case Line::Kind::barEmpty: return 0;
    case Line::Kind::item: {
        const ID<Shortcut> id = review.bars[line.bar].items[line.index].id;
        entry = ProposalEntry::shortcut(id);
        if (shadowed_[line.bar].contains(id)) state |= 2;
        if (editing_ && *editing_ == id) state |= 4;
        break;
    }
    case Line::Kind::move: entry = ProposalEntry::move(review.moves[line.index].id); break;
    case Line::Kind::rename: entry = ProposalEntry::barRename(review.barRenames[line.index].id); break;
    case Line::Kind::removal: entry = ProposalEntry::barRemoval(review.barRemovals[line.index].id); break;
    case Line::Kind::session: entry = ProposalEntry::session(review.sessions[line.index].id); break;
    }
    if (entry && inbox_.isLeftOut(*entry)) state |= 1;
    return state;
}

Gtk::Widget* ProposalReviewView::lineWidget(std::size_t position) {
    // Between a new review and its drawing the lines name the old one.
    if (!drawn_ || reviewChanged_ || position >= lines_.size()) return nullptr;
    building_ = position;
    const Line& line = lines_[position];
    const ProposalReview& review = *drawn_;
    switch (line.kind) {
    case Line::Kind::caption: {
        auto* caption = hbox(6);
        caption->set_margin_top(position == 0 ? 6 : 14);
        caption->set_margin_bottom(4);
        caption->set_margin_start(8);
        if (!sections_[line.section].symbol.empty()) caption->append(*symbol(sections_[line.section].symbol));
        caption->append(*oneLine(sections_[line.section].caption, true, "heading"));
        return caption;
    }
    case Line::Kind::barRefused: {
        auto* refused = hbox(8);
        refused->set_margin_start(24);
        refused->append(*symbol("exclamationmark.triangle"));
        refused->append(*plainLabel(std::string(description(*review.bars[line.bar].refusal)), true));
        return refused;
    }
    case Line::Kind::barEmpty: {
        Gtk::Label* nothing = plainLabel("Nothing on it yet.", true);
        nothing->set_margin_start(24);
        return nothing;
    }
    case Line::Kind::item: {
        const BarReview& bar = review.bars[line.bar];
        const ItemReview& item = bar.items[line.index];
        return itemRow(item, bar, shadowed_[line.bar].contains(item.id));
    }
    case Line::Kind::move: return moveRow(review.moves[line.index]);
    case Line::Kind::rename: return renameRow(review.barRenames[line.index]);
    case Line::Kind::removal: return barRemovalRow(review.barRemovals[line.index]);
    case Line::Kind::session: return sessionRow(review.sessions[line.index]);
    }
    return nullptr;
}

void ProposalReviewView::fillCell(Gtk::Box& cell, std::size_t position) {
    // A line made again under the keyboard (Space on its checkbox) keeps it:
    // GTK 4.8 left the window's focus on the removed checkbox, and the next
    // Tab went back into the list instead of on to the buttons.
    // The same control of the line gets it back (the edit button that
    // opened the editor, not the line's checkbox).
    const std::optional<std::size_t> focusPlace = KeyboardFocus::placeWithin(cell);
    while (Gtk::Widget* child = cell.get_first_child()) cell.remove(*child);
    Gtk::Widget* line = lineWidget(position);
    const bool editing = line && line->has_css_class("review-editing");
    Gtk::CheckButton* check = nullptr;
    if (line) {
        if (editing) line->remove_css_class("review-editing");
        line->set_hexpand(true);
        cell.append(*line);
        // The checkbox is named by the line's first text.
        Gtk::Label* name = nullptr;
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& at) {
            if (!check) check = dynamic_cast<Gtk::CheckButton*>(&at);
            if (auto* label = dynamic_cast<Gtk::Label*>(&at); label && !name && !label->get_text().empty()) name = label;
            for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) find(*child);
        };
        find(*line);
        if (check && name) AccessibleNames::labelledBy(*check, *name);
        // The line's other texts (an address, a warning) are read after the
        // checkbox's name: the reader's focus never lands on them.
        if (check) {
            std::string detail;
            std::function<void(Gtk::Widget&)> read = [&](Gtk::Widget& at) {
                if (!at.get_visible() || dynamic_cast<Gtk::Button*>(&at)) return;
                if (auto* label = dynamic_cast<Gtk::Label*>(&at); label && label != name && !label->get_text().empty()) {
                    detail += (detail.empty() ? "" : ". ") + label->get_text().raw();
                }
                for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) read(*child);
            };
            read(*line);
            g_object_set_data_full(G_OBJECT(check->gobj()), "vellquin-line-detail", g_strdup(detail.c_str()), g_free);
        }
    }
    if (Gtk::Widget* row = cell.get_parent()) {
        // A change's row does nothing of its own: the focus goes to its
        // checkbox. A heading's row takes it, read by its text: GTK 4.8's
        // list enters at its first line, and one that took no focus left
        // the keyboard on the scroller, never in the list.
        row->set_focusable(line && !check);
        if (line && !check) {
            std::string heading;
            std::function<void(Gtk::Widget&)> read = [&](Gtk::Widget& at) {
                if (auto* label = dynamic_cast<Gtk::Label*>(&at); label && !label->get_text().empty()) {
                    heading += (heading.empty() ? "" : " ") + label->get_text().raw();
                }
                for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) read(*child);
            };
            read(*line);
            AccessibleNames::name(*row, heading);
        }
        if (editing) row->add_css_class("review-editing");
        else row->remove_css_class("review-editing");
        const int total = static_cast<int>(lines_.size());
        const int at = static_cast<int>(position) + 1;
        gtk_accessible_update_relation(GTK_ACCESSIBLE(row->gobj()), GTK_ACCESSIBLE_RELATION_POS_IN_SET, at,
                                       GTK_ACCESSIBLE_RELATION_SET_SIZE, total, -1);
        describeLine(check ? static_cast<Gtk::Widget&>(*check) : *row, position);
        if (focusPlace && !KeyboardFocus::toPlace(cell, *focusPlace)) row->grab_focus();
    }
}

bool ProposalReviewView::focusEntry(ID<Shortcut> id) {
    for (const auto& [cell, position] : boundCells_) {
        if (position >= lines_.size() || lines_[position].kind != Line::Kind::item || !drawn_ || reviewChanged_) continue;
        const Line& line = lines_[position];
        if (drawn_->bars[line.bar].items[line.index].id != id) continue;
        // The edit button that opened the editor, else the line's first
        // control.
        Gtk::Widget* edit = nullptr;
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& at) {
            if (at.get_name() == "review-edit" && at.get_visible()) edit = &at;
            for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) find(*child);
        };
        find(*cell);
        return (edit && edit->grab_focus()) || cell->grab_focus();
    }
    return false;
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

void ProposalReviewView::describeLine(Gtk::Widget& focusStop, std::size_t position) {
    // GTK 4.8 tells a screen reader only the lines the list has made: where
    // the focus lands says where it is in the whole.
    std::string words = std::to_string(position + 1) + " of " + std::to_string(lines_.size());
    if (const auto* detail = static_cast<const char*>(g_object_get_data(G_OBJECT(focusStop.gobj()), "vellquin-line-detail"));
        detail && *detail) {
        words = std::string(detail) + ". " + words;
    }
    if (position == 0 && !pageWords_.empty()) words = pageWords_ + " " + words;
    AccessibleNames::describe(focusStop, words);
}

void ProposalReviewView::makeList() {
    lineModel_ = LazyListModel::create();
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        item->set_activatable(false);
        item->set_selectable(false);
        auto* cell = Gtk::make_managed<ReviewCell>();
        // Clear of the Manager's divider: its handle takes presses some
        // pixels to either side, and a checkbox there never got its click.
        cell->set_margin_start(18);
        cell->set_margin_end(6);
        item->set_child(*cell);
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* cell = dynamic_cast<Gtk::Box*>(item->get_child());
        if (!cell) return;
        boundCells_[cell] = item->get_position();
        fillCell(*cell, item->get_position());
        // GTK 4.8's list enters at its first line and gives up when that
        // line takes no focus: a heading's line takes it (a line of a list
        // that selects nothing, this marks nothing).
        Gtk::Widget* parent = cell->get_parent();
        item->set_selectable(parent && parent->get_focusable());
    });
    factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* cell = dynamic_cast<Gtk::Box*>(item->get_child());
        if (!cell) return;
        boundCells_.erase(cell);
        while (Gtk::Widget* child = cell->get_first_child()) cell->remove(*child);
    });
    listView_.set_model(Gtk::NoSelection::create(lineModel_));
    listView_.set_factory(factory);
    listView_.add_css_class("review-list");
    listScroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    AccessibleNames::scroller(listScroller_, "Review");
    listScroller_.set_vexpand(true);
    listScroller_.set_child(listView_);
    // The marks at the rows' ends ("Removes", "Moves") stay in view beside
    // the Manager's editor drawer.
    listScroller_.add_css_class("manager-page-beside-drawer");
    // The header, the list and the footer, shown while there is a review.
    content_ = vbox(0);
    headerSlot_ = vbox(0);
    content_->append(*headerSlot_);
    content_->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    content_->append(listScroller_);
    // The Manager's drawer ends above it: Cancel and Apply stay in reach
    // while a row is edited.
    auto* footerArea = vbox(0);
    footerArea->add_css_class("manager-page-footer");
    footerArea->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    footerArea->append(*footer());
    content_->append(*footerArea);
    content_->set_vexpand(true);
    content_->set_visible(false);
    append(*content_);
}

std::optional<Shortcut> ProposalReviewView::resolved(const ItemReview& item, const BarReview& bar) {
    if (item.shortcut) return item.shortcut;
    if (!bar.barID) return std::nullopt;
    if (const Shortcut* found = findIn(*bar.barID, item.id)) return *found;
    return std::nullopt;
}

int ProposalReviewView::listWidth() {
    if (const int width = listView_.get_width(); width > 0) return width;
    // The first rows come before the list has its width: the window's is
    // more than it will have.
    auto* window = dynamic_cast<Gtk::Widget*>(get_root());
    return window ? window->get_width() : 0;
}

const Shortcut* ProposalReviewView::findIn(ID<Bar> bar, ID<Shortcut> id) {
    // Shared, not copied: each removal's row is filled as it scrolls in.
    std::shared_ptr<const Library> library = store_.sharedLibrary(bar);
    if (!library) {
        finding_.erase(bar);
        return nullptr;
    }
    Finding& finding = finding_[bar];
    // A changed bar is a new value: its index starts over.
    if (finding.library != library) {
        inbox_.discard(std::make_shared<Finding>(std::move(finding)));
        finding = {std::move(library), {}};
    }
    return finding.finder.find(finding.library->shortcuts, id);
}

Gtk::Widget* ProposalReviewView::moveGlyph(const MoveReview& move) {
    std::optional<Shortcut> shortcut;
    if (move.fromBar)
        if (const Shortcut* found = findIn(*move.fromBar, move.id)) shortcut = *found;
    return glyph(move.kind, shortcut);
}

Gtk::Widget* ProposalReviewView::glyph(Target::Kind kind, const std::optional<Shortcut>& shortcut) {
    if (!shortcut || !icons_) return symbol(ReviewRules::kindSymbol(kind));
    IconRenderer::Glyph drawn = icons_->glyph(*shortcut, 15);
    if (const std::string* text = drawn.asText()) {
        auto* letters = Gtk::make_managed<Gtk::Label>(*text);
        letters->set_size_request(22, 22);
        return letters;
    }
    Gtk::Widget* picture = GlyphWidget::image(*drawn.asImage(), 15);
    if (!picture) return symbol(ReviewRules::kindSymbol(kind));
    picture->set_size_request(22, 22);
    return picture;
}

Gtk::Widget* ProposalReviewView::checkbox(const ProposalEntry& entry, bool writes, bool shadowed) {
    if (!writes) {
        auto* space = Gtk::make_managed<Gtk::Box>();
        space->set_size_request(16, 16);
        space->set_valign(Gtk::Align::START);
        return space;
    }
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    AccessibleNames::tooltip(*check, "Unchecked, it is left out when you apply");
    check->set_sensitive(!shadowed);
    check->set_active(!shadowed && !inbox_.isLeftOut(entry));
    check->set_valign(Gtk::Align::START);
    check->signal_toggled().connect([this, entry, check, line = building_] {
        toggled_.push_back(line);
        toggling_ = true;
        setLeftOut(entry, !check->get_active());
        toggling_ = false;
    });
    return check;
}

void ProposalReviewView::setLeftOut(const ProposalEntry& entry, bool leave) {
    // The inbox reviews again; the screen redraws on the next idle turn.
    inbox_.setLeftOut(entry, leave, store_);
}

Gtk::Widget* ProposalReviewView::itemRow(const ItemReview& item, const BarReview& bar, bool shadowed) {
    const ProposalEntry entry = ProposalEntry::shortcut(item.id);
    const bool dimmed = shadowed || inbox_.isLeftOut(entry);
    const std::optional<Shortcut> shortcut = resolved(item, bar);

    RowParts parts = rowParts(*checkbox(entry, item.verdict.writes(), shadowed), *glyph(item.kind, shortcut),
                              ReviewRules::entryName(item.name, item.kind));
    Gtk::Box* row = parts.row;
    Gtk::Box* main = parts.main;
    Gtk::Box* lines = parts.lines;
    if (item.kind == Target::Kind::group) main->append(*oneLine(ReviewRules::groupCaption(shortcut), true, "caption"));
    if (item.verdict.kind() != Verdict::Kind::added) main->append(*verdictBadge(item.verdict));
    if (shortcut && !dimmed && onEdit) {
        auto* edit = Gtk::make_managed<Gtk::Button>();
        edit->set_child(*symbol("gearshape"));
        edit->add_css_class("flat");
        edit->set_name("review-edit");
        AccessibleNames::tooltip(*edit, "See what it is, and change it before applying");
        AccessibleNames::name(*edit, "Edit " + ReviewRules::entryName(item.name, item.kind));
        edit->signal_clicked().connect([this, edited = *shortcut, member = item.depth > 0] {
            if (onEdit) onEdit(edited, member);
        });
        main->append(*edit);
    }

    // Made only for a row with lines: a managed widget never added would
    // never be freed.
    Gtk::Box* details = nullptr;
    auto line = [&details]() -> Gtk::Box& {
        if (!details) {
            details = vbox(1);
            details->set_margin_start(30);
        }
        return *details;
    };
    const bool writesTarget = item.verdict.kind() == Verdict::Kind::added || item.verdict.kind() == Verdict::Kind::changed;
    if (writesTarget && item.shortcut) {
        if (std::optional<std::string> target = ReviewRules::targetDetail(item.shortcut->target, appName)) {
            line().append(*targetLine(*target, listWidth()));
            const URLTarget* link = item.shortcut->target.urlTarget();
            if (std::optional<std::string> refused = link && refusal ? refusal(link->url) : std::nullopt) {
                auto* mark = hbox(4);
                mark->append(*symbol("exclamationmark.triangle"));
                Gtk::Label* why = plainLabel(*refused, false, "caption");
                why->add_css_class("verdict-red");
                why->set_wrap(true);
                why->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
                mark->append(*why);
                line().append(*mark);
            }
        }
    }
    switch (item.verdict.kind()) {
    case Verdict::Kind::changed:
    case Verdict::Kind::moved:
        for (const FieldChange& change : item.changes) {
            line().append(*oneLine(ReviewRules::changeLine(change, appName), true, "caption"));
        }
        break;
    case Verdict::Kind::removed:
        if (item.note) line().append(*plainLabel(*item.note, true, "caption"));
        break;
    case Verdict::Kind::needsAccess: {
        const std::string path = item.verdict.path();
        auto* access = hbox(8);
        Gtk::Label* text = plainLabel(ReviewRules::accessLine(path), true, "caption");
        text->set_wrap(true);
        text->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        AccessibleNames::tooltip(*text, DisplayText::clamped(path, DisplayText::tooltipLimit));
        wrappedTooltip(*text, path.substr(0, DisplayText::tooltipLimit * 4));
        text->set_hexpand(true);
        access->append(*text);
        auto* choose = Gtk::make_managed<Gtk::Button>("Choose\u2026");
        AccessibleNames::tooltip(*choose, ReviewRules::chooseTooltip(item.kind));
        choose->set_valign(Gtk::Align::BASELINE);
        choose->signal_clicked().connect([this, item, path] { this->choose(item, path); });
        access->append(*choose);
        line().append(*access);
        break;
    }
    case Verdict::Kind::refused:
        if (item.verdict.refusal()) {
            line().append(*plainLabel(std::string(description(*item.verdict.refusal())), true, "caption"));
        }
        break;
    case Verdict::Kind::added:
    case Verdict::Kind::unchanged: break;
    }
    if (details) lines->append(*details);

    frameRow(*row, dimmed);
    row->set_margin_start(item.depth * 18);
    if (editing_ && *editing_ == item.id) row->add_css_class("review-editing");
    return row;
}

Gtk::Widget* ProposalReviewView::moveRow(const MoveReview& move) {
    const ProposalEntry entry = ProposalEntry::move(move.id);
    Gtk::Widget* row = twoLineRow(*checkbox(entry, move.verdict.writes(), false), *moveGlyph(move),
                                  move.name.empty() ? std::string("A shortcut") : move.name, move.verdict,
                                  ReviewRules::moveDetail(move));
    frameRow(*row, inbox_.isLeftOut(entry));
    return row;
}

Gtk::Widget* ProposalReviewView::renameRow(const BarRenameReview& rename) {
    const ProposalEntry entry = ProposalEntry::barRename(rename.id);
    RowParts parts = rowParts(*checkbox(entry, rename.verdict.writes(), false), *symbol("menubar.rectangle"),
                              ReviewRules::renameText(rename));
    parts.main->append(*verdictBadge(rename.verdict));
    frameRow(*parts.row, inbox_.isLeftOut(entry));
    return parts.row;
}

Gtk::Widget* ProposalReviewView::barRemovalRow(const BarRemovalReview& removal) {
    const ProposalEntry entry = ProposalEntry::barRemoval(removal.id);
    Gtk::Widget* row = twoLineRow(*checkbox(entry, removal.verdict.writes(), false), *symbol("menubar.rectangle"),
                                  removal.name.empty() ? std::string("A bar") : removal.name, removal.verdict,
                                  ReviewRules::barRemovalDetail(removal));
    frameRow(*row, inbox_.isLeftOut(entry));
    return row;
}

Gtk::Widget* ProposalReviewView::sessionRow(const SessionReview& account) {
    const ProposalEntry entry = ProposalEntry::session(account.id);
    auto* mark = Gtk::make_managed<SessionBadge>(account.session, 15);
    mark->set_valign(Gtk::Align::CENTER);
    mark->set_size_request(22, 22);
    RowParts parts = rowParts(*checkbox(entry, account.verdict.writes(), false), *mark, account.session.name);
    if (std::string text = ReviewRules::sessionText(account.verdict); !text.empty()) {
        parts.main->append(*oneLine(text, true, "caption"));
    }
    if (std::optional<Verdict> badge = ReviewRules::sessionBadge(account.verdict)) parts.main->append(*verdictBadge(*badge));
    frameRow(*parts.row, inbox_.isLeftOut(entry));
    return parts.row;
}

void ProposalReviewView::choose(const ItemReview& item, const std::string& path) {
    const bool folder = item.kind == Target::Kind::folder;
    Dialogs::Choose request;
    request.kind = folder ? Dialogs::Choose::Kind::folders : Dialogs::Choose::Kind::files;
    request.title = folder ? "Choose a Folder" : "Choose a File";
    request.message = ReviewRules::chooseMessage(item.kind, item.name, path);
    request.acceptLabel = "Choose";
    std::error_code error;
    const std::filesystem::path shown(path);
    if (std::filesystem::exists(shown, error)) {
        if (folder) request.startFolder = path;
        else request.selected = path;
    } else if (shown.has_parent_path()) {
        request.startFolder = shown.parent_path().string();
    }
    Dialogs::chooseFiles(dynamic_cast<Gtk::Window*>(get_root()), request,
                         [this, alive = life_.token(), id = item.id](std::vector<Glib::RefPtr<Gio::File>> files) {
                             if (!alive || files.empty()) return;
                             const std::string picked = files.front()->get_path();
                             if (picked.empty() || !mint) return;
                             try {
                                 // The bookmark is of the item picked: the path shown becomes its path.
                                 inbox_.reach(id, mint(picked), store_);
                             } catch (const std::exception& failure) {
                                 Log::app().error("cannot bookmark " + std::filesystem::path(picked).filename().string() +
                                                  ": " + failure.what());
                             }
                         });
}

} // namespace vellquin
