// What the editor's form shows, worked out from its draft without a
// display: the sections of each kind, the prompts, placeholders and
// footnotes, the rows under the address, dividers as lines or headings,
// and which swatch a tint marks.
#include "Features/Editor/ColourSwatches.hpp"
#include "Features/Editor/ShortcutEditorRows.hpp"

#include "DraftFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Section = ShortcutEditorRows::Section;

// Serves twice: catalogueTemplate finds the template by this text, and savedAs must give the same
// text back while the meeting number is still open.
const char* const zoomTemplate = "zoommtg://zoom.us/join?confno={meeting number}";

// Changes the open mode alone and keeps the rest of the standard defaults, so two results of this
// function can differ in nothing but the mode that decides whether the browsing section shows.
BrowsingDefaults defaultsOpening(OpenMode mode) {
    BrowsingDefaults defaults = BrowsingDefaults::standard();
    defaults.openMode = mode;
    return defaults;
}

// Gives a draft with a template chosen and nothing typed. Emptying the address after choosing the
// template leaves the template in place: savedAs below still finds its pattern in such a draft.
std::unique_ptr<ShortcutDraft> templateDraft(const std::string& address) {
    auto draft = openDraft(draftBlankLink(), true);
    draft->setLinkTemplate(catalogueTemplate(address));
    draft->setAddress("");
    return draft;
}

} // namespace

// The section list depends on the draft's kind, on its address and open mode, and on the three
// inputs. The table varies these almost one at a time, so a failing row points at the rule that
// changed.
TEST(ShortcutEditorRows, SectionsFollowTheKindAndTheInputs) {
    const BrowsingDefaults panel = defaultsOpening(OpenMode::popover);
    const BrowsingDefaults browser = defaultsOpening(OpenMode::system);
    struct Row {
        const char* name;
        Shortcut shortcut;
        bool showsPlacement;
        bool hasRemove;
        // Borrowed, not owned: it points at one of the two defaults above, which must stay alive
        // for as long as the rows are used.
        const BrowsingDefaults* defaults;
        std::vector<Section> expected;
    };
    // The first two rows differ only in their defaults: popover keeps Section::browsing and system
    // takes it out. The folder row turns placement off and loses Section::menuBar; the last row
    // turns both flags off and is left with Section::kind alone.
    const std::vector<Row> rows = {
        {"a web link in a panel", draftOfKind(Target::Kind::url), true, true, &panel,
         {Section::main, Section::menuBar, Section::kind, Section::browsing, Section::remove}},
        {"a web link in the browser", draftOfKind(Target::Kind::url), true, true, &browser,
         {Section::main, Section::menuBar, Section::kind, Section::remove}},
        {"a link into an app never has browsing rows", draftLink("tg://resolve?domain=durov"), true, true, &panel,
         {Section::main, Section::menuBar, Section::kind, Section::remove}},
        {"an app", draftOfKind(Target::Kind::app), true, true, &panel,
         {Section::main, Section::menuBar, Section::kind, Section::remove}},
        {"a folder inside a group", draftOfKind(Target::Kind::folder), false, true, &panel,
         {Section::main, Section::kind, Section::remove}},
        {"a group has no kind rows", draftOfKind(Target::Kind::group), true, true, &panel,
         {Section::main, Section::menuBar, Section::remove}},
        {"a divider has no name or icon", draftOfKind(Target::Kind::divider), true, true, &panel,
         {Section::menuBar, Section::kind, Section::remove}},
        {"a heading under review", draftOfKind(Target::Kind::divider, "Work"), false, false, &panel, {Section::kind}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = openDraft(row.shortcut);
        // Comparing whole vectors checks the order of the sections too, and an extra section fails
        // as surely as a lost one.
        EXPECT_EQ(ShortcutEditorRows::sections(*draft, {row.showsPlacement, row.hasRemove, row.defaults}),
                  row.expected);
    }
    // The link's own mode wins over the default, either way.
    auto draft = openDraft(draftOfKind(Target::Kind::url));
    // The browser defaults would drop the browsing section, as in the table's second row; the
    // draft's window mode brings it back. Both flags are false here, so the menu bar and remove
    // sections are gone as well.
    draft->setOpenMode(OpenMode::window);
    EXPECT_EQ(ShortcutEditorRows::sections(*draft, {false, false, &browser}),
              (std::vector<Section>{Section::main, Section::kind, Section::browsing}));
    // The reverse case: the popover defaults would show the browsing section, and the draft's
    // system mode takes it away.
    draft->setOpenMode(OpenMode::system);
    EXPECT_EQ(ShortcutEditorRows::sections(*draft, {false, false, &panel}),
              (std::vector<Section>{Section::main, Section::kind}));
}

// The remove title and the menu bar sentence need only the kind, while the name prompt takes the
// whole draft, because for a link it depends on the address as well.
TEST(ShortcutEditorRows, KindWords) {
    struct Row {
        Target::Kind kind;
        const char* remove;
        const char* prompt;
    };
    const std::vector<Row> rows = {
        {Target::Kind::app, "Remove App", "App"},         {Target::Kind::file, "Remove File", "File"},
        {Target::Kind::folder, "Remove Folder", "Folder"}, {Target::Kind::url, "Remove Link", "From the page"},
        {Target::Kind::group, "Remove Group", "Group"},   {Target::Kind::divider, "Remove Divider", "Divider"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.remove);
        EXPECT_EQ(ShortcutEditorRows::removeTitle(row.kind), row.remove);
        // The link row expects "From the page" because the link draftOfKind makes already has a
        // usable address; the blank link further down has none and gets "Link".
        EXPECT_EQ(ShortcutEditorRows::namePrompt(*openDraft(draftOfKind(row.kind))), row.prompt);
        // A divider has a sentence of its own, since it puts a line and not an icon in the panel;
        // the other five kinds share one text.
        EXPECT_EQ(ShortcutEditorRows::menuBarDescription(row.kind),
                  row.kind == Target::Kind::divider
                      ? "Off keeps the line in this list without one standing between the icons in the panel."
                      : "Off keeps the shortcut in this list without an icon in the panel.");
    }
    // A link that does not normalise yet is a "Link"; a deep link is named
    // from the page too, although nothing is fetched for it.
    auto blank = openDraft(draftBlankLink(), true);
    blank->setAddress("");
    EXPECT_EQ(ShortcutEditorRows::namePrompt(*blank), "Link");
    blank->setAddress("tg://resolve?domain=durov");
    EXPECT_EQ(ShortcutEditorRows::namePrompt(*blank), "From the page");
    EXPECT_FALSE(ShortcutEditorRows::fetchesTitle(*blank));
}

TEST(ShortcutEditorRows, AddressPlaceholdersAndBlankFields) {
    EXPECT_EQ(ShortcutEditorRows::addressPlaceholder(std::string("Zoom")), "Paste a link you copied in Zoom");
    EXPECT_EQ(ShortcutEditorRows::addressPlaceholder(std::nullopt), "debian.org, or figma://…");
    // A template whose app has a link rule asks for a copied link; any
    // other shows its own pattern.
    EXPECT_EQ(ShortcutEditorRows::linkPlaceholder(catalogueTemplate(zoomTemplate)), "Paste a link you copied in Zoom");
    // Three blanks in the pattern but only two names: id appears twice and place once. Its app has
    // no link rule, so linkPlaceholder falls back to the pattern itself.
    DeepLinkTemplate own{"Notes", "org.example.Notes", "Open a note", "notes://open?id={id}&in={id}&at={place}"};
    EXPECT_EQ(ShortcutEditorRows::linkPlaceholder(own), "notes://open?id={id}&in={id}&at={place}");
    // A blank met twice gets one field, labelled with its first letter upper-cased.
    EXPECT_EQ(ShortcutEditorRows::blankFields(own),
              (std::vector<ShortcutEditorRows::BlankField>{{"id", "Id"}, {"place", "Place"}}));
    // A pattern without braces has nothing to fill in, so the form gets an empty list and not one
    // unnamed field.
    EXPECT_TRUE(ShortcutEditorRows::blankFields(DeepLinkTemplate{"A", "a", "t", "a://home"}).empty());

    auto draft = templateDraft(zoomTemplate);
    // While the meeting number is open there is no finished address to save, so the row shows the
    // pattern with its blank still in braces.
    EXPECT_EQ(ShortcutEditorRows::savedAs(*draft), zoomTemplate);
    // The space typed in the number is dropped on the way into the address: "123 456" becomes
    // confno=123456. With every blank filled savedAs has nothing left to explain and returns no
    // text.
    draft->setBlanks({{"meeting number", "123 456"}});
    EXPECT_EQ(draft->address(), "zoommtg://zoom.us/join?confno=123456");
    EXPECT_EQ(ShortcutEditorRows::savedAs(*draft), std::nullopt);

    // Focus goes to the address only when two things hold: the draft was opened with true and its
    // address is empty. The next two checks each take one of them away.
    EXPECT_TRUE(ShortcutEditorRows::focusesAddress(*templateDraft(zoomTemplate)));
    EXPECT_FALSE(ShortcutEditorRows::focusesAddress(*openDraft(draftOfKind(Target::Kind::url), true)));
    auto existing = openDraft(draftBlankLink(), false);
    existing->setAddress("");
    EXPECT_FALSE(ShortcutEditorRows::focusesAddress(*existing));

    // A group just made asks for its name; a named one, or one with
    // members, opens as any other.
    EXPECT_TRUE(ShortcutEditorRows::focusesName(*openDraft(draftOfKind(Target::Kind::group))));
    EXPECT_FALSE(ShortcutEditorRows::focusesName(*openDraft(draftOfKind(Target::Kind::group, "Tools"))));
    Shortcut filled = draftOfKind(Target::Kind::group);
    // This is the same group as in the first check plus one member, so the member alone is what
    // turns the answer to false. It is added before openDraft, so the draft starts out with it.
    filled.target.groupTarget()->members.push_back(draftOfKind(Target::Kind::app, "Calculator"));
    EXPECT_FALSE(ShortcutEditorRows::focusesName(*openDraft(filled)));
    EXPECT_FALSE(ShortcutEditorRows::focusesName(*openDraft(draftOfKind(Target::Kind::app))));
}

TEST(ShortcutEditorRows, CopiedTextIsOfferedOnlyWhenItIsAShortAddress) {
    // Twelve characters long, so a text of 2047 needs 2035 more letters; that is where the 2035 in
    // the table comes from.
    const std::string host = "example.org/";
    struct Row {
        const char* name;
        std::string copied;
        std::optional<std::string> url;
    };
    const std::vector<Row> rows = {
        {"an address", "  https://zoom.us/j/1\n", "https://zoom.us/j/1"},
        {"a bare host", "example.org", "https://example.org"},
        {"2047 characters", host + std::string(2047 - host.size(), 'a'), "https://" + host + std::string(2035, 'a')},
        {"2048 characters", host + std::string(2048 - host.size(), 'a'), std::nullopt},
        {"not an address", "hello there", std::nullopt},
        {"nothing", " \n", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<URL> url = ShortcutEditorRows::clipboardURL(row.copied);
        // Turned into optional text so that one comparison covers both a wrong address and an
        // offer made where none was due, and a failure prints something readable.
        EXPECT_EQ(url ? std::optional<std::string>(url->text()) : std::nullopt, row.url);
    }
    // Characters, not bytes: 2047 accented letters are still considered.
    std::string accented = host;
    // Each of these letters takes two bytes in UTF-8, so the text has 12 + 2035 = 2047 characters
    // but 12 + 4070 = 4082 bytes. A limit counted in bytes would refuse it.
    for (std::size_t i = host.size(); i < 2047; ++i) accented += "\u00E9";
    EXPECT_TRUE(ShortcutEditorRows::clipboardURL(accented).has_value());
}

// An offer needs a template in the draft, a copied address, and a matching rule for the same app
// as the template's. The first call meets all of these and the later ones each break one.
TEST(ShortcutEditorRows, PasteRowNeedsATemplateAndTheSameAppsRule) {
    const URL copied = *URL::parse("https://zoom.us/j/123456789");
    // Makes a matcher for which exactly one app is installed. The pointer is captured by value and
    // must outlive the matcher, which the string literals passed here do; the ids are compared by
    // their text.
    auto installed = [](const char* only) {
        return [only](const URL& url) {
            return AppLinks::match(url, AppLinks::Hints{}, [only](const std::string& id) { return id == only; });
        };
    };
    auto draft = templateDraft(zoomTemplate);
    auto offer = ShortcutEditorRows::pasteOffer(*draft, copied, installed("us.zoom.xos"));
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->label, "A link you copied in Zoom");
    EXPECT_EQ(offer->button, "Use It");
    // The offer carries the web address just as it was copied. It is not yet turned into the
    // template's own form, so whoever uses the offer has to do that.
    EXPECT_EQ(offer->url, copied);

    // The link and the template still agree here; only the app is missing, and then the matcher
    // finds nothing to offer.
    EXPECT_FALSE(ShortcutEditorRows::pasteOffer(*draft, copied, installed("org.example.none")));
    EXPECT_FALSE(ShortcutEditorRows::pasteOffer(*draft, std::nullopt, installed("us.zoom.xos")));
    // Another app's link, and no template at all.
    auto whatsapp = templateDraft("whatsapp://send?phone={phone number}");
    // The matcher does claim this link, for Zoom. The offer is withheld because the draft's
    // template belongs to another app, whose blank a Zoom link could not fill.
    EXPECT_FALSE(ShortcutEditorRows::pasteOffer(*whatsapp, copied, installed("us.zoom.xos")));
    EXPECT_FALSE(ShortcutEditorRows::pasteOffer(*openDraft(draftBlankLink(), true), copied, installed("us.zoom.xos")));

    // A rule that still needs the workspaces asks first.
    auto slack = templateDraft(slackChannel);
    // With every app counted as installed, the answer rests on the rule alone and not on what this
    // computer has.
    auto asks = ShortcutEditorRows::pasteOffer(*slack, *URL::parse("https://acme.slack.com/archives/C0123456"),
                                               [](const URL& url) {
                                                   return AppLinks::match(url, AppLinks::Hints{},
                                                                          AppLinks::everyAppInstalled);
                                               });
    ASSERT_TRUE(asks.has_value());
    // The ellipsis is the difference from the "Use It" above: it tells the person that another
    // step follows the press.
    EXPECT_EQ(asks->button, "Use It…");
}

TEST(ShortcutEditorRows, FootnotesAndRowsUnderTheAddress) {
    struct Row {
        const char* name;
        // A function and not a finished draft, because the initialiser list copies its rows into
        // the vector and a unique_ptr cannot be copied. Each draft is built only when its row is
        // reached.
        std::function<std::unique_ptr<ShortcutDraft>()> make;
        // In this and the next two fields nullopt means that the row is not shown at all, which is
        // different from showing an empty text.
        std::optional<std::string> footnote;
        std::optional<std::string> pending;
        std::optional<std::string> appLink;
    };
    const std::string pendingText =
        "Slack names what this opens in a way only Slack can read. Find My Workspaces… once, from this computer, "
        "and it is saved as a link that opens Slack; until then it opens as a web page.";
    const std::vector<Row> rows = {
        {"a template with its own sentence", [] { return templateDraft("whatsapp://send?phone={phone number}"); },
         "the number with its country code; a + or spaces are fine", std::nullopt, std::nullopt},
        {"a template of its own with blanks open",
         [] {
             auto draft = openDraft(draftBlankLink(), true);
             // Unlike the WhatsApp template above, this one is given no sentence of its own, so
             // the footnote falls back to the general request to fill in the fields.
             draft->setLinkTemplate(DeepLinkTemplate{"Notes", "org.example.Notes", "Open", "notes://open?id={id}"});
             draft->setAddress("");
             return draft;
         },
         "Fill in the fields above.", std::nullopt, std::nullopt},
        {"a template of its own, filled",
         [] {
             auto draft = openDraft(draftBlankLink(), true);
             draft->setLinkTemplate(DeepLinkTemplate{"Notes", "org.example.Notes", "Open", "notes://open?id={id}"});
             // Filling the only blank completes the address, and the footnote becomes the same one
             // that a deep link typed by hand gets in the table's last row.
             draft->setBlanks({{"id", "7"}});
             return draft;
         },
         "A deep link like this opens in its own app.", std::nullopt, std::nullopt},
        {"an app link, preferred",
         [] {
             auto draft = openDraft(draftBlankLink(), true);
             draft->setAddress("https://zoom.us/j/123456789");
             draft->setLinkTemplate(std::nullopt);
             return draft;
         },
         "Saved as a link that opens Zoom itself, rather than a browser tab that hands it on.", std::nullopt,
         "Open in Zoom"},
        {"an app link, declined",
         [] {
             auto draft = openDraft(draftBlankLink(), true);
             draft->setAddress("https://zoom.us/j/123456789");
             draft->setLinkTemplate(std::nullopt);
             // The only difference from the row before. The footnote changes with the choice, but
             // the title "Open in Zoom" stays, because it names the choice and must still be there
             // to turn it on again.
             draft->setPrefersAppLink(false);
             return draft;
         },
         "Saved as the web address, which your browser will hand on to Zoom.", std::nullopt, "Open in Zoom"},
        {"a link that needs the workspaces",
         [] {
             auto draft = openDraft(draftBlankLink(), true);
             // The rule knows this link but cannot turn it into an app link yet. So there is a
             // pending offer and no app link title, and the footnote explains what happens until
             // then.
             draft->setAddress("https://acme.slack.com/archives/C0123456");
             return draft;
         },
         pendingText, "A Slack link", std::nullopt},
        {"nothing typed",
         [] {
             auto draft = openDraft(draftBlankLink(), true);
             draft->setAddress("");
             return draft;
         },
         "Any link. A web address opens in your browser or in this app; a deep link like figma://file/… opens in "
         "its app.",
         std::nullopt, std::nullopt},
        {"nothing typed, a copied link expected",
         [] {
             auto draft = openDraft(draftBlankLink(), true);
             draft->setAddress("");
             // The hint is the only difference from the row before, and it silences the general
             // footnote; the copy steps checked after the table show in that state.
             draft->setAppHint("Zoom");
             return draft;
         },
         std::nullopt, std::nullopt, std::nullopt},
        {"a web page no app claims", [] { return openDraft(draftOfKind(Target::Kind::url)); }, std::nullopt,
         std::nullopt, std::nullopt},
        {"a deep link", [] { return openDraft(draftLink("notes://open?id=7")); },
         "A deep link like this opens in its own app.", std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = row.make();
        EXPECT_EQ(ShortcutEditorRows::addressFootnote(*draft), row.footnote);
        auto pending = ShortcutEditorRows::pendingOffer(*draft);
        EXPECT_EQ(pending ? std::optional<std::string>(pending->label) : std::nullopt, row.pending);
        // Most rows expect no offer, so the button can be read only after this check; the label
        // comparison above has already caught an offer that is missing or unexpected.
        if (pending) {
            EXPECT_EQ(pending->button, "Find My Workspaces…");
        }
        EXPECT_EQ(ShortcutEditorRows::appLinkTitle(*draft), row.appLink);
    }

    // The steps for copying a link show while nothing usable is typed.
    auto hinted = openDraft(draftBlankLink(), true);
    hinted->setAddress("");
    hinted->setAppHint("Zoom");
    auto steps = ShortcutEditorRows::copySteps(*hinted);
    ASSERT_TRUE(steps.has_value());
    // Compared with the rule's own steps and not with a copy of the text, so rewording the steps
    // needs no change here.
    EXPECT_EQ(*steps, AppLinks::rule(std::string_view("Zoom"))->copySteps);
    hinted->setAddress("https://zoom.us/j/1");
    EXPECT_FALSE(ShortcutEditorRows::copySteps(*hinted));
    auto unknown = openDraft(draftBlankLink(), true);
    unknown->setAddress("");
    // A hint that matches no rule gives no steps, yet it still counts as a hint: the general
    // footnote stays away for this draft too.
    unknown->setAppHint("Nothing Like It");
    EXPECT_FALSE(ShortcutEditorRows::copySteps(*unknown));
    EXPECT_EQ(ShortcutEditorRows::addressFootnote(*unknown), std::nullopt);

    // The not-kept row says the draft's own sentence.
    auto open = templateDraft(slackChannel);
    // Comparing with notKeptReason ties the row to the draft's wording, so the two cannot drift
    // apart unnoticed.
    EXPECT_EQ(ShortcutEditorRows::notKept(*open), open->notKeptReason());
}

TEST(ShortcutEditorRows, ADividerIsAHeadingByTheOneNameRule) {
    struct Row {
        const char* name;
        std::string text;
        // Whether the person has picked the heading style in the form. It is kept apart from the
        // name, because a heading with no text yet looks just like a line in the stored data.
        bool chosen;
        bool heading;
    };
    // The blank test is narrower than trimming all white space: spaces, tabs and a no-break space
    // leave a line, while a lone line break already makes a heading.
    const std::vector<Row> rows = {
        {"empty", "", false, false},
        {"spaces and tabs", " \t ", false, false},
        {"a no-break space", "\u00A0", false, false},
        {"a lone line break", "\n", false, true},
        {"text", "Work", false, true},
        {"chosen before any text", "", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shortcut divider = draftOfKind(Target::Kind::divider, row.text);
        EXPECT_EQ(ShortcutEditorRows::isHeading(divider, row.chosen), row.heading);
        // The menus read the same rule: a heading there exactly when the
        // form shows one for the stored name.
        EXPECT_EQ(divider.dividerTitle().has_value(), ShortcutEditorRows::isHeading(divider, false));
    }

    auto draft = openDraft(draftOfKind(Target::Kind::divider, "Work"));
    // Passed by reference and updated by setDividerStyle. After the second call the name is still
    // empty, so this flag alone makes isHeading true.
    bool chosen = false;
    // Going back to a line wipes the text "Work", and choosing a heading again does not bring it
    // back.
    ShortcutEditorRows::setDividerStyle(*draft, chosen, false);
    EXPECT_EQ(draft->name(), "");
    EXPECT_FALSE(ShortcutEditorRows::isHeading(draft->shortcut(), chosen));
    ShortcutEditorRows::setDividerStyle(*draft, chosen, true);
    EXPECT_TRUE(ShortcutEditorRows::isHeading(draft->shortcut(), chosen));
    // The choice lives only in the form: a heading left without text is saved as a plain line.
    EXPECT_EQ(draft->finished().dividerTitle(), std::nullopt);
    EXPECT_EQ(ShortcutEditorRows::styleFootnote(true), "The text stands over the shortcuts beneath it in the group's menu.");
    EXPECT_EQ(ShortcutEditorRows::styleFootnote(false), "A plain line between the shortcuts around it.");
}

TEST(ShortcutEditorRows, ASwatchIsChosenByItsExactHex) {
    struct Row {
        const char* name;
        std::optional<IconTint> tint;
        // The position of the marked swatch. Position 0 is the one for no tint, so "no tint" marks
        // 0, while nullopt means that no swatch is marked.
        std::optional<std::size_t> mark;
    };
    // The tint's text must equal the swatch's exactly: "#D0342C" marks position 1, but the same
    // colour in lower case or without its hash marks none. Monochrome is a tint and not the lack
    // of one, so it does not mark 0 either.
    const std::vector<Row> rows = {
        {"no tint", std::nullopt, 0},
        {"red", IconTint::colour("#D0342C"), 1},
        {"graphite", IconTint::colour("#3F3F46"), 10},
        {"red in lower case", IconTint::colour("#d0342c"), std::nullopt},
        {"red without its hash", IconTint::colour("D0342C"), std::nullopt},
        {"a colour of nobody's palette", IconTint::colour("#123456"), std::nullopt},
        {"monochrome", IconTint::monochrome(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColourSwatches::chosen(row.tint), row.mark);
    }
}
