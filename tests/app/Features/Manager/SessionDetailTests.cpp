// Browsing accounts in the Manager: the detail's texts and questions as
// tables, the detail on a real display with recording operations (counts
// asked, late answers dropped, a clear counted afresh, a gone account), and
// the sidebar's accounts section (new, rename, delete with or without a
// question).
#include "Features/Manager/ManagerModule.hpp"
#include "Features/Manager/SessionDetailView.hpp"
#include "UI/SessionBadge.hpp"

#include "Core/AppSettings.hpp"
#include "Storage/PreferencesFile.hpp"

#include "ManagerShot.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/KeyInput.hpp"
#include "kit/Storage/LibraryStoreFixture.hpp"

#include <gtkmm/entry.h>
#include <gtkmm/window.h>

using namespace vellquin;
using namespace vellquin::testing;

// The two nullopt cases mean different things: an unknown usage says that a bar will not open,
// while an unknown site count only says that the answer has not come yet. Zero is a real answer in
// both, "0 shortcuts" and "None yet", and 1 takes the singular.
TEST(SessionDetailTextsTest, UsageAndStoredDataLines) {
    struct UsageRow {
        std::optional<std::int64_t> usage;
        const char* text;
    };
    const UsageRow usages[] = {
        {0, "0 shortcuts"},
        {1, "1 shortcut"},
        {2, "2 shortcuts"},
        {std::nullopt, "A bar will not open, so this cannot be counted"},
    };
    for (const UsageRow& row : usages) EXPECT_EQ(SessionDetailView::usageText(row.usage), row.text);

    struct SitesRow {
        std::optional<std::size_t> sites;
        const char* text;
    };
    const SitesRow sites[] = {
        {std::nullopt, "Counting\u2026"},
        {0, "None yet"},
        {1, "1 site"},
        {12, "12 sites"},
    };
    for (const SitesRow& row : sites) EXPECT_EQ(SessionDetailView::holdsText(row.sites), row.text);
}

// The name goes into the title as it is, so an empty one leaves a bare pair of quotation marks.
// The clear question names no account.
TEST(SessionDetailTextsTest, QuestionsAndWhenTheSidebarAsks) {
    EXPECT_EQ(SessionQuestion::remove("Mail").title, "Delete \u201CMail\u201D?");
    EXPECT_EQ(SessionQuestion::remove("").title, "Delete \u201C\u201D?");
    EXPECT_EQ(SessionQuestion::remove("Mail").button, "Delete");
    EXPECT_EQ(SessionQuestion::clear().title, "Clear this session's data?");
    EXPECT_EQ(SessionQuestion::clear().button, "Clear");

    // Unknown values go opposite ways. An uncountable usage asks, since shortcuts may still depend
    // on the account, but sites not yet counted do not ask. A caller that wants the sites to
    // decide must therefore wait for the count before it calls this.
    struct Row {
        const char* name;
        std::optional<std::int64_t> usage;
        std::optional<std::size_t> sites;
        bool asks;
    };
    const Row rows[] = {
        {"unused and empty", 0, 0, false},
        {"unused, not counted", 0, std::nullopt, false},
        {"used", 2, 0, true},
        {"a bar that does not read", std::nullopt, 0, true},
        {"a site left data", 0, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SessionQuestion::asksBeforeDeleting(row.usage, row.sites), row.asks);
    }
}

namespace {

// Operations that record each call and answer when told.
struct RecordingAccounts {
    // Requests stay in the order they were made, so counts[0] is the first one asked. The
    // callbacks are kept after use, which lets a test answer late, out of order or a second time.
    std::vector<std::pair<ID<Session>, std::function<void(std::optional<std::size_t>)>>> counts;
    std::vector<std::pair<ID<Session>, std::function<void()>>> clears;
    std::vector<ID<Session>> deletions;

    // The lambdas hold a pointer to this recorder, so it must outlive the view or module that is
    // given them. None of them touches the store: a recorded deletion leaves the account in place
    // until a test removes it.
    SessionDetailView::Operations operations() {
        SessionDetailView::Operations ops;
        ops.siteCount = [this](ID<Session> id, std::function<void(std::optional<std::size_t>)> done) {
            counts.emplace_back(id, std::move(done));
        };
        ops.clearData = [this](ID<Session> id, std::function<void()> done) { clears.emplace_back(id, std::move(done)); };
        ops.deleteSession = [this](ID<Session> id) { deletions.push_back(id); };
        return ops;
    }
};

// Answers every question as told and records its title.
struct RecordingQuestions {
    // Read at the moment of asking, so a test can change it after the view has been given the
    // function.
    bool answer = true;
    std::vector<std::string> titles;
    // The reply comes before the call returns, so a test can check the outcome straight after the
    // click, without running the main loop.
    AskSessionQuestion ask() {
        return [this](const SessionQuestion& question, std::function<void(bool)> reply) {
            titles.push_back(question.title);
            reply(answer);
        };
    }
};

// Searches depth first and returns the first match, or null when the tree has no picker. The
// pointer is good only until the detail is made again, so tests search anew after a change.
SessionMarkPicker* findPicker(Gtk::Widget& root) {
    if (auto* found = dynamic_cast<SessionMarkPicker*>(&root)) return found;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (SessionMarkPicker* found = findPicker(*child)) return found;
    }
    return nullptr;
}

// Puts one detail view in a real window over a store of two bars and two accounts. Database calls
// are replaced by the recorders, and deferred work waits in the executor until settle() runs it.
class SessionDetailTest : public LibraryStoreTest {
public:
    void SetUp() override {
        LibraryStoreTest::SetUp();
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        // All files are written before the store is made, so it starts from this data.
        writeBars({{"Work", "library.json"}, {"Home", "library-0000000b.json"}});
        write("sessions.json", SessionIndex({Session(mail, "Mail", 2), Session(work, "Work", 5)}));
        // Mail is used three times: "inbox" and the group member "m" here, and "other" in the
        // second bar. Work is used once, by "w" in the second bar, so its count depends on that
        // file being readable.
        write("library.json", Library(1, {webShortcut("inbox", mail), groupShortcut("g", {webShortcut("m", mail)})}));
        write("library-0000000b.json", Library(1, {webShortcut("other", mail), webShortcut("w", work)}));
        store = makeStore();
    }
    void TearDown() override {
        // Null in the tests that never call show(), such as those of the sidebar. The window goes
        // before the store because the view inside it was given a reference to the store.
        if (window) window->destroy();
        window.reset();
        store.reset();
        LibraryStoreTest::TearDown();
    }
    // The view is managed, so the window owns it once it is the child. A second call replaces the
    // window, and references to the earlier view must not be used after that.
    SessionDetailView& show(ID<Session> id) {
        view = Gtk::make_managed<SessionDetailView>(id, *store, executor, accounts.operations());
        // Set before the window is shown, so it is in place before a button can be clicked.
        view->ask = questions.ask();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(560, 600);
        window->set_child(*view);
        window->present();
        iterateUntil([&] { return view->get_mapped(); });
        return *view;
    }
    // Runs the later turns' work (the usage count): it all goes through the
    // fake clock.
    void settle() { executor.runPending(); }

    // Mail is written first and Work second, which is why tests read Mail as sessions()[0].
    ID<Session> mail = ID<Session>::make();
    ID<Session> work = ID<Session>::make();
    std::unique_ptr<LibraryStore> store;
    RecordingAccounts accounts;
    RecordingQuestions questions;
    // Not owned: it points into the current window and is valid only as long as that window keeps
    // the view.
    SessionDetailView* view = nullptr;
    std::unique_ptr<Gtk::Window> window;
};

} // namespace

TEST_F(SessionDetailTest, CountsUsageAcrossBarsAndSitesWhenTheAnswerComes) {
    SessionDetailView& detail = show(mail);
    EXPECT_EQ(detail.header().get_text(), "Mail");
    ASSERT_NE(detail.usageLine(), nullptr);
    EXPECT_EQ(detail.usageLine()->get_text(), "3 shortcuts") << "a member and another bar count too";
    EXPECT_EQ(detail.holdsLine()->get_text(), "Counting\u2026");
    // The keyboard reaches each count, read with what it counts and the
    // note that explains it.
    for (Gtk::Label* count : {detail.usageLine(), detail.holdsLine()}) {
        EXPECT_TRUE(count->get_selectable());
        const std::string title = count == detail.usageLine() ? "Signed in with it" : "Sites that left something";
        // The GTK check returns null when the property matches and a text describing the
        // difference when it does not, so null is the passing result.
        EXPECT_EQ(gtk_test_accessible_check_property(GTK_ACCESSIBLE(count->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                                     (title + ". " + SessionDetailView::footnote).c_str()),
                  nullptr);
    }
    // Showing the account asked for its sites exactly once, and for the right account.
    ASSERT_EQ(accounts.counts.size(), 1u);
    EXPECT_EQ(accounts.counts[0].first, mail);
    accounts.counts[0].second(12);
    EXPECT_EQ(detail.holdsLine()->get_text(), "12 sites");

    // A change of the store counts again, once for everything one turn did.
    const std::size_t before = detail.usageCounts();
    // Three changes happen before the executor runs, and they must lead to one recount. The two
    // added shortcuts take Mail from 3 to 5; renaming the other account adds nothing to the
    // figure.
    store->mutate([&](Library& library) { library.add(webShortcut("more", mail)); });
    store->renameSession(work, "Office");
    store->mutate([&](Library& library) { library.add(webShortcut("again", mail)); });
    settle();
    EXPECT_EQ(detail.usageCounts(), before + 1);
    EXPECT_EQ(detail.usageLine()->get_text(), "5 shortcuts");
    settle();
    EXPECT_EQ(detail.usageCounts(), before + 1) << "no count without a change";
}

TEST_F(SessionDetailTest, ABarThatDoesNotReadLeavesTheUsageUncounted) {
    // The store already exists when the file is damaged, so this passes only if the other bar's
    // file is read at counting time. Work's one shortcut is in that file. The readable bar alone
    // would give 0, and the view must not show that partial figure.
    writeText(file("library-0000000b.json"), "damage");
    SessionDetailView& detail = show(work);
    EXPECT_EQ(detail.usageLine()->get_text(), "A bar will not open, so this cannot be counted");
}

TEST_F(SessionDetailTest, AnotherAccountCountsAfreshAndALateAnswerIsDropped) {
    SessionDetailView& detail = show(mail);
    // The same view moves to another account. The usage is there at once, while the sites need a
    // second request, so Mail's request is still unanswered at this point.
    detail.showSession(work);
    EXPECT_EQ(detail.header().get_text(), "Work");
    EXPECT_EQ(detail.usageLine()->get_text(), "1 shortcut");
    ASSERT_EQ(accounts.counts.size(), 2u);
    // Mail's request is answered after the switch. Without a check of which request an answer
    // belongs to, Work would show 7 sites.
    accounts.counts[0].second(7);
    EXPECT_EQ(detail.holdsLine()->get_text(), "Counting\u2026") << "Mail's answer is not Work's";
    accounts.counts[1].second(0);
    EXPECT_EQ(detail.holdsLine()->get_text(), "None yet");
}

TEST_F(SessionDetailTest, ClearAsksThenCountsAgainAndAnOlderAnswerIsDropped) {
    SessionDetailView& detail = show(mail);
    // Answers the first count, so that there is a figure on show which the clear has to replace.
    accounts.counts[0].second(3);

    questions.answer = false;
    // The click goes through the button's own signal, which also covers its connection to
    // clearData(); the second attempt below calls the method directly.
    g_signal_emit_by_name(detail.clearButton()->gobj(), "clicked");
    EXPECT_EQ(questions.titles, (std::vector<std::string>{"Clear this session's data?"}));
    EXPECT_TRUE(accounts.clears.empty()) << "cancelled";

    questions.answer = true;
    detail.clearData();
    ASSERT_EQ(accounts.clears.size(), 1u);
    EXPECT_EQ(accounts.clears[0].first, mail);
    EXPECT_EQ(detail.holdsLine()->get_text(), "3 sites") << "until the clear is through";
    // Only the completion callback starts the new count. Counting when the clear is requested
    // could still find the old data.
    accounts.clears[0].second();
    EXPECT_EQ(detail.holdsLine()->get_text(), "Counting\u2026");
    ASSERT_EQ(accounts.counts.size(), 2u);
    // The first request's callback is called again to stand for an answer that was under way
    // before the clear. The account is the same, so comparing ids would not be enough to drop it.
    accounts.counts[0].second(3);
    EXPECT_EQ(detail.holdsLine()->get_text(), "Counting\u2026") << "from before the clear";
    accounts.counts[1].second(0);
    EXPECT_EQ(detail.holdsLine()->get_text(), "None yet");
}

TEST_F(SessionDetailTest, DeleteAsksAndAGoneAccountShowsNothingToCountOrDo) {
    SessionDetailView& detail = show(mail);
    questions.answer = false;
    // The question carries the account's name, and a refusal must not reach the delete operation.
    g_signal_emit_by_name(detail.deleteButton()->gobj(), "clicked");
    EXPECT_EQ(questions.titles, (std::vector<std::string>{"Delete \u201CMail\u201D?"}));
    EXPECT_TRUE(accounts.deletions.empty());

    questions.answer = true;
    detail.deleteSession();
    // The operation only records here, so the account is still in the store until the test removes
    // it below.
    EXPECT_EQ(accounts.deletions, (std::vector<ID<Session>>{mail}));

    // The account goes (as the operation does it); the late count is dropped.
    store->removeSession(mail);
    // The view learns of the removal through deferred work, so the checks below need this step.
    // Afterwards the header falls back to "Session", and the usage line and both buttons are null,
    // which callers of these getters must allow for.
    settle();
    EXPECT_EQ(detail.header().get_text(), "Session");
    EXPECT_EQ(detail.usageLine(), nullptr);
    EXPECT_EQ(detail.clearButton(), nullptr);
    EXPECT_EQ(detail.deleteButton(), nullptr);
    // An answer for the removed account arrives when there is no line left to write it in. The
    // direct calls that follow must do nothing either, even though the questions would be answered
    // with yes.
    accounts.counts[0].second(4);
    detail.clearData();
    detail.deleteSession();
    EXPECT_EQ(accounts.deletions.size(), 1u);
    EXPECT_TRUE(accounts.clears.empty());

    // Shown afresh, a gone account asks for nothing.
    show(mail);
    // Still the single request from the first showing: a view made for an id that the store does
    // not know starts no count.
    EXPECT_EQ(accounts.counts.size(), 1u);
}

TEST_F(SessionDetailTest, PickingAColourWritesItOnceAndTheDetailFollows) {
    SessionDetailView& detail = show(mail);
    SessionMarkPicker* picker = findPicker(detail);
    ASSERT_NE(picker, nullptr);
    // The ring starts at 2, the colour that SetUp wrote for Mail.
    EXPECT_EQ(picker->ringed(), 2);
    // Made after the view is shown, so it counts only what the two choices below cause.
    Counter changes(store->sessionsChanged());
    picker->choose(6);
    picker->choose(6);
    EXPECT_EQ(store->sessions()[0].colour, 6);
    settle();
    EXPECT_EQ(changes.count, 1) << "the colour it has writes nothing";
    // The detail is made again for the new colour, so the picker is searched for anew instead of
    // using the earlier pointer.
    ASSERT_NE(findPicker(detail), nullptr);
    EXPECT_EQ(findPicker(detail)->ringed(), 6);
    // Writes what is pending, so that reading the file back below shows the new colour.
    store->flush();
    EXPECT_EQ(sessionsOnDisk()[0].colour, 6);
}

// Chosen by keys, a colour keeps the keyboard on its swatch, now checked:
// the detail is made again for the account's new colour, and GTK put the
// keyboard at the top of the window.
TEST_F(SessionDetailTest, ASwatchChosenByKeysKeepsTheKeyboard) {
    show(mail);
    // The window must be active before keys are sent, as keyboard focus depends on it.
    ASSERT_TRUE(iterateUntil([&] { return window->is_active(); }));
    GtkWidget* teal = findByRole(GTK_WIDGET(window->gobj()), GTK_ACCESSIBLE_ROLE_RADIO, "Teal");
    ASSERT_NE(teal, nullptr);
    ASSERT_TRUE(gtk_widget_grab_focus(teal));
    ASSERT_TRUE(pressKeys(*window, "space"));
    // Two things have to happen: GTK handles the key press in its main loop, and the executor runs
    // the work that makes the detail again. Settling inside the condition lets both advance in
    // each round.
    ASSERT_TRUE(iterateUntil([&] {
        settle();
        return store->sessions()[0].colour == 6 && findPicker(*view) && findPicker(*view)->ringed() == 6;
    }));
    EXPECT_TRUE(focusIsOn(*window, GTK_ACCESSIBLE_ROLE_RADIO, "Teal"));
    // Looked up a second time because the swatch found before belonged to the detail that has been
    // replaced.
    GtkWidget* now = findByRole(GTK_WIDGET(window->gobj()), GTK_ACCESSIBLE_ROLE_RADIO, "Teal");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(gtk_test_accessible_check_state(GTK_ACCESSIBLE(now), GTK_ACCESSIBLE_STATE_CHECKED, GTK_ACCESSIBLE_TRISTATE_TRUE),
              nullptr);
}

namespace {

// Runs the whole Manager over the same store and recorders, so that actions in the sidebar can be
// followed to the operations they call. The window here is the module's own; show() is not used.
class SessionSidebarTest : public SessionDetailTest {
public:
    void SetUp() override {
        SessionDetailTest::SetUp();
        settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
        module = ManagerModule::make(executor, *settings, *store, nullptr);
        // The operations and the questions are replaced before the request that opens the window,
        // so the first page already uses the recorders.
        module->accounts = accounts.operations();
        module->ask = questions.ask();
        module->request("");
        iterateUntil([&] { return module->window().window()->get_mapped(); });
    }
    void TearDown() override {
        // The module was given references to the settings and the store, so it goes first and the
        // store last, in the base class.
        module.reset();
        settings.reset();
        SessionDetailTest::TearDown();
    }
    ManagerSidebar& sidebar() { return module->view()->sidebar(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Session& session : store->sessions()) out.push_back(session.name);
        return out;
    }

    std::unique_ptr<AppSettings> settings;
    std::shared_ptr<ManagerModule> module;
};

} // namespace

TEST_F(SessionSidebarTest, NewSessionTakesTheFreeNameAndOpensItsEmptyField) {
    // With "New Session" taken, the next free name is "New Session 2". The other account's name
    // differs only in case and does not push the number on to 3.
    store->renameSession(mail, "New Session");
    store->renameSession(work, "new session");
    sidebar().newSession();
    EXPECT_EQ(names(), (std::vector<std::string>{"New Session", "new session", "New Session 2"}));
    // A new account is added at the end, so back() is the one just made.
    const ID<Session> made = store->sessions().back().id;
    EXPECT_EQ(module->route().selection(), ManagerSelection::session(made));
    auto* field = dynamic_cast<Gtk::Entry*>(sidebar().nameField());
    ASSERT_NE(field, nullptr);
    // The account already has its name in the store; the field starts empty so that typing gives
    // it another.
    EXPECT_EQ(field->get_text(), "");
    auto* detail = dynamic_cast<SessionDetailView*>(module->view()->page());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->sessionID(), made);
    // The newest request is answered first, so that the saved picture shows a figure instead of
    // the waiting text.
    accounts.counts.back().second(12);
    saveManagerShot(*module->window().window(), "manager-account");

    // Committed empty, the name stays; "Rename" opens the field on the name
    // and a commit trims it.
    g_signal_emit_by_name(field->gobj(), "activate");
    EXPECT_EQ(store->sessions().back().name, "New Session 2");
    sidebar().perform(ManagerSidebar::SessionAction::rename, made);
    // Fetched again, since the rename opens the field anew.
    field = dynamic_cast<Gtk::Entry*>(sidebar().nameField());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get_text(), "New Session 2");
    field->set_text("  Banking ");
    g_signal_emit_by_name(field->gobj(), "activate");
    EXPECT_EQ(store->sessions().back().name, "Banking");
    store->flush();
    EXPECT_EQ(sessionsOnDisk().back().name, "Banking");
}

TEST_F(SessionSidebarTest, DeleteAsksOnlyWhenShortcutsUseItOrSitesLeftData) {
    // Neither account is used by a shortcut, so only the site count can lead to a question.
    const ID<Session> unused = *store->addSession("Spare");
    const ID<Session> holding = *store->addSession("Holding");
    // The page that is already open may have asked for counts of its own, so the requests below
    // are found relative to this number.
    const std::size_t countsBefore = accounts.counts.size();

    // Used by shortcuts: asked at once, no count needed.
    sidebar().perform(ManagerSidebar::SessionAction::remove, mail);
    EXPECT_EQ(questions.titles, (std::vector<std::string>{"Delete \u201CMail\u201D?"}));
    // Accepted at once, so the deletion is recorded before a count is answered.
    EXPECT_EQ(accounts.deletions, (std::vector<ID<Session>>{mail}));

    // Unused: its sites decide.
    questions.titles.clear();
    sidebar().perform(ManagerSidebar::SessionAction::remove, unused);
    sidebar().perform(ManagerSidebar::SessionAction::remove, holding);
    // Both deletions wait for their counts at the same time, in the order they were asked for: the
    // spare account first, then the holding one.
    ASSERT_EQ(accounts.counts.size(), countsBefore + 2);
    accounts.counts[countsBefore].second(0);
    EXPECT_TRUE(questions.titles.empty()) << "nothing to lose: at once";
    EXPECT_EQ(accounts.deletions, (std::vector<ID<Session>>{mail, unused}));
    questions.answer = false;
    // Two sites left data, so this one asks, and the refusal set just above keeps the account out
    // of the deletions.
    accounts.counts[countsBefore + 1].second(2);
    EXPECT_EQ(questions.titles, (std::vector<std::string>{"Delete \u201CHolding\u201D?"}));
    EXPECT_EQ(accounts.deletions, (std::vector<ID<Session>>{mail, unused})) << "cancelled";
}
