// The review screen on a real display over a real inbox and store: what it
// shows for nothing pending and for a proposal, a checkbox leaving an entry
// out, Apply deciding on the presentation the screen shows, and Cancel.
#include "Features/Proposals/ProposalReviewView.hpp"

#include "Features/Opening/Opener.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ReviewRules.hpp"
#include "Platform/GObjectPtr.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/SymbolImage.hpp"
#include "UI/SymbolRegistry.hpp"

#include "app/Features/Opening/OpeningFakes.hpp"

#include "app/UI/AccessibleTree.hpp"
#include "app/UI/KeyInput.hpp"
#include "app/UI/PersonInput.hpp"
#include "app/Features/Proposals/TwoBarStore.hpp"
#include "app/Platform/PlatformTestSupport.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include <future>

namespace vellquin::testing {
namespace {

std::vector<std::string> shownTexts(Gtk::Widget& root) {
    std::vector<std::string> out;
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && label->get_visible()) out.push_back(label->get_text());
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        auto below = shownTexts(*child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

void collectChecks(Gtk::Widget& root, std::vector<Gtk::CheckButton*>& out) {
    if (auto* check = dynamic_cast<Gtk::CheckButton*>(&root)) out.push_back(check);
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) collectChecks(*child, out);
}

// As a click does, without the press's animation delay.
void click(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

Gtk::Label* labelShowing(Gtk::Widget& root, const std::string& text) {
    if (auto* label = dynamic_cast<Gtk::Label*>(&root); label && label->get_text().raw() == text) return label;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::Label* found = labelShowing(*child, text)) return found;
    }
    return nullptr;
}

bool showsText(Gtk::Widget& root, const std::string& text) {
    auto texts = shownTexts(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class ReviewViewTest : public TwoBarStoreTest {
public:
    void SetUp() override {
        TwoBarStoreTest::SetUp();
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 480);
        view = Gtk::make_managed<ProposalReviewView>(inbox, *store, executor, nullptr);
        window->set_child(*view);
        window->present();
    }
    void TearDown() override {
        window.reset();
        TwoBarStoreTest::TearDown();
    }
    static Proposal adding(std::vector<ProposedShortcut> shortcuts) {
        Proposal proposal;
        proposal.source = "An assistant";
        proposal.bars.emplace_back(BarDestination::active(), std::move(shortcuts));
        return proposal;
    }
    // Lets the screen redraw and the clicked button act, its write done.
    void settle() {
        store->waitForWrites();
        executor.runPending();
        iterateUntil([] { return !g_main_context_pending(nullptr); });
    }
    std::vector<Gtk::CheckButton*> checks() {
        std::vector<Gtk::CheckButton*> out;
        collectChecks(*view, out);
        return out;
    }

    ProposalInbox inbox;
    std::vector<ProposalInbox::Decision> heard;
    std::unique_ptr<Gtk::Window> window;
    ProposalReviewView* view = nullptr;
};

TEST_F(ReviewViewTest, NothingPendingShowsTheEmptyScreen) {
    EXPECT_TRUE(showsText(*view, "Nothing to review"));
    // Its Import says the heading and the text as two sentences.
    GtkWidget* import = findByRole(GTK_WIDGET(view->gobj()), GTK_ACCESSIBLE_ROLE_BUTTON, "Import\u2026");
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(propertyText(GTK_ACCESSIBLE(import), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION)
                    .starts_with("Nothing to review. A Vellquin document opened"));
    EXPECT_EQ(view->applyButton(), nullptr);
}

TEST_F(ReviewViewTest, UncheckingAnEntryChangesTheSummaryAndApplyAppliesTheRest) {
    inbox.present(adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))}), std::nullopt, *store,
                  [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); });
    settle();
    EXPECT_TRUE(showsText(*view, "From an assistant"));
    EXPECT_TRUE(showsText(*view, "2 to add."));
    EXPECT_TRUE(showsText(*view, "On \u201CHome\u201D"));
    EXPECT_TRUE(showsText(*view, "Nothing changes until you apply. Uncheck a row to leave it out."));
    ASSERT_NE(view->applyButton(), nullptr);
    EXPECT_EQ(view->applyButton()->get_label(), "Add 2");

    auto boxes = checks();
    ASSERT_EQ(boxes.size(), 2u);
    boxes[1]->set_active(false);
    settle();
    EXPECT_TRUE(showsText(*view, "1 to add, 1 left out."));
    EXPECT_EQ(view->applyButton()->get_label(), "Add 1");

    boxes = checks();
    boxes[0]->set_active(false);
    settle();
    EXPECT_TRUE(showsText(*view, "2 left out."));
    EXPECT_TRUE(showsText(*view, "Everything is unchecked; nothing would change."));
    EXPECT_FALSE(view->applyButton()->get_sensitive());

    checks()[0]->set_active(true);
    settle();
    click(*view->applyButton());
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, ProposalInbox::Decision::Kind::applied);
    EXPECT_EQ(heard[0].leftOut, std::vector<std::string>{"Wiki"});
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"News", "Tools", "Docs"}));
    EXPECT_TRUE(showsText(*view, "Nothing to review"));
}

// A button made anew between a press and its release loses the click: the
// review is drawn again on every checkbox and every change of the library.
TEST_F(ReviewViewTest, CancelAndApplyStayTheSameButtonsThroughEveryRedraw) {
    inbox.present(adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))}), std::nullopt, *store,
                  [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); });
    settle();
    Gtk::Button* apply = view->applyButton();
    Gtk::Button* cancel = view->cancelButton();
    ASSERT_NE(apply, nullptr);
    ASSERT_NE(cancel, nullptr);

    checks()[1]->set_active(false);
    settle();
    EXPECT_EQ(view->applyButton(), apply);
    EXPECT_EQ(view->cancelButton(), cancel);
    EXPECT_EQ(apply->get_label(), "Add 1");

    // The library changes under the review, which is worked out and drawn
    // again in full.
    store->renameBar(store->bars()[0].id, "Errands");
    settle();
    EXPECT_TRUE(showsText(*view, "On \u201CErrands\u201D"));
    EXPECT_EQ(view->applyButton(), apply);
    EXPECT_EQ(view->cancelButton(), cancel);
    EXPECT_EQ(apply->get_label(), "Add 1");

    click(*apply);
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, ProposalInbox::Decision::Kind::applied);
}

TEST_F(ReviewViewTest, ApplyNeverAppliesAProposalTheScreenHasNotShown) {
    inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store, nullptr);
    settle();
    Gtk::Button* apply = view->applyButton();
    ASSERT_NE(apply, nullptr);
    // A newer proposal arrives; the click comes before the screen redraws.
    const auto newer = inbox.present(adding({proposed(web(31, "Wiki"))}), std::nullopt, *store, nullptr);
    click(*apply);
    settle();
    EXPECT_EQ(inbox.presentation(), newer);
    EXPECT_EQ(names(store->library().shortcuts), (std::vector<std::string>{"News", "Tools"}));
    EXPECT_TRUE(showsText(*view, "1 to add."));
}

TEST_F(ReviewViewTest, EveryControlHasANameWithAndWithoutAProposal) {
    EXPECT_EQ(unnamedControls(*window), std::vector<std::string>{}) << "nothing pending";
    inbox.present(adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))}), std::nullopt, *store,
                  [](ProposalInbox::Decision) {});
    settle();
    EXPECT_EQ(unnamedControls(*window), std::vector<std::string>{}) << "a proposal";
    EXPECT_EQ(typeNamedParts(*window), std::vector<std::string>{}) << "a proposal";
    EXPECT_EQ(heardTwice(*window), std::vector<std::string>{}) << "a proposal";
}

TEST_F(ReviewViewTest, CancelDeclines) {
    inbox.present(adding({proposed(web(30, "Docs"))}), std::nullopt, *store,
                  [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); });
    settle();
    click(*view->cancelButton());
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, ProposalInbox::Decision::Kind::declined);
}

TEST_F(ReviewViewTest, NamesFromADocumentLoseTheirDirectionOverrides) {
    inbox.present(adding({proposed(web(30, "Evil\u202Etxt.exe"))}), "t.vellquin", *store, nullptr);
    settle();
    EXPECT_FALSE(showsText(*view, "Evil\u202Etxt.exe"));
    for (const std::string& text : shownTexts(*view)) EXPECT_EQ(text.find("\u202E"), std::string::npos) << text;
}

} // namespace
} // namespace vellquin::testing

namespace vellquin::testing {
namespace {

TEST_F(ReviewViewTest, EachAddedRowSaysWhatItPointsToAndMarksAnAddressThatWillNotOpen) {
    auto workspace = std::make_shared<RecordingWorkspace>();
    Opener opener(*store, std::nullopt, workspace, nullptr, BookmarkAccess(Bytes(32, 7)));
    view->refusal = [&opener](const URL& address) { return opener.refusal(address); };
    view->appName = [](const std::string& id) -> std::optional<std::string> {
        if (id == "org.gnome.Calculator") return "Calculator";
        return std::nullopt;
    };
    const std::string longAddress = "https://docs.example/" + std::string(400, 'a') + "/end";
    inbox.present(adding({proposed(web(30, "Click me", "javascript:alert(1)")), proposed(web(31, "Docs")),
                          proposed(app(32, "Sums")), proposed(app(33, "Other", "org.example.Gone")),
                          ProposedShortcut(id(34), "Long", ProposedTarget::url(page(longAddress.c_str())))}),
                  std::nullopt, *store, nullptr);
    view->redraw();
    EXPECT_TRUE(showsText(*view, "javascript:alert(1)"));
    EXPECT_TRUE(showsText(*view, "Vellquin does not hand javascript:alert(1) to another app."));
    EXPECT_TRUE(showsText(*view, "https://example.org/"));
    EXPECT_TRUE(showsText(*view, "Calculator"));
    EXPECT_TRUE(showsText(*view, "Not installed on this computer (org.example.Gone)"));
    // Only the script address is marked.
    auto texts = shownTexts(*view);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("Vellquin does not"); }), 1);
    // A long address is shortened in the middle, its start and end in the
    // label (wider than any pane), and whole on hover.
    Gtk::Label* line = nullptr;
    for (const std::string& text : texts) {
        if (text.starts_with("https://docs.example/aaa") && text.ends_with("aaa/end")) line = labelShowing(*view, text);
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->get_ellipsize(), Pango::EllipsizeMode::MIDDLE);
    EXPECT_NE(line->get_text().raw().find("a\u2026a"), std::string::npos);
    EXPECT_EQ(line->get_tooltip_text().raw(), longAddress);
}

// What a screen reader says of a part, beyond its name; GTK 4.8 only
// compares it, and says what it holds when it differs.
std::string descriptionOf(Gtk::Widget& widget) {
    char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                                     "\x01");
    std::string said = wrong ? wrong : "";
    g_free(wrong);
    return said;
}

TEST_F(ReviewViewTest, ALinesOtherTextsAndTheFootersHintAreReadWithTheControlsTheyExplain) {
    inbox.present(adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))}), std::nullopt, *store, nullptr);
    settle();
    // The address beside the name, never focused, is read with its checkbox.
    GtkWidget* docs = findByRole(GTK_WIDGET(view->gobj()), GTK_ACCESSIBLE_ROLE_CHECKBOX, "Docs");
    ASSERT_NE(docs, nullptr);
    EXPECT_NE(descriptionOf(*Glib::wrap(docs)).find("https://example.org/"), std::string::npos)
        << descriptionOf(*Glib::wrap(docs));
    // The hint under the list explains Apply.
    ASSERT_NE(view->applyButton(), nullptr);
    const std::string hint = ReviewRules::hint(inbox.wholeTally(), inbox.applyingTally().hasWork());
    ASSERT_FALSE(hint.empty());
    char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(view->applyButton()->gobj()),
                                                     GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, hint.c_str());
    EXPECT_EQ(wrong, nullptr) << wrong;
    g_free(wrong);
}

TEST_F(ReviewViewTest, AHugeTitleAndNameAreClampedAndTheScreenStaysWithinTheMonitor) {
    Proposal proposal = adding({proposed(web(30, std::string(400000, 'n')))});
    proposal.title = std::string(400000, 'T');
    inbox.present(proposal, std::nullopt, *store, nullptr);
    settle();
    EXPECT_EQ(inbox.proposal()->title->size(), 400000u) << "the model keeps the whole title";
    for (const std::string& text : shownTexts(*view)) EXPECT_LE(g_utf8_strlen(text.c_str(), -1), 301) << text.substr(0, 20);
    EXPECT_NE(labelShowing(*view, std::string(300, 'T') + "\u2026"), nullptr);

    GListModel* monitors = gdk_display_get_monitors(gdk_display_get_default());
    ASSERT_GT(g_list_model_get_n_items(monitors), 0u);
    GObjectPtr<GdkMonitor> monitor(GDK_MONITOR(g_list_model_get_item(monitors, 0)));
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor.get(), &area);
    int minimum = 0, natural = 0, ignored = 0;
    view->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    EXPECT_LE(natural, area.width);
    EXPECT_LE(window->get_width(), area.width);
}

} // namespace
} // namespace vellquin::testing

namespace vellquin::testing {
namespace {

TEST_F(ReviewViewTest, EveryKindOfRowLinesUpAndAMovedAppHasItsIcon) {
    Proposal proposal = adding({proposed(web(30, "Docs"))});
    proposal.sessions = {Session(id<Session>(5), "Team")};
    proposal.renameBars = {BarRename(home.id, "House")};
    proposal.moves = {ShortcutMove(id(12), home.id, BarDestination::existing(work.id))};
    inbox.present(proposal, std::nullopt, *store, nullptr);
    settle();
    iterateUntil([&] { return labelShowing(*view, "Team") && labelShowing(*view, "Team")->get_width() > 0; });
    const auto left = [&](const std::string& text) {
        Gtk::Label* label = labelShowing(*view, text);
        EXPECT_NE(label, nullptr) << text;
        double x = -1, y = -1;
        if (label) label->translate_coordinates(*view, 0, 0, x, y);
        return x;
    };
    const double docs = left("Docs");
    EXPECT_GT(docs, 0);
    for (const char* name : {"Calc", "Home \u2192 House", "Team"}) EXPECT_DOUBLE_EQ(left(name), docs) << name;

    // The moved app's row has an icon before its name, as every row does.
    Gtk::Label* calc = labelShowing(*view, "Calc");
    ASSERT_NE(calc, nullptr);
    Gtk::Widget* icon = calc->get_prev_sibling();
    ASSERT_NE(icon, nullptr);
    auto* image = dynamic_cast<SymbolImage*>(icon);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(SymbolRegistry::contains(image->name())) << image->name();
}

} // namespace
} // namespace vellquin::testing

namespace vellquin::testing {
namespace {

TEST_F(ReviewViewTest, ALargeProposalMakesWidgetsOnlyForTheLinesInViewAndKeepsItsPlace) {
    std::vector<ProposedShortcut> many;
    for (int i = 0; i < 10000; ++i) many.push_back(proposed(web(1000 + i, "Page " + std::to_string(i))));
    inbox.present(adding(many), std::nullopt, *store, nullptr);
    settle();
    EXPECT_TRUE(showsText(*view, "10000 to add."));
    // A few lines a frame, then the rest at once.
    EXPECT_TRUE(iterateUntil([&] { return g_list_model_get_n_items(G_LIST_MODEL(view->list().get_model()->gobj())) == 10001u; }))
        << "a caption and the entries";
    EXPECT_LT(checks().size(), 500u);

    // Scrolled down, a checkbox leaves its entry out and the list stays where it was.
    Glib::RefPtr<Gtk::Adjustment> scroll = dynamic_cast<Gtk::ScrolledWindow*>(view->list().get_parent())->get_vadjustment();
    iterateUntil([&] { return scroll->get_upper() > 5000; });
    scroll->set_value(5000);
    settle();
    auto shown = checks();
    ASSERT_FALSE(shown.empty());
    shown.back()->set_active(false);
    settle();
    EXPECT_TRUE(showsText(*view, "9999 to add, 1 left out."));
    EXPECT_NEAR(scroll->get_value(), 5000, 50);
    EXPECT_LT(checks().size(), 500u);
}

TEST_F(ReviewViewTest, TheKeyboardReachesEachChangesCheckboxAndAppliesTheRest) {
    inbox.present(adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))}), std::nullopt, *store,
                  [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); });
    settle();
    ASSERT_TRUE(iterateUntil([&] { return window->is_active(); })) << "the window never took the focus";
    const auto focusOnCheck = [&](const char* name) {
        return iterateUntil([&] {
            executor.runPending();
            return focusIsOn(*window, GTK_ACCESSIBLE_ROLE_CHECKBOX, name);
        }, waitLimit);
    };
    // Into the list with Tab, onto the first change's checkbox; down it
    // with the arrows, Space unchecks, and Tab goes on to the buttons.
    ASSERT_TRUE(pressKeys(*window, "Tab"));
    EXPECT_TRUE(focusOnCheck("Docs"));
    ASSERT_TRUE(pressKeys(*window, "Down"));
    EXPECT_TRUE(focusOnCheck("Wiki"));
    ASSERT_TRUE(pressKeys(*window, "space"));
    // Its line is made again, dimmed, and the keyboard is on its new
    // checkbox at once: a Tab may come before GTK's next turn.
    executor.runPending();
    EXPECT_TRUE(focusIsOn(*window, GTK_ACCESSIBLE_ROLE_CHECKBOX, "Wiki"));
    settle();
    ASSERT_NE(view->applyButton(), nullptr);
    EXPECT_EQ(view->applyButton()->get_label(), "Add 1");
    ASSERT_TRUE(pressKeys(*window, "Tab Tab"));
    EXPECT_TRUE(iterateUntil([&] { return focusIsOn(*window, GTK_ACCESSIBLE_ROLE_BUTTON, "Add 1"); }));
    ASSERT_TRUE(pressKeys(*window, "Return"));
    settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].leftOut, std::vector<std::string>{"Wiki"});
}

// Return applies from wherever the keyboard is on the screen but a control
// that takes it itself: the heading line it starts on swallowed it, and a
// check box unchecked its change. Escape declines, unless a line is open in
// the editor beside the screen (the editor's Escape closes it alone).
TEST_F(ReviewViewTest, ReturnAppliesFromALineOrACheckBoxAndEscapeLeavesAnOpenEditorToItsOwn) {
    struct Case {
        const char* what;
        const char* before;
        bool onCancel;
        bool editing;
        const char* key;
        std::optional<std::string> said;
    };
    const Case cases[] = {
        {"on the heading line it starts on", "", false, false, "Return", "2 added."},
        {"on a check box", "Tab", false, false, "KP_Enter", "2 added."},
        {"on Cancel, which takes it", "", true, false, "Return", ReviewRules::declinedOutcome},
        {"Escape", "", false, false, "Escape", ReviewRules::declinedOutcome},
        {"Escape while a line is edited", "", false, true, "Escape", std::nullopt},
    };
    int fresh = 100;
    for (const Case& c : cases) {
        heard.clear();
        // New to the library each time: an applied one would be there.
        const Shortcut docs = web(fresh++, "Docs");
        inbox.present(adding({proposed(docs), proposed(web(fresh++, "Wiki"))}), std::nullopt, *store,
                      [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); });
        view->setEditing(c.editing ? std::optional(docs.id) : std::nullopt);
        settle();
        ASSERT_TRUE(iterateUntil([&] { return window->is_active(); })) << "the window never took the focus";
        ASSERT_TRUE(iterateUntil([&] {
            executor.runPending();
            return KeyboardFocus::isWithin(*view);
        })) << c.what;
        if (*c.before) {
            ASSERT_TRUE(pressKeys(*window, c.before)) << c.what;
        }
        if (c.onCancel) {
            ASSERT_TRUE(view->cancelButton() && view->cancelButton()->grab_focus()) << c.what;
        }
        ASSERT_TRUE(pressKeys(*window, c.key)) << c.what;
        settle();
        if (!c.said) {
            EXPECT_TRUE(heard.empty()) << c.what;
            EXPECT_TRUE(inbox.proposal().has_value()) << c.what;
            inbox.dismiss(inbox.presentation());
            settle();
            continue;
        }
        ASSERT_EQ(heard.size(), 1u) << c.what;
        EXPECT_TRUE(heard[0].leftOut.empty()) << c.what << ": a change was left out";
        const std::optional<ProposalReviewView::Decision> decision = view->takeDecision();
        ASSERT_TRUE(decision.has_value()) << c.what;
        EXPECT_EQ(decision->said, *c.said) << c.what;
        if (*c.said != ReviewRules::declinedOutcome) {
            EXPECT_EQ(decision->landing, docs.id) << c.what;
        }
        // Nothing left to review: the keyboard lands on Import, which says so.
        EXPECT_TRUE(iterateUntil([&] {
            executor.runPending();
            return focusIsOn(*window, GTK_ACCESSIBLE_ROLE_BUTTON, "Import\u2026");
        })) << c.what;
    }
}

// The edit button that opened the editor gets the keyboard back, also
// after its line is drawn again for the editor closing.
TEST_F(ReviewViewTest, AnEditedLineGivesTheKeyboardBackToItsEditButton) {
    std::vector<std::string> edited;
    view->onEdit = [&](const Shortcut& shortcut, bool) { edited.push_back(shortcut.name); };
    const Shortcut docs = web(30, "Docs");
    inbox.present(adding({proposed(docs), proposed(web(31, "Wiki"))}), std::nullopt, *store, nullptr);
    settle();
    ASSERT_TRUE(iterateUntil([&] { return window->is_active(); }));
    ASSERT_TRUE(view->focusEntry(docs.id));
    EXPECT_TRUE(focusIsOn(*window, GTK_ACCESSIBLE_ROLE_BUTTON, "Edit Docs"));
    ASSERT_TRUE(pressKeys(*window, "Return"));
    EXPECT_EQ(edited, std::vector<std::string>{"Docs"});
    view->setEditing(docs.id);
    settle();
    EXPECT_TRUE(focusIsOn(*window, GTK_ACCESSIBLE_ROLE_BUTTON, "Edit Docs"));
    view->setEditing(std::nullopt);
    settle();
    EXPECT_TRUE(focusIsOn(*window, GTK_ACCESSIBLE_ROLE_BUTTON, "Edit Docs"));
}

// The Manager switched to the empty review under an alert about a document
// that could not be read: the keyboard waits for the alert, and lands on
// Import as the alert closes (the page shown before gave up the window's
// focus, so nothing holds it).
TEST_F(ReviewViewTest, TheEmptyReviewTakesTheKeyboardAsAnAlertOverItCloses) {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* elsewhere = Gtk::make_managed<Gtk::Button>("Elsewhere");
    auto* review = Gtk::make_managed<ProposalReviewView>(inbox, *store, executor, nullptr);
    review->set_visible(false);
    page->append(*elsewhere);
    page->append(*review);
    // The fixture's screen goes with its place in the window.
    window->set_child(*page);
    view = review;
    settle();
    ASSERT_TRUE(iterateUntil([&] { return window->is_active(); }));
    ASSERT_TRUE(elsewhere->grab_focus());
    Gtk::Window alert;
    alert.set_transient_for(*window);
    alert.present();
    ASSERT_TRUE(iterateUntil([&] { return alert.is_active(); }));
    // The page goes as the Manager's page host lets it go, giving up the
    // focus first: hidden with it, GTK would hand the focus on at its next
    // frame to the first control of the page's parent, the review's.
    KeyboardFocus::release(*elsewhere);
    elsewhere->set_visible(false);
    review->set_visible(true);
    settle();
    // GTK moves a focus it finds hidden after a frame is drawn.
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
    settle();
    ASSERT_TRUE(showsText(*review, "Nothing to review"));
    EXPECT_FALSE(KeyboardFocus::isWithin(*review)) << "taken from behind the alert";
    alert.set_visible(false);
    EXPECT_TRUE(iterateUntil([&] {
        executor.runPending();
        return focusIsOn(*window, GTK_ACCESSIBLE_ROLE_BUTTON, "Import\u2026");
    }));
}

// An inbox that reads on its worker, under a screen of its own: the screen
// says it is reading until the rows are there, and a Cancel while it reads
// leaves nothing behind.
class ReadingReviewTest : public ReviewViewTest {
public:
    void SetUp() override {
        ReviewViewTest::SetUp();
        reading = std::make_unique<ProposalInbox>(executor);
        readingView = Gtk::make_managed<ProposalReviewView>(*reading, *store, executor, nullptr);
        window->set_child(*readingView);
        // The first screen is gone with its place in the window.
        view = readingView;
        settle();
    }
    void TearDown() override {
        window.reset();
        reading.reset();
        ReviewViewTest::TearDown();
    }
    // The worker's answers, turn by turn, until the reading is over.
    void finishReading() {
        for (int turn = 0; turn < 8 && reading->reading(); ++turn) {
            reading->waitForWorker();
            settle();
        }
        ASSERT_FALSE(reading->reading()) << "the reading never ended";
        settle();
    }
    static bool hasSpinner(Gtk::Widget& root) {
        if (!root.get_visible()) return false;
        if (dynamic_cast<Gtk::Spinner*>(&root)) return true;
        for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
            if (hasSpinner(*child)) return true;
        return false;
    }
    ProposalInbox::Reading gated(std::shared_future<void> opened, int count, std::optional<std::string> fileName) {
        return {[opened, count] {
                    opened.wait();
                    std::vector<ProposedShortcut> many;
                    for (int i = 0; i < count; ++i) many.push_back(proposed(web(1000 + i, "Page " + std::to_string(i))));
                    return adding(many);
                },
                std::move(fileName),
                [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); },
                {}};
    }

    std::unique_ptr<ProposalInbox> reading;
    ProposalReviewView* readingView = nullptr;
};

TEST_F(ReadingReviewTest, TheScreenSaysItIsReadingUntilTheRowsAreThere) {
    std::promise<void> gate;
    reading->presentLater(gated(gate.get_future().share(), 2000, "big.vellquin"), *store);
    settle();
    EXPECT_TRUE(showsText(*readingView, "Reading \u201Cbig.vellquin\u201D\u2026"));
    EXPECT_TRUE(hasSpinner(*readingView));
    EXPECT_TRUE(checks().empty());
    EXPECT_EQ(readingView->applyButton(), nullptr);
    EXPECT_EQ(unnamedControls(*window), std::vector<std::string>{}) << "reading";

    gate.set_value();
    finishReading();
    EXPECT_FALSE(hasSpinner(*readingView));
    EXPECT_TRUE(showsText(*readingView, "2000 to add."));
    std::vector<Gtk::CheckButton*> shown;
    collectChecks(*readingView, shown);
    ASSERT_FALSE(shown.empty());
    ASSERT_NE(readingView->applyButton(), nullptr);
    EXPECT_EQ(readingView->applyButton()->get_label(), "Add 2000");

    // A checkbox moves the counts by its own entry.
    shown.front()->set_active(false);
    settle();
    EXPECT_TRUE(showsText(*readingView, "1999 to add, 1 left out."));
    EXPECT_EQ(readingView->applyButton()->get_label(), "Add 1999");
}

TEST_F(ReadingReviewTest, AScreenMadeWhileAProposalIsCountedDoesNotReviewItAgain) {
    // A large reviewed proposal is counted on the worker; the tool's review,
    // marked, is the one shown unless it is reviewed again.
    std::vector<ProposedShortcut> many;
    for (std::size_t i = 0; i <= ProposalInbox::countedAtOnce; ++i)
        many.push_back(proposed(web(1000 + static_cast<int>(i), "Page " + std::to_string(i))));
    Proposal proposal = adding(many);
    LibrarySnapshot against = ProposalInbox::snapshot(*store);
    ProposalReview review = proposal.review(against, {}, {});
    review.bars.at(0).items.push_back(review.bars.at(0).items.at(0));
    reading->presentReviewed({std::move(proposal), std::move(review), std::move(against)},
                             [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); }, *store);
    ASSERT_TRUE(reading->reading());
    // Another window's screen, made meanwhile.
    auto another = std::make_unique<ProposalReviewView>(*reading, *store, executor, nullptr);
    finishReading();
    ASSERT_TRUE(reading->review());
    EXPECT_EQ(reading->review()->bars.at(0).items.size(), many.size() + 1) << "reviewed again though nothing changed";
    another.reset();
}

TEST_F(ReadingReviewTest, CancelWhileReadingLeavesNothingBehind) {
    std::promise<void> gate;
    reading->presentLater(gated(gate.get_future().share(), 2000, std::nullopt), *store);
    settle();
    EXPECT_TRUE(showsText(*readingView, "Reading the proposed changes\u2026"));
    ASSERT_NE(readingView->cancelButton(), nullptr);
    click(*readingView->cancelButton());
    settle();
    EXPECT_TRUE(showsText(*readingView, "Nothing to review"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, ProposalInbox::Decision::Kind::declined);

    // What the worker was doing ends there; nothing of it reaches the screen.
    gate.set_value();
    reading->waitForWorker();
    settle();
    EXPECT_TRUE(showsText(*readingView, "Nothing to review"));
    EXPECT_FALSE(reading->proposal());
    EXPECT_FALSE(reading->review());
    EXPECT_EQ(reading->presentation(), 0u);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(readingView->list().get_model()->gobj())), 0u);
}

// Apply's change of the showing bar is made on the inbox's worker, held
// here: until it is in place the page shows it is under way (the button's
// words and spinner, the pointer, the busy state a screen reader hears),
// and a second click, Return or Escape decides nothing.
TEST_F(ReadingReviewTest, AnApplyUnderWayShowsItselfAndTakesNoSecondDecision) {
    std::vector<ProposedShortcut> many;
    for (int i = 0; i < 2000; ++i) many.push_back(proposed(web(1000 + i, "Page " + std::to_string(i))));
    reading->present(adding(many), std::nullopt, *store,
                     [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); });
    settle();
    Gtk::Button* apply = readingView->applyButton();
    ASSERT_NE(apply, nullptr);
    ASSERT_EQ(apply->get_label(), "Add 2000");
    int clicks = 0;
    apply->signal_clicked().connect([&] { ++clicks; });
    // What reaches the window, whatever it reaches after.
    int presses = 0;
    auto pointer = Gtk::GestureClick::create();
    pointer->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    pointer->signal_pressed().connect([&](int, double, double) { ++presses; });
    window->add_controller(pointer);
    int keys = 0;
    auto keyboard = Gtk::EventControllerKey::create();
    keyboard->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keyboard->signal_key_pressed().connect(
        [&](guint, guint, Gdk::ModifierType) {
            ++keys;
            return false;
        },
        false);
    window->add_controller(keyboard);
    auto saysBusy = [](Gtk::Widget& widget) {
        char* wrong = gtk_test_accessible_check_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_BUSY, TRUE);
        const bool busy = gtk_test_accessible_has_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_BUSY) && !wrong;
        g_free(wrong);
        return busy;
    };
    auto pointerName = [&] {
        GdkCursor* cursor = gtk_widget_get_cursor(GTK_WIDGET(readingView->gobj()));
        return std::string(cursor && gdk_cursor_get_name(cursor) ? gdk_cursor_get_name(cursor) : "");
    };
    // The worker frees this first, and waits for the gate to do it.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    reading->discard(std::shared_ptr<void>(new int(0), [opened](void* held) {
        opened.wait();
        delete static_cast<int*>(held);
    }));

    ASSERT_TRUE(iterateUntil([&] { return apply->get_mapped() && apply->get_width() > 0; }));
    ASSERT_TRUE(clickOn(*apply));
    ASSERT_TRUE(iterateUntil([&] { return clicks == 1; }));
    EXPECT_FALSE(apply->get_sensitive());
    EXPECT_EQ(apply->get_label(), "Applying\u2026");
    EXPECT_TRUE(showsText(*readingView, "Applying the changes; this takes a moment for many."));
    EXPECT_TRUE(hasSpinner(*readingView));
    ASSERT_NE(readingView->cancelButton(), nullptr);
    EXPECT_FALSE(readingView->cancelButton()->get_sensitive());
    EXPECT_TRUE(saysBusy(*readingView));
    EXPECT_EQ(pointerName(), "progress");
    EXPECT_EQ(unnamedControls(*window), std::vector<std::string>{}) << "applying";

    ASSERT_TRUE(clickOn(*apply));
    ASSERT_TRUE(iterateUntil([&] { return presses == 2; }));
    pressKeys("Return");
    pressKeys("Escape");
    ASSERT_TRUE(iterateUntil([&] { return keys == 2; }));
    settle();
    EXPECT_EQ(clicks, 1) << "a second Apply";
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(reading->proposal());

    gate.set_value();
    ASSERT_TRUE(iterateUntil([&] {
        reading->waitForWorker();
        settle();
        return !heard.empty();
    }));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, ProposalInbox::Decision::Kind::applied);
    EXPECT_TRUE(showsText(*readingView, "Nothing to review"));
    EXPECT_FALSE(hasSpinner(*readingView));
    EXPECT_FALSE(saysBusy(*readingView));
    EXPECT_EQ(pointerName(), "");
    EXPECT_EQ(store->library().shortcuts.size(), 2002u);
}

} // namespace
} // namespace vellquin::testing
