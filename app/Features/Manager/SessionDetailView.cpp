/*
 * Shows one account with two counts, a mark picker and two buttons, and follows the store. rebuild
 * makes the rows and showLines writes the last known numbers into them, so a count may be known
 * before or after its label exists. Store signals go through scheduleUsage, which posts a single
 * rebuild and usage count, while the site count is asked separately and answered through a
 * callback. The constructor and showSession rebuild first and then start both counts. Late
 * callbacks check a lifetime token, since the view may be gone by then.
 */
#include "Features/Manager/SessionDetailView.hpp"

#include "Storage/LibraryStore.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/DisplayText.hpp"
#include "UI/Footnote.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/PaneParts.hpp"
#include "UI/ReadableText.hpp"
#include "UI/SessionBadge.hpp"
#include "UI/SettingRow.hpp"

#include <algorithm>
#include <optional>

namespace vellquin {

namespace {

// A title on the left and its value, dimmed, on the right.
Gtk::Box* detailValueRow(const char* title, Gtk::Label*& value) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    auto* label = PaneParts::text(title);
    label->set_hexpand(true);
    label->set_wrap(false);
    line->append(*label);
    // The label is handed back through `value` so that showLines can fill it later. It belongs to
    // the row, so the pointer is good only until rebuild clears the content.
    value = Gtk::make_managed<ReadableText>();
    value->set_xalign(1);
    value->add_css_class("dim-label");
    // The keyboard reaches the count, read with what it counts (rebuild
    // gives it its description).
    line->append(*value);
    return line;
}

Footnote* detailFootnote(const char* text) {
    auto* note = Gtk::make_managed<Footnote>(text);
    note->set_margin_start(4);
    note->set_margin_top(4);
    return note;
}

} // namespace

SessionDetailView::SessionDetailView(ID<Session> sessionID, LibraryStore& store, Executor& executor,
                                     Operations operations)
    : store_(store), operations_(std::move(operations)), sessionID_(sessionID),
      content_(Gtk::Orientation::VERTICAL, 6), executor_(executor) {
    ask = askInDialog(*this);
    content_.add_css_class("settings-pane");
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    AccessibleNames::scroller(*this, "Session");
    set_child(content_);
    header_.set_use_markup(false);
    header_.set_use_underline(false);
    header_.set_xalign(0);
    header_.add_css_class("heading");

    // One handler serves the four signals: a change to accounts, shortcuts or bars can alter the
    // account shown, its usage or both.
    for (sigc::signal<void()>* changed : {&store_.sessionsChanged(), &store_.libraryChanged(),
                                          &store_.barsChanged(), &store_.activeBarIDChanged()}) {
        connections_.push_back(changed->connect(sigc::mem_fun(*this, &SessionDetailView::scheduleUsage)));
    }
    rebuild();
    countUsage();
    countSites();
}

SessionDetailView::~SessionDetailView() {
    // Ending the lifetime first turns late answers and dialog replies away before the members they
    // would use are destroyed.
    alive_.end();
    for (auto& connection : connections_) connection.disconnect();
}

std::string SessionDetailView::usageText(std::optional<std::int64_t> usage) {
    if (!usage) return "A bar will not open, so this cannot be counted";
    if (*usage == 1) return "1 shortcut";
    return std::to_string(*usage) + " shortcuts";
}

std::string SessionDetailView::holdsText(std::optional<std::size_t> sites) {
    // No number reads as still counting, whether the answer is yet to come or came without one.
    if (!sites) return "Counting\u2026";
    if (*sites == 0) return "None yet";
    if (*sites == 1) return "1 site";
    return std::to_string(*sites) + " sites";
}

std::optional<Session> SessionDetailView::session() const {
    const std::vector<Session>& accounts = store_.sessions();
    auto found = std::find_if(accounts.begin(), accounts.end(),
                              [&](const Session& account) { return account.id == sessionID_; });
    if (found == accounts.end()) return std::nullopt;
    // A copy, so the caller can keep the account while the store's list changes.
    return *found;
}

void SessionDetailView::showSession(ID<Session> sessionID) {
    // Showing the same account again keeps the counts already there instead of going back to
    // "Counting…".
    if (sessionID == sessionID_) return;
    sessionID_ = sessionID;
    // The rows come first, so that both counts write into the new account's labels.
    rebuild();
    countUsage();
    countSites();
}

void SessionDetailView::rebuild() {
    const std::optional<Session> account = session();
    // An unchanged account keeps its widgets, and with them the keyboard focus. everBuilt_ is
    // needed because built_ starts out empty, which equals an account that is gone: without it, a
    // view opened on such an account would never get its header.
    if (everBuilt_ && account == built_) return;
    everBuilt_ = true;
    built_ = account;
    // The keyboard stays on the control in its place (the swatch just
    // chosen), not at the top of the window where GTK would put it.
    const std::optional<std::size_t> focusPlace = KeyboardFocus::placeWithin(content_);
    while (Gtk::Widget* child = content_.get_first_child()) content_.remove(*child);
    // These labels and buttons went with the rows just removed. Null tells showLines to skip them,
    // which matters when the account is gone and no new ones are made.
    usageLine_ = nullptr;
    holdsLine_ = nullptr;
    clearButton_ = nullptr;
    deleteButton_ = nullptr;

    header_.set_text(account ? DisplayText::clamped(account->name) : std::string("Session"));
    content_.append(header_);
    // Nothing to count and nothing to act on once the account is gone: its
    // store is never opened again.
    if (!account) return;
    // Its destructor runs when rebuild returns, after the new rows are in place, so the focus has
    // a control to land on. It is declared after the early return, so a page with only a header
    // takes no focus.
    struct Refocus {
        Gtk::Box& content;
        std::optional<std::size_t> place;
        ~Refocus() {
            if (place) KeyboardFocus::toPlace(content, *place);
        }
    } refocus{content_, focusPlace};

    Gtk::ListBox& counts = PaneParts::list(content_, "Use");
    PaneParts::row(counts, *detailValueRow("Signed in with it", usageLine_));
    PaneParts::row(counts, *detailValueRow("Sites that left something", holdsLine_));
    content_.append(*detailFootnote(footnote));
    // The note under the counts explains them: read with each.
    for (auto [value, title] : {std::pair{usageLine_, "Signed in with it"}, {holdsLine_, "Sites that left something"}}) {
        AccessibleNames::describe(*value, std::string(title) + ". " + footnote);
    }

    Gtk::ListBox& mark = PaneParts::list(content_, "Mark");
    mark.get_parent()->set_margin_top(14);
    PaneParts::row(mark, *Gtk::make_managed<SettingRow>("Mark", markDescription, *Gtk::make_managed<Gtk::Box>()));
    // The id is held by value because `account` is local to rebuild, while the picker's callback
    // runs later.
    const ID<Session> id = account->id;
    auto* picker = Gtk::make_managed<SessionMarkPicker>(
        *account, [this, id](std::int64_t index) { store_.setSessionColour(id, index); });
    PaneParts::row(mark, *picker);
    // The row's text explains the swatches, where the keyboard goes.
    for (Gtk::Widget* swatch = picker->get_first_child(); swatch; swatch = swatch->get_next_sibling()) {
        AccessibleNames::describe(*swatch, markDescription);
    }

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_margin_top(14);
    clearButton_ = Gtk::make_managed<Gtk::Button>("Clear Data");
    clearButton_->signal_clicked().connect(sigc::mem_fun(*this, &SessionDetailView::clearData));
    buttons->append(*clearButton_);
    deleteButton_ = Gtk::make_managed<Gtk::Button>("Delete Session");
    deleteButton_->add_css_class("destructive-action");
    deleteButton_->signal_clicked().connect(sigc::mem_fun(*this, &SessionDetailView::deleteSession));
    buttons->append(*deleteButton_);
    content_.append(*buttons);
    content_.append(*detailFootnote(buttonsFootnote));
    // The warning under the buttons is Clear Data's: read with it.
    AccessibleNames::describe(*clearButton_, buttonsFootnote);
    showLines();
}

void SessionDetailView::showLines() {
    // The labels are null while the account is gone; the counts may still be set then.
    if (usageLine_) usageLine_->set_text(usageText(usage_));
    if (holdsLine_) holdsLine_->set_text(holdsText(siteCount_));
}

void SessionDetailView::scheduleUsage() {
    // The changes of one turn (an account removed and the bar it leaves)
    // are counted once, after them; and the rows are never rebuilt inside
    // a handler of their own, such as the mark picker's click.
    if (usageWaiting_) return;
    // Further signals return above until countUsage lowers this flag, so three changes in one turn
    // lead to one post.
    usageWaiting_ = true;
    // The rebuild comes before the count, so a changed account has its new labels when the number
    // is written.
    usagePending_ = executor_.post(alive_, [this] {
        rebuild();
        countUsage();
    });
}

void SessionDetailView::countUsage() {
    // A direct call, as from showSession, makes a waiting count needless. The flag is lowered with
    // it; left raised, it would block later changes from being counted.
    usagePending_.cancel();
    usageWaiting_ = false;
    if (!session()) {
        // Zero and not an empty value, which usageText would explain as a bar that will not open.
        usage_ = 0;
        return;
    }
    ++usageCounts_;
    usage_ = store_.usage(sessionID_);
    showLines();
}

void SessionDetailView::countSites() {
    // Raised before the checks below, so earlier answers are dropped even when no new question is
    // asked. For example, the first count carries 1; a clear raises this to 2, and an answer still
    // carrying 1 is ignored.
    ++countGeneration_;
    siteCount_.reset();
    showLines();
    if (!session() || !operations_.siteCount) return;
    Lifetime::Token alive = alive_.token();
    const std::uint64_t generation = countGeneration_;
    const ID<Session> asked = sessionID_;
    operations_.siteCount(asked, [this, alive, generation, asked](std::optional<std::size_t> sites) {
        // The token is tested first: the other two comparisons read members, which exist only
        // while the view does.
        if (!alive || generation != countGeneration_ || asked != sessionID_) return;
        siteCount_ = sites;
        showLines();
    });
}

void SessionDetailView::clearData() {
    if (!session() || !ask) return;
    Lifetime::Token alive = alive_.token();
    // The account asked about is fixed here. If another one is shown before the reply, the
    // operation still gets this id.
    const ID<Session> id = sessionID_;
    ask(SessionQuestion::clear(), [this, alive, id](bool yes) {
        if (!yes || !alive || !operations_.clearData) return;
        // Calling a local copy keeps the function whole while it runs, even if the call ends the
        // view and operations_ with it.
        auto clearing = operations_.clearData;
        clearing(id, [this, alive, id] {
            // What it held before the clear no longer stands.
            if (!!alive && id == sessionID_) countSites();
        });
    });
}

void SessionDetailView::deleteSession() {
    const std::optional<Session> account = session();
    if (!account || !ask) return;
    Lifetime::Token alive = alive_.token();
    const ID<Session> id = sessionID_;
    ask(SessionQuestion::remove(account->name), [this, alive, id](bool yes) {
        if (!yes || !alive || !operations_.deleteSession) return;
        auto deleting = operations_.deleteSession;
        // Nothing is redrawn here; the page follows when one of the store's signals reaches
        // scheduleUsage.
        deleting(id);
    });
}

} // namespace vellquin
