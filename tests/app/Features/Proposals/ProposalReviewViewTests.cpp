// The review screen on a real display over a real inbox and store: what it
// shows for nothing pending and for a proposal, a checkbox leaving an entry
// out, Apply deciding on the presentation the screen shows, and Cancel.
#include "Features/Proposals/ProposalReviewView.hpp"

#include "Features/Proposals/ProposalInbox.hpp"

#include "app/UI/AccessibleTree.hpp"
#include "app/Features/Proposals/TwoBarStore.hpp"
#include "app/Platform/PlatformTestSupport.hpp"

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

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
    // Lets the screen redraw and the clicked button act.
    void settle() {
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
    EXPECT_EQ(view->applyButton(), nullptr);
}

TEST_F(ReviewViewTest, UncheckingAnEntryChangesTheSummaryAndApplyAppliesTheRest) {
    inbox.present(adding({proposed(web(30, "Docs")), proposed(web(31, "Wiki"))}), std::nullopt, *store,
                  [this](ProposalInbox::Decision decision) { heard.push_back(std::move(decision)); });
    settle();
    EXPECT_TRUE(showsText(*view, "From An assistant"));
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
