// The editor's form on a real display over a draft: the page-title job
// against a loopback server on a fake clock, the copied link and the paste
// row, dividers as lines or headings, the swatches, the opacity slider and
// the icon button. Set VELLQUIN_EDITOR_SHOT to a folder to keep a
// screenshot of each form shown in a window.
#include "Features/Editor/ShortcutEditorRows.hpp"
#include "Features/Editor/ShortcutEditorView.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"

#include "DraftFixtures.hpp"
#include "app/Features/Icons/LoopbackServer.hpp"
#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include "support/ManualExecutor.hpp"

#include <gdkmm/display.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Matches a whole text and not a part of one, so a check that a text is absent still passes when a
// longer text contains it.
bool containsText(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Puts the form in a real window while time stands under the test's control: the clock moves only
// when a test advances the executor, whereas GTK events and the loopback server run for real and
// have to be waited for.
class EditorFormTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so without a display each test stops
    // with this hint and never touches GTK widgets.
    void SetUp() override { ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run"; }
    // Also called from inside tests to close one form before the next is shown, and once more by
    // the framework afterwards, so it has to cope with pointers that are already empty.
    void TearDown() override {
        view.reset();
        if (window) window->destroy();
        window.reset();
    }

    // The returned form belongs to the fixture, so the reference is good only until TearDown. The
    // defaults are captured by value because the form may ask for them long after this call has
    // returned.
    ShortcutEditorView& show(ShortcutDraft& draft, ShortcutEditorView::Inputs inputs = {},
                             BrowsingDefaults defaults = BrowsingDefaults::standard()) {
        ShortcutEditorView::Environment environment{icons, resolver, executor, [defaults] { return defaults; },
                                                    PageTitle::fetcher(std::make_shared<PageTitle>()), {}};
        view = std::make_unique<ShortcutEditorView>(draft, environment, std::move(inputs));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(460, 560);
        // Managed, so the window that holds it frees it; the view is owned by the fixture and has
        // to be reset by hand.
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_child(*view);
        window->set_child(*scroller);
        window->present();
        // Returning only once the view is mapped lets a test check focus and visible rows straight
        // away.
        iterateUntil([this] { return view->get_mapped(); });
        return *view;
    }

    // Keeps what the screen shows when a folder for it is given.
    void shoot(const std::string& name) {
        const char* folder = std::getenv("VELLQUIN_EDITOR_SHOT");
        // Without the variable nothing is drawn or waited for, so an ordinary run does not need
        // the screenshot program.
        if (!folder) return;
        // A frame, and the one after it, which draws what the first laid out.
        EXPECT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
        EXPECT_TRUE(nextFrame(GTK_WIDGET(window->gobj())));
        // Takes the root window, which is the whole screen, so that a popover with a surface of
        // its own is in the picture too.
        std::string command = "import -window root '";
        command += folder;
        command += "/";
        command += name;
        command += ".png'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // A GTK entry hands the focus to a text widget inside itself, so the focused widget is usually
    // a descendant of the one asked about and comparing the two directly would not be enough.
    bool focused(Gtk::Widget& widget) {
        Gtk::Widget* focus = window->get_focus();
        return focus && (focus == &widget || focus->is_ancestor(widget));
    }

    // A button's activation animates before it clicks; a press clicks now.
    static void press(Gtk::Button& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

    // Sets ever longer beginnings of the text, with a tenth of a second between them, which is
    // less than the wait before a title is fetched. The text is cut by bytes, so it has to be
    // plain ASCII.
    void type(Gtk::Entry& entry, const std::string& text) {
        for (std::size_t i = 1; i <= text.size(); ++i) {
            entry.set_text(text.substr(0, i));
            executor.advance(seconds(0.1));
        }
    }

    // The order of these members matters: each is built from the ones above it, the preferences
    // from the folder and executor, the store from the preferences and the resolver from the
    // store. They are destroyed in reverse, so the window and view go before what they use.
    TemporaryFolder folder;
    ManualExecutor executor;
    PreferencesFile preferences{folder / "settings.json", executor};
    SlackWorkspaceStore slack{preferences};
    // Zoom is the one app that counts as installed, whatever the computer running the tests really
    // has.
    AppLinkResolver resolver{slack, [](const std::string& id) { return id == "us.zoom.xos"; }};
    IconRenderer icons;
    std::unique_ptr<ShortcutEditorView> view;
    std::unique_ptr<Gtk::Window> window;
};

} // namespace

TEST_F(EditorFormTest, TypingAnAddressFetchesItsTitleOnceAndNamesTheLink) {
    LoopbackServer server;
    // Chunked, as a server that ignores the range sends it.
    server.answer("/hello", {200, "text/html", "<html><head><title>Hello Page</title></head></html>", 1});
    server.answer("/other", {200, "text/html", "<title>Other Page</title>", 1});
    auto draft = openDraft(draftBlankLink(), true);
    draft->setAppClaim(resolver.claims());
    ShortcutEditorView& form = show(*draft);
    EXPECT_TRUE(focused(form.addressField()));
    EXPECT_EQ(form.nameField().get_placeholder_text(), "Link");
    shoot("link-new");

    type(form.addressField(), server.url("/hello"));
    EXPECT_EQ(form.nameField().get_placeholder_text(), "From the page");
    // Gives a fetch that was started too early the chance to reach the server; without this the
    // empty list of requests would prove little.
    spinPending();
    EXPECT_TRUE(server.requests().empty());
    // A tenth of a second has passed since the last letter, so this makes 0.8 seconds without a
    // change, enough for the fetch to start.
    executor.advance(seconds(0.7));
    // The request travels over a real socket, which the fake clock does not move, so the test has
    // to run the main loop until the name arrives.
    ASSERT_TRUE(spinUntil([&] { return draft->name() == "Hello Page"; }));
    // One request for the whole address shows that none of its beginnings was fetched while it was
    // being typed.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/hello"});
    // Both ends of a byte range are included, so this asks for the first 65536 bytes and no more,
    // even if the page is longer.
    EXPECT_EQ(server.lastHeaders().at("Range"), "bytes=0-65535");
    EXPECT_EQ(server.lastHeaders().count("Cookie"), 0u);
    EXPECT_EQ(form.nameField().get_text(), "Hello Page");
    EXPECT_TRUE(form.clearButton().get_visible());
    shoot("link-named");

    // A typed name stays through a change of address, and nothing is asked.
    form.nameField().set_text("Mine");
    form.addressField().set_text(server.url("/other"));
    executor.advance(seconds(1));
    spinPending();
    EXPECT_EQ(draft->name(), "Mine");
    EXPECT_EQ(server.requests().size(), 1u);

    // Clearing it takes the name from the page again.
    press(form.clearButton());
    EXPECT_EQ(draft->name(), "");
    EXPECT_FALSE(form.clearButton().get_visible());
    executor.advance(seconds(0.7));
    ASSERT_TRUE(spinUntil([&] { return draft->name() == "Other Page"; }));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/hello", "/other"}));
}

TEST_F(EditorFormTest, AnAddressNotTypedHereIsNotFetchedUntilItIsEdited) {
    LoopbackServer server;
    // Held, so the address can move on while the page loads.
    server.answer("/", {200, "text/html", "<title>Proposed</title>", 1, true});
    auto draft = openDraft(draftLink(server.url("/")), true);
    ShortcutEditorView& form = show(*draft);
    // Far longer than the wait for a typed address, so a fetch that was merely delayed would show
    // up here.
    executor.advance(seconds(5));
    spinPending();
    EXPECT_TRUE(server.requests().empty());
    // No key means that no title is due at all, which says more than the empty list of requests
    // does.
    EXPECT_EQ(form.titleKey(), std::nullopt);

    // An address the person types is fetched; an old answer is dropped
    // when the address moves on during the load.
    form.addressField().set_text(server.url("/?x"));
    // The key is set as soon as the address changes, before the wait is over and before the server
    // has been asked anything.
    EXPECT_EQ(form.titleKey()->text(), server.url("/?x"));
    // Typing that leaves the address the same changes nothing.
    form.addressField().set_text(server.url("/?x") + " ");
    EXPECT_EQ(form.titleKey()->text(), server.url("/?x"));
    executor.advance(seconds(0.7));
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }));
    // Changes the address while the first answer is still held back. A deep link has no page to
    // fetch, so no second request can hide what happens to the late answer.
    form.addressField().set_text("tg://resolve?domain=durov");
    server.release();
    // Waits until the server has sent the held answer, and the next line lets the form receive it.
    // Only then does the empty name show that "Proposed" was dropped and not just late.
    ASSERT_TRUE(spinUntil([&] { return server.finished() == 1; }));
    spinPending();
    EXPECT_EQ(draft->name(), "");
    executor.advance(seconds(1));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(EditorFormTest, ACopiedLinkIsOfferedAndPastingItFillsTheBlanks) {
    auto draft = openDraft(draftBlankLink(), true);
    draft->setAppClaim(resolver.claims());
    draft->setLinkTemplate(catalogueTemplate("zoommtg://zoom.us/join?confno={meeting number}"));
    draft->setAddress("");
    // Set before the form is shown, so the form has to find a link that was copied earlier and not
    // only one copied while it is open.
    Gdk::Display::get_default()->get_clipboard()->set_text("https://zoom.us/j/123456789");
    ShortcutEditorView& form = show(*draft);
    // The clipboard is read asynchronously, so the row appears some time after the form does.
    ASSERT_TRUE(iterateUntil([&] { return form.pasteButton() != nullptr; }));
    EXPECT_EQ(form.pasteButton()->get_label(), "Use It");
    auto texts = form.shownTexts();
    EXPECT_TRUE(containsText(texts, "A link you copied in Zoom"));
    EXPECT_TRUE(containsText(texts, "Link"));
    EXPECT_TRUE(containsText(texts, "Meeting number"));
    EXPECT_EQ(form.addressField().get_placeholder_text(), "Paste a link you copied in Zoom");
    shoot("link-template");

    // Using the offer takes the number out of /j/123456789 and puts it in the template's blank;
    // the saved address below is then the template with that number and not the copied web
    // address.
    press(*form.pasteButton());
    EXPECT_EQ(draft->blanks().at("meeting number"), "123456789");
    // Asserted and not just expected, because the next line follows the pointer.
    ASSERT_NE(form.blankField("meeting number"), nullptr);
    EXPECT_EQ(form.blankField("meeting number")->get_text(), "123456789");
    EXPECT_EQ(draft->finished().target.urlTarget()->url.text(), "zoommtg://zoom.us/join?confno=123456789");

    // A copied text that is no address takes the row away.
    Gdk::Display::get_default()->get_clipboard()->set_text("not a link");
    ASSERT_TRUE(iterateUntil([&] { return form.pasteButton() == nullptr; }));
}

// Each row lists texts that must be shown and texts that must not, so a section that appears for
// the wrong kind fails as well as one that is lost.
TEST_F(EditorFormTest, EachKindShowsItsRows) {
    struct Row {
        const char* name;
        Shortcut shortcut;
        bool showsPlacement;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    // An app whose desktop entry is there: shown by its name, not its path.
    const std::filesystem::path entry = folder.path() / "org.example.Deluxe.desktop";
    // The unnamed stream is closed at the end of this statement, so the entry is complete on disk
    // before a form reads it.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Calculator Deluxe\nExec=true\n";
    Shortcut installed = draftOfKind(Target::Kind::app, "Sums");
    // The bookmark's path points at the entry just written. The form must read the name
    // "Calculator Deluxe" from it, and the row's list of absent texts makes sure that the path
    // itself is not shown.
    installed.target = Target::app(AppTarget("org.example.Deluxe", Bookmark(Bytes{1}, entry.string())));
    const std::vector<Row> rows = {
        {"an installed app", installed, true, {"App", "Calculator Deluxe"}, {entry.string()}},
        {"a group", draftOfKind(Target::Kind::group, "Tools"), true,
         {"Name", "Icon", "Show in panel", "Remove Group"}, {"App", "Style"}},
        {"an app without a bookmark", draftOfKind(Target::Kind::app, "Calc"), true,
         {"Name", "App", ShortcutEditorRows::notInstalled, "Remove App"}, {"Style"}},
        {"a file", draftOfKind(Target::Kind::file, "Report"), false,
         {"Name", "File", "/home/a/Report.pdf", "Remove File"}, {"Show in panel"}},
        {"a divider", draftOfKind(Target::Kind::divider), true,
         {"Show in panel",
          "Off keeps the line in this list without one standing between the icons in the panel.", "Style",
          "Line", "Heading", "A plain line between the shortcuts around it.", "Opacity", "100%", "Remove Divider"},
         {"Name", "Icon", "Work"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = openDraft(row.shortcut);
        // The empty lambda is the remove action: it does nothing, but having one is what lets the
        // "Remove …" rows in the table appear.
        ShortcutEditorView& form = show(*draft, {{}, [] {}, row.showsPlacement, {}});
        const auto texts = form.shownTexts();
        for (const std::string& text : row.shown) EXPECT_TRUE(containsText(texts, text)) << text;
        for (const std::string& text : row.absent) EXPECT_FALSE(containsText(texts, text)) << text;
        if (row.shortcut.isDivider()) {
            // A divider has neither name nor icon rows, so its form has to begin with the first
            // section it does have.
            EXPECT_EQ(texts.front(), row.showsPlacement ? "Show in panel" : "Style");
            shoot("divider");
        }
        if (row.shortcut.target.kind() == Target::Kind::group) shoot("group");
        // Closes this form while its draft is still alive, because the draft goes at the end of
        // this pass and the next pass shows a new one.
        TearDown();
    }
}

TEST_F(EditorFormTest, ADividerSwitchedToHeadingWithNoTextSavesAsALine) {
    auto draft = openDraft(draftOfKind(Target::Kind::divider));
    ShortcutEditorView& form = show(*draft);
    EXPECT_TRUE(form.lineSegment().get_active());
    // The field sits in a row of its own, and it is the row that is shown or hidden, so the test
    // asks the parent.
    EXPECT_FALSE(form.headingField().get_parent()->get_visible());

    // Picking the style shows the field at once but writes nothing to the draft: the finished name
    // below is still empty, and without text the divider is saved as a line.
    form.headingSegment().set_active(true);
    EXPECT_TRUE(form.headingChosen());
    EXPECT_TRUE(form.headingField().get_parent()->get_visible());
    EXPECT_EQ(form.headingField().get_placeholder_text(), "Work");
    auto texts = form.shownTexts();
    EXPECT_TRUE(containsText(texts, "The text stands over the shortcuts beneath it in the group's menu."));
    EXPECT_TRUE(containsText(texts, "The heading, wherever it is drawn. Left alone it looks like every other heading in "
                                    "a menu and follows dark and light with them."));
    shoot("heading");
    EXPECT_EQ(draft->finished().name, "");
    EXPECT_EQ(draft->finished().dividerTitle(), std::nullopt);

    // Typed text is the heading; picking "Line" takes it away at once.
    form.headingField().set_text("Work");
    EXPECT_EQ(draft->finished().dividerTitle(), "Work");
    // Going back to a line empties the draft's name and does not just hide the field; a name left
    // behind would make the saved divider a heading again.
    form.lineSegment().set_active(true);
    EXPECT_EQ(draft->name(), "");
    EXPECT_FALSE(form.headingField().get_parent()->get_visible());
    // A name of spaces alone opens as a line.
    TearDown();
    // This name is not empty, but it is blank by the same rule the menus use, so the form opens
    // with "Line" active.
    auto spaces = openDraft(draftOfKind(Target::Kind::divider, "   "));
    EXPECT_TRUE(show(*spaces).lineSegment().get_active());
}

TEST_F(EditorFormTest, SwatchesAndOpacityWriteTheDraft) {
    auto draft = openDraft(draftOfKind(Target::Kind::divider));
    ShortcutEditorView& form = show(*draft);
    ColourSwatches& swatches = *form.colours();
    // Ten colours and, at position 0, the mark for no tint, so the last position is 10. Asserted
    // because the marks are then read by position.
    ASSERT_EQ(swatches.markCount(), 11u);
    EXPECT_TRUE(swatches.isMarked(0));
    EXPECT_EQ(swatches.mark(0).get_tooltip_text(), "The colour around it");
    EXPECT_EQ(swatches.mark(1).get_tooltip_text(), "Red");
    EXPECT_EQ(swatches.mark(10).get_tooltip_text(), "Graphite");

    press(swatches.mark(1));
    EXPECT_EQ(draft->iconTint(), IconTint::colour("#D0342C"));
    EXPECT_TRUE(swatches.isMarked(1));
    // Pressing the marked swatch again keeps its colour; the swatches do not switch off like
    // toggles, and position 0 is the way back to no tint.
    press(swatches.mark(1));
    EXPECT_EQ(draft->iconTint(), IconTint::colour("#D0342C"));
    // A colour none of the swatches carries marks none of them.
    draft->setIconTint(IconTint::colour("#d0342c"));
    for (std::size_t i = 0; i < swatches.markCount(); ++i) EXPECT_FALSE(swatches.isMarked(i)) << i;
    press(swatches.mark(0));
    EXPECT_EQ(draft->iconTint(), std::nullopt);

    form.opacitySlider().set_value(0.05);
    EXPECT_EQ(draft->shortcut().iconOpacity, 0.05);
    EXPECT_TRUE(containsText(form.shownTexts(), "5%"));
    // Shown as a whole percentage, rounded and not cut off: 44.5 becomes 45%, where cutting would
    // give 44%.
    form.opacitySlider().set_value(0.445);
    EXPECT_TRUE(containsText(form.shownTexts(), "45%"));
    // Full opacity is stored as no value and not as 1, so a slider moved away and back leaves the
    // draft as if it had never been touched.
    form.opacitySlider().set_value(1);
    EXPECT_EQ(draft->shortcut().iconOpacity, std::nullopt);
    EXPECT_TRUE(containsText(form.shownTexts(), "100%"));
}

TEST_F(EditorFormTest, TheIconButtonOpensItsPopoverAndThePreviewFollowsTheDraft) {
    auto draft = openDraft(draftOfKind(Target::Kind::group, "Tools"));
    int removed = 0;
    ShortcutEditorView& form = show(*draft, {{}, [&] { ++removed; }, true, {}});
    EXPECT_FALSE(form.pickingIcon());
    press(form.iconButton());
    // The popover needs the main loop to open, so its state is waited for and not read right after
    // the press.
    ASSERT_TRUE(iterateUntil([&] { return form.pickingIcon(); }));
    EXPECT_EQ(form.iconPopover().get_position(), Gtk::PositionType::BOTTOM);
    shoot("icon-popover");

    // Letters the person chose stay letters even when a symbol has their name.
    draft->setIconKind(IconOverride::Kind::emoji);
    draft->setIconText("star");
    // Walks from the button's child down two levels to the preview itself. It depends on how the
    // button is nested, so a new box around the preview means changing this line and its twin
    // below.
    auto* preview = form.iconButton().get_child()->get_first_child()->get_first_child();
    auto* letters = dynamic_cast<Gtk::Label*>(preview);
    ASSERT_NE(letters, nullptr);
    // The preview has room for three letters, so "star" is cut to "sta"; the accessible label
    // checked next still has the whole word.
    EXPECT_EQ(letters->get_text(), "sta");
    // The button says which icon is set.
    GtkAccessible* button = GTK_ACCESSIBLE(form.iconButton().gobj());
    // GTK returns null when the property has the expected value and otherwise a text describing
    // the one it found, so a null result is the pass.
    EXPECT_EQ(gtk_test_accessible_check_property(button, GTK_ACCESSIBLE_PROPERTY_LABEL, "Icon: star"), nullptr);
    draft->setIconKind(std::nullopt);
    // Looked up again because changing the kind can replace the widget, and the earlier pointer
    // may no longer be good. With the kind cleared the preview is not a label, so the default icon
    // is not drawn as letters.
    preview = form.iconButton().get_child()->get_first_child()->get_first_child();
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(preview), nullptr);
    EXPECT_EQ(gtk_test_accessible_check_property(button, GTK_ACCESSIBLE_PROPERTY_LABEL, "Icon: Default"), nullptr);

    EXPECT_TRUE(containsText(form.shownTexts(), "Remove Group"));
}

TEST_F(EditorFormTest, TextsFromTemplatesAndPagesShowAsPlainText) {
    auto draft = openDraft(draftBlankLink(), true);
    // Chosen to show any text handling on the way: tags and a bare & mean something in Pango
    // markup, and an underscore marks a shortcut letter in GTK labels. If either were interpreted,
    // the shown texts would lose characters and the exact comparisons would fail.
    draft->setLinkTemplate(DeepLinkTemplate{"<b>Notes</b>", "org.example.Notes", "Open", "notes://open?id={id}&x=_y_",
                                            "<i>the note's id</i> & more"});
    draft->setAddress("");
    ShortcutEditorView& form = show(*draft);
    const auto texts = form.shownTexts();
    EXPECT_TRUE(containsText(texts, "<i>the note's id</i> & more"));
    EXPECT_TRUE(containsText(texts, "notes://open?id={id}&x=_y_"));
    EXPECT_EQ(form.addressField().get_placeholder_text(), "notes://open?id={id}&x=_y_");
    // An offered name takes another way to the screen than the template's texts, through the draft
    // into the entry, so it is checked separately.
    draft->offerName("<b>Hello</b> & _you_");
    EXPECT_EQ(form.nameField().get_text(), "<b>Hello</b> & _you_");
}
