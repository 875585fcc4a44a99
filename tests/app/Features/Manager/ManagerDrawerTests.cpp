// The editor drawer in the Manager window: opened by an edit request from
// the own icon's menu on a later turn, its header's buttons, the form's
// remove button, and what a new link left blank leaves in the bar's file.
#include "Features/Editor/LinkSection.hpp"
#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/MenuBar/AppMenu.hpp"
#include "Features/Proposals/ProposalReviewView.hpp"
#include "UI/KeptWidget.hpp"

#include "ManagerModuleFixture.hpp"
#include "app/Features/Editor/DraftFixtures.hpp"
#include "app/Features/MenuBar/MenuRowsText.hpp"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sigc++/adaptors/track_obj.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Runs the clicked handlers before it returns, with no pointer involved. The signal is emitted
// even on an insensitive button, so a test that cares whether a person could press it has to check
// get_sensitive itself.
void press(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

// Shown: a screen keeps its hidden faces' buttons.
Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& label) {
    // A hidden widget ends the search of its whole branch, so a button under a hidden face is not
    // found even though its own visible flag is set.
    if (!root.get_visible()) return nullptr;
    // The label has to match in full. A parent is tried before its children and the first match in
    // tree order wins; with no match the result is null.
    if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && button->get_label().raw() == label) return button;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::Button* found = buttonLabelled(*child, label)) return found;
    }
    return nullptr;
}

// Adds two readings to the module fixture: the form now in the drawer, and the link addresses in
// the bar's file on disk, as opposed to those in the store's memory.
class ManagerDrawerTest : public ManagerModuleTest {
public:
    // Call this again after each step instead of keeping the reference: a revert puts a fresh form
    // in the drawer, and the old one is then no longer the one shown.
    ShortcutEditorView& form() {
        auto* form = dynamic_cast<ShortcutEditorView*>(module->editorDrawer().form());
        EXPECT_NE(form, nullptr);
        return *form;
    }
    // The addresses of the bar's file as written.
    std::vector<std::string> writtenAddresses() {
        // The store is advanced before the read, because the addresses come from the file and a
        // change may not have been written yet.
        advance(*store, 1);
        std::vector<std::string> out;
        // A file that cannot be read counts as an empty library, so the caller sees an empty list
        // and its comparison fails there.
        for (const Shortcut& shortcut : read<Library>("library.json").value_or(Library()).allShortcuts()) {
            // Targets without a URL, such as apps and groups, add nothing to the list.
            if (const URLTarget* link = shortcut.target.urlTarget()) out.push_back(link->url.text());
        }
        return out;
    }
};

} // namespace

// Follows an edit request from the menu through the route to the drawer, then moves the open
// drawer to a group's member and closes it by leaving the page.
TEST_F(ManagerDrawerTest, AnEditRequestFromTheOwnMenuOpensTheDrawerOnThatShortcut) {
    const Shortcut calc = appShortcut("Calc");
    const Shortcut tools = groupShortcut("Tools", {calc});
    start({draftLink("https://mail.example/", "Mail"), tools});
    // Starts away from the bar, so the edit request has to bring the route back to it.
    module->request("settings");
    AppMenu::Callbacks callbacks;
    callbacks.onEdit = [this](ID<Shortcut> id) { module->editShortcut(id, EditorOpening::plain); };
    // The callback that supplies a shortcut's picture returns no bytes; this test only goes by the
    // titles of the menu's rows.
    auto menu = AppMenu::make(*store, [](const Shortcut&) { return std::vector<std::uint8_t>{}; }, callbacks);
    choose(menu->build(), {"Work", "Tools", "Edit Tools…"});

    // The route changes first; the drawer takes the request on a later turn.
    EXPECT_EQ(module->route().selection(), ManagerSelection::bar(bar(0)));
    // Must be checked before the executor runs, since the next line is what opens the drawer.
    EXPECT_FALSE(view().isDrawerOpen());
    executor.runPending();
    EXPECT_TRUE(view().isDrawerOpen());
    EXPECT_EQ(module->drawer().editing(), tools.id);
    // The request is used up once the drawer has taken it, so it cannot open the drawer a second
    // time.
    EXPECT_EQ(store->editRequest(), std::nullopt);
    EXPECT_EQ(module->editorDrawer().titleLabel().get_text(), "Tools");
    // Nothing has been changed yet, so there is nothing to revert.
    EXPECT_FALSE(module->editorDrawer().revertButton().get_sensitive());

    // A member opens with the form's menu-bar row hidden.
    module->editShortcut(calc.id, EditorOpening::plain);
    executor.runPending();
    EXPECT_EQ(module->drawer().editing(), calc.id);
    EXPECT_FALSE(form().inputs().showsPlacement);

    // A route to another page closes it.
    module->request("settings");
    // No executor turn is needed here: closing happens within the request, unlike opening.
    EXPECT_FALSE(view().isDrawerOpen());
    EXPECT_FALSE(module->drawer().isOpen());
}

TEST_F(ManagerDrawerTest, ANewLinkClosedBlankLeavesNoBlankAddressBehindButOneTypedAndErasedStays) {
    Shortcut untouched = draftBlankLink();
    untouched.name = "A Link";
    Shortcut typed = draftBlankLink();
    start({untouched, typed});

    // Unlike editShortcut, edit opens the drawer at once, so no pending work has to run before the
    // check.
    module->edit(untouched, std::nullopt, EditorOpening::plain);
    ASSERT_TRUE(view().isDrawerOpen());
    EXPECT_EQ(module->editorDrawer().titleLabel().get_text(), "A Link");
    press(module->editorDrawer().doneButton());
    EXPECT_FALSE(view().isDrawerOpen());
    EXPECT_EQ(writtenAddresses(), (std::vector<std::string>{"https://"})) << "only the other blank link is left";

    module->edit(typed, std::nullopt, EditorOpening::plain);
    form().addressField().set_text("https://typed.example/");
    EXPECT_TRUE(module->editorDrawer().revertButton().get_sensitive());
    form().addressField().set_text("");
    press(module->editorDrawer().doneButton());
    EXPECT_EQ(writtenAddresses(), (std::vector<std::string>{"https://typed.example/"}));
}

TEST_F(ManagerDrawerTest, RevertAndTheFormsRemoveButton) {
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    const Shortcut news = draftLink("https://news.example/", "News");
    start({mail, news});
    module->edit(mail, std::nullopt, EditorOpening::plain);
    form().nameField().set_text("Inbox");
    // Typing reaches the store at once, without Done, which is why Revert has something to undo.
    EXPECT_EQ(store->library().find(mail.id)->name, "Inbox");
    EXPECT_EQ(module->editorDrawer().titleLabel().get_text(), "Inbox");
    ASSERT_TRUE(module->editorDrawer().revertButton().get_sensitive());
    press(module->editorDrawer().revertButton());
    // Compares the whole shortcut with the one from the start, not just its name.
    EXPECT_EQ(store->library().find(mail.id), mail);
    EXPECT_EQ(form().nameField().get_text(), "Mail") << "a fresh form over the fresh draft";
    EXPECT_FALSE(module->editorDrawer().revertButton().get_sensitive());

    Gtk::Button* remove = buttonLabelled(form(), "Remove Link");
    ASSERT_NE(remove, nullptr);
    // The shortcut leaves the library within the press, but the button sits in the form that is to
    // go, so the drawer stays open until the executor's next turn.
    press(*remove);
    EXPECT_EQ(store->library().find(mail.id), std::nullopt);
    // The drawer closes once the press has been handled.
    EXPECT_TRUE(module->drawer().isOpen());
    executor.runPending();
    iterateUntil([&] { return !view().isDrawerOpen(); });
    EXPECT_FALSE(module->drawer().isOpen());
    EXPECT_EQ(store->library().shortcuts.size(), 1u);
}

TEST_F(ManagerDrawerTest, AFormOpensAtItsTopAndARevertedOneKeepsItsPlace) {
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    const Shortcut news = draftLink("https://news.example/", "News");
    start({mail, news});
    // Held through every reopening below: the scrolling belongs to the drawer and outlives the
    // forms shown in it.
    Glib::RefPtr<Gtk::Adjustment> scrolling = module->editorDrawer().scrolling();
    // Opened, laid out and scrolled half way down.
    auto halfWayDown = [&] {
        settle();
        // The furthest scroll value is the upper bound less the page size, so this asks for more
        // than 40 pixels of travel. With an upper bound of 900 and a page of 600 the travel is
        // 300, and the value set below is 150.
        ASSERT_TRUE(iterateUntil([&] { return scrolling->get_upper() > scrolling->get_page_size() + 40; }))
            << "the form is taller than the drawer";
        scrolling->set_value((scrolling->get_upper() - scrolling->get_page_size()) / 2);
        ASSERT_GT(scrolling->get_value(), 0);
    };
    module->edit(mail, std::nullopt, EditorOpening::plain);
    halfWayDown();
    const double place = scrolling->get_value();
    // A revert needs a change to undo, so the name is edited before the press.
    form().nameField().set_text("Inbox");
    press(module->editorDrawer().revertButton());
    settle();
    EXPECT_EQ(scrolling->get_value(), place) << "reverted";

    press(module->editorDrawer().doneButton());
    // Reads the shortcut from the store again, so the drawer opens on what the library holds now.
    module->edit(*store->library().find(mail.id), std::nullopt, EditorOpening::plain);
    settle();
    EXPECT_EQ(scrolling->get_value(), 0) << "opened again";

    halfWayDown();
    // Switches straight from one shortcut to the other with the drawer still open, so the return
    // to the top does not depend on Done.
    module->edit(news, std::nullopt, EditorOpening::plain);
    settle();
    EXPECT_EQ(scrolling->get_value(), 0) << "another shortcut";
}

namespace {

// Unlike buttonLabelled, this also looks inside hidden widgets. With several matching rows it
// gives the first in tree order, and null when there is none.
Gtk::Button* buttonWithTooltip(Gtk::Widget& root, const std::string& tooltip) {
    if (auto* button = dynamic_cast<Gtk::Button*>(&root); button && button->get_tooltip_text().raw() == tooltip) return button;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::Button* found = buttonWithTooltip(*child, tooltip)) return found;
    }
    return nullptr;
}

} // namespace

// Takes a proposed shortcut from the review into the drawer, changes its name there and applies
// it. The edit must stay with the proposal until Apply and then be what is added.
TEST_F(ManagerDrawerTest, TheReviewsGearOpensAProposedShortcutAndApplyWritesTheEditedVersion) {
    start({draftLink("https://news.example/", "News")});
    // As the root wires it.
    ProposalReviewView* review = nullptr;
    // Runs when the page is asked for, not here. It stores the view in the local captured by
    // reference, so review stays null until the request below.
    module->setPageProvider(ManagerSelection::Kind::proposal, [&](const ManagerSelection&) -> Gtk::Widget* {
        review = Gtk::make_managed<ProposalReviewView>(inbox, *store, executor, nullptr);
        review->onEdit = [this](const Shortcut& shortcut, bool member) { module->editProposed(shortcut, member); };
        review->redraw();
        return review;
    });
    Proposal proposal;
    proposal.bars.emplace_back(BarDestination::active(),
                               std::vector<ProposedShortcut>{ProposedShortcut(draftLink("https://docs.example/", "Docs"))});
    // The proposal is put in the inbox before the route goes to its page, so the view has
    // something to draw when it is made.
    inbox.present(proposal, std::nullopt, *store, nullptr);
    module->request("proposal");
    executor.runPending();
    settle();
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(module->window().window()->get_title(), "Review");

    Gtk::Button* gear = buttonWithTooltip(*review, "See what it is, and change it before applying");
    ASSERT_NE(gear, nullptr);
    press(*gear);
    executor.runPending();
    settle();
    ASSERT_TRUE(module->drawer().editingProposed());
    ASSERT_NE(module->drawer().draft(), nullptr);
    EXPECT_EQ(module->drawer().draft()->finished().name, "Docs");
    // Changes the draft directly instead of typing in the form; the executor then lets the review
    // catch up.
    module->drawer().draft()->setName("Docs, edited");
    executor.runPending();
    settle();
    EXPECT_EQ(store->library().shortcuts.size(), 1u) << "the library waits for Apply";

    ASSERT_NE(review->applyButton(), nullptr);
    press(*review->applyButton());
    executor.runPending();
    settle();
    std::vector<std::string> names;
    for (const Shortcut& shortcut : store->library().shortcuts) names.push_back(shortcut.name);
    // The order counts as well: the new shortcut comes after the one already in the bar.
    EXPECT_EQ(names, (std::vector<std::string>{"News", "Docs, edited"}));
}

// The review screen as the root wires it: made once, held, and kept by the
// Manager hidden in its place while the bar shows, and after the window
// was closed.
TEST_F(ManagerDrawerTest, AKeptPageStaysMadeWhileTheBarShowsAndComesBackAfterTheWindowClosed) {
    start({draftLink("https://news.example/", "News")});
    // Holds the view apart from the window, so the pointer taken below can still be compared after
    // the window has closed.
    KeptWidget<ProposalReviewView> kept;
    int made = 0;
    module->setPageProvider(ManagerSelection::Kind::proposal, [&](const ManagerSelection&) -> Gtk::Widget* {
        // The view is made on the first request only, while keepPage is called each time the page
        // is handed out.
        if (!kept.get()) {
            kept.keep(Gtk::make_managed<ProposalReviewView>(inbox, *store, executor, nullptr));
            ++made;
        }
        module->keepPage(*kept.get());
        return kept.get();
    });
    Proposal proposal;
    proposal.bars.emplace_back(BarDestination::active(),
                               std::vector<ProposedShortcut>{ProposedShortcut(draftLink("https://docs.example/", "Docs"))});
    inbox.present(proposal, std::nullopt, *store, nullptr);
    auto showReview = [&] {
        module->request("proposal");
        executor.runPending();
        settle();
    };
    showReview();
    ProposalReviewView* review = kept.get();
    ASSERT_NE(review, nullptr);
    EXPECT_TRUE(review->get_mapped());

    module->route().setSelection(ManagerSelection::bar(*store->activeBarID()));
    settle();
    // Hidden but with its root unchanged: the page stays in the window's tree while the bar is
    // shown. The text on the next check is what a failure prints.
    EXPECT_FALSE(review->get_visible());
    EXPECT_EQ(review->get_root(), module->window().window()) << "taken out of the window";
    showReview();
    EXPECT_TRUE(review->get_mapped());

    module->window().window()->close();
    // Showing the review after the close has to place the same view in the window the module has
    // now, which is why the root is compared with a freshly fetched window.
    showReview();
    EXPECT_EQ(kept.get(), review);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(review->get_root(), module->window().window());
    EXPECT_TRUE(review->get_mapped());
}

namespace {

// Tries the root itself first, then its children in depth, hidden ones included; null when no
// widget has the class.
Gtk::Widget* withStyleClass(Gtk::Widget& root, const char* style) {
    if (root.has_css_class(style)) return &root;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (Gtk::Widget* found = withStyleClass(*child, style)) return found;
    }
    return nullptr;
}

// The widget's box in the window's coordinates.
Gdk::Rectangle boxIn(Gtk::Widget& widget, Gtk::Widget& window) {
    double x = 0;
    double y = 0;
    // x and y stay zero when the two widgets share no window, and the size is zero before layout,
    // so callers check for a width above zero or settle first.
    widget.translate_coordinates(window, 0, 0, x, y);
    return Gdk::Rectangle(int(x), int(y), widget.get_width(), widget.get_height());
}

} // namespace

TEST_F(ManagerDrawerTest, WhileARowIsEditedTheReviewsFooterStaysInReachAndTheRowIsMarked) {
    const Shortcut news = draftLink("https://news.example/", "News");
    start({news});
    ProposalReviewView* review = nullptr;
    module->setPageProvider(ManagerSelection::Kind::proposal, [&](const ManagerSelection&) -> Gtk::Widget* {
        review = Gtk::make_managed<ProposalReviewView>(inbox, *store, executor, nullptr);
        review->onEdit = [this](const Shortcut& shortcut, bool member) { module->editProposed(shortcut, member); };
        // Keeps its own copy of the view's pointer, as the outer variable would change if the
        // provider ran again.
        auto followDrawer = [this, view = review] { view->setEditing(module->editingProposed()); };
        followDrawer();
        // Tracking the view drops the connection when the view is destroyed; without it a later
        // drawer change would call into a freed widget.
        module->drawerChanged().connect(sigc::track_obj(followDrawer, *review));
        review->redraw();
        return review;
    });
    Proposal proposal;
    // Two additions and the removal of News, so the review has a second row that must stay
    // unmarked and a removal badge to measure.
    proposal.bars.emplace_back(BarDestination::active(),
                               std::vector<ProposedShortcut>{ProposedShortcut(draftLink("https://docs.example/", "Docs")),
                                                             ProposedShortcut(draftLink("https://wiki.example/", "Wiki"))},
                               std::vector<ID<Shortcut>>{news.id});
    inbox.present(proposal, std::nullopt, *store, nullptr);
    module->request("proposal");
    executor.runPending();
    settle();
    ASSERT_NE(review, nullptr);
    Gtk::Button* gear = buttonWithTooltip(*review, "See what it is, and change it before applying");
    ASSERT_NE(gear, nullptr);
    press(*gear);
    executor.runPending();
    Gtk::Window& window = *module->window().window();
    Gtk::Widget* drawer = withStyleClass(window, "manager-drawer");
    ASSERT_NE(drawer, nullptr);
    // The revealer may be the drawer's parent or its grandparent, so both are tried, the
    // grandparent first.
    auto* slide = dynamic_cast<Gtk::Revealer*>(drawer->get_parent() ? drawer->get_parent()->get_parent() : nullptr);
    if (!slide) slide = dynamic_cast<Gtk::Revealer*>(drawer->get_parent());
    ASSERT_NE(slide, nullptr);
    // The boxes are measured only after the slide has ended, since the drawer is still moving
    // until then.
    iterateUntil([&] { return slide->get_child_revealed(); });
    settle();

    // Cancel, Apply and the hint lie wholly outside the drawer.
    const Gdk::Rectangle covered = boxIn(*drawer, window);
    ASSERT_GT(covered.get_width(), 0);
    Gtk::Widget* footer = withStyleClass(*review, "review-bar");
    ASSERT_NE(footer, nullptr);
    const std::vector<Gtk::Widget*> parts = {review->applyButton(), buttonLabelled(*review, "Cancel"), footer};
    for (Gtk::Widget* part : parts) {
        ASSERT_NE(part, nullptr);
        const Gdk::Rectangle box = boxIn(*part, window);
        // y grows downwards, so a part lies below the drawer when its top is at or past the
        // drawer's bottom edge. For a drawer at 50 that is 400 high, the part has to start at 450
        // or lower.
        EXPECT_GE(box.get_y(), covered.get_y() + covered.get_height()) << G_OBJECT_TYPE_NAME(part->gobj());
    }
    EXPECT_TRUE(review->applyButton()->get_mapped());
    // The removal's mark stays beside the drawer, not under it.
    Gtk::Widget* removes = withStyleClass(*review, "verdict-badge");
    ASSERT_NE(removes, nullptr);
    const Gdk::Rectangle mark = boxIn(*removes, window);
    EXPECT_GT(mark.get_width(), 0);
    // The badge's right edge may touch the drawer's left edge but not pass it.
    EXPECT_LE(mark.get_x() + mark.get_width(), covered.get_x());
    shoot("review-beside-drawer");

    // The row being edited, and only that one, is marked.
    std::vector<Gtk::Widget*> marked;
    // A std::function, because the lambda has to call itself by name.
    std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& at) {
        if (at.has_css_class("review-editing")) marked.push_back(&at);
        for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) collect(*child);
    };
    collect(*review);
    ASSERT_EQ(marked.size(), 1u);
    std::string text;
    std::function<void(Gtk::Widget&)> read = [&](Gtk::Widget& at) {
        if (auto* label = dynamic_cast<Gtk::Label*>(&at)) text += label->get_text().raw() + " ";
        for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) read(*child);
    };
    read(*marked[0]);
    // The gear pressed was the first in the tree, which belongs to Docs, so the marked row has to
    // read Docs and not Wiki.
    EXPECT_NE(text.find("Docs"), std::string::npos) << text;
    EXPECT_EQ(text.find("Wiki"), std::string::npos) << text;

    // A look at it on screen, light or dark as GTK_THEME says.
    if (const char* shots = std::getenv("VELLQUIN_REVIEW_SHOT")) {
        settle();
        const std::string command = std::string("import -window root '") + shots + "/review-editing.png'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

// The session picker's "New Session…" makes an account and picks it: named
// apart from that entry (and from every other account), the list never reads
// "New Session" beside "New Session…".
TEST_F(ManagerDrawerTest, ANewSessionFromTheLinksPickerIsNamedApartFromTheEntry) {
    const Shortcut mail = draftLink("https://mail.example/", "Mail");
    start({mail});
    module->edit(mail, std::nullopt, EditorOpening::plain);
    // Searches the form now in the drawer on every call, so no section is held across a choice
    // that may change the form.
    auto linkSection = [this]() -> LinkSection* {
        std::function<LinkSection*(Gtk::Widget&)> find = [&find](Gtk::Widget& at) -> LinkSection* {
            if (auto* section = dynamic_cast<LinkSection*>(&at)) return section;
            for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) {
                if (LinkSection* found = find(*child)) return found;
            }
            return nullptr;
        };
        return find(form());
    };
    // The second round shows that a name already taken gets a number: "Session" first, then
    // "Session 2".
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(linkSection(), nullptr);
        linkSection()->session().choose("new");
        executor.runPending();
    }
    std::vector<std::string> accounts;
    for (const Session& session : store->sessions()) accounts.push_back(session.name);
    EXPECT_EQ(accounts, (std::vector<std::string>{"Session", "Session 2"}));
    std::vector<std::string> titles;
    // The picker's entries come grouped in sections; they are flattened so the titles can be
    // counted together.
    for (const auto& section : linkSection()->session().entries()) {
        for (const MenuEntry& entry : section) titles.push_back(entry.title);
    }
    // rfind with position 0 tests only the start of the title. An account named "New Session"
    // would match as well as the entry "New Session…", so a count of one means the entry stands
    // alone.
    EXPECT_EQ(std::count_if(titles.begin(), titles.end(),
                            [](const std::string& title) { return title.rfind("New Session", 0) == 0; }),
              1)
        << ::testing::PrintToString(titles);
    // The account made last is also the one picked for the link.
    EXPECT_EQ(linkSection()->session().shownTitle(), "Session 2");
}
