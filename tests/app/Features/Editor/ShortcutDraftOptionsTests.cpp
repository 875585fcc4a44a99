// The option properties of a draft: neutral on kinds they do not apply to,
// stored into the link or file payload otherwise, with the few writes that
// touch a second option and the values that are refused or held in range.
#include "app/Features/Editor/DraftFixtures.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The parse result is dereferenced unchecked during static initialisation, so the text must stay a
// well-formed UUID or the whole test binary starts in undefined behaviour.
const ID<Session> homeAccount(*UUID::parse("7D444840-9DC0-11D1-B245-5FFDCE74FAD2"));
// Shared by the zoom row and the size row that expect a refusal; a large finite number would not
// do, because sizes hold those to the upper limit instead.
const double infinity = std::numeric_limits<double>::infinity();

// Reads the stored payload directly, so a test can see what was written and not just what the
// getters report. The pointer is dereferenced without a check, so pass a draft whose target is a
// link.
const URLTarget& linkOf(const ShortcutDraft& draft) {
    return *draft.shortcut().target.urlTarget();
}

} // namespace

TEST(ShortcutDraftOptions, OtherKindsReadNeutralValuesAndIgnoreLinkWrites) {
    for (Target::Kind kind : {Target::Kind::app, Target::Kind::file, Target::Kind::folder, Target::Kind::group,
                              Target::Kind::divider}) {
        SCOPED_TRACE(std::string(title(kind)));
        // Kept beside the draft as the reference copy: after all the writes the draft must still
        // equal it.
        Shortcut shortcut = draftOfKind(kind, "A");
        auto draft = openDraft(shortcut);
        // Attached after opening and before the first write, so the empty counts below speak for
        // the writes alone.
        DraftSignals signals(*draft);
        // Each value written from here on differs from the neutral one expected further down, so a
        // setter that let its value through would show up in a getter or in the comparison with
        // the untouched shortcut.
        draft->setOpenMode(OpenMode::window);
        draft->setBrowserBundleID("firefox");
        draft->setPageAppearance(PageAppearance::dark);
        draft->setNewWindowLinks(NewWindowLinks::browser);
        draft->setPageZoom(2.0);
        draft->setUserAgent(BrowserAgent::firefox);
        draft->setCustomUserAgentText("X/1");
        draft->setBlocksAds(true);
        draft->setPopoverSize(ContentSize(500, 500));
        draft->setWindowSize(ContentSize(900, 900));
        draft->setStaysOnTop(true);
        draft->setReloadsOnOpen(true);
        draft->setKeepsPlaying(true);
        draft->setIsPrivate(true);
        draft->setSessionID(homeAccount);
        // Files and folders do store an opening app, so this write would rightly change them and
        // break the equality check; their case has its own test at the end.
        if (kind != Target::Kind::file && kind != Target::Kind::folder) draft->setOpenWith("org.gnome.Evince");
        EXPECT_EQ(draft->shortcut(), shortcut);
        EXPECT_TRUE(signals.counts().empty());

        // Neutral means nullopt for options that have a "use the default" state, an empty string
        // for the agent text and false for the plain switches.
        EXPECT_EQ(draft->openMode(), std::nullopt);
        EXPECT_EQ(draft->browserBundleID(), std::nullopt);
        EXPECT_EQ(draft->pageAppearance(), std::nullopt);
        EXPECT_EQ(draft->newWindowLinks(), std::nullopt);
        EXPECT_EQ(draft->pageZoom(), std::nullopt);
        EXPECT_EQ(draft->userAgent(), std::nullopt);
        EXPECT_EQ(draft->customUserAgentText(), "");
        EXPECT_EQ(draft->blocksAds(), std::nullopt);
        EXPECT_EQ(draft->popoverSize(), std::nullopt);
        EXPECT_EQ(draft->windowSize(), std::nullopt);
        EXPECT_FALSE(draft->staysOnTop());
        EXPECT_FALSE(draft->reloadsOnOpen());
        EXPECT_FALSE(draft->keepsPlaying());
        EXPECT_FALSE(draft->isPrivate());
        EXPECT_EQ(draft->sessionID(), std::nullopt);
        EXPECT_EQ(draft->openWith(), std::nullopt);

        // The menu-bar flag is every kind's own.
        draft->setIsInMenuBar(false);
        // This comes after the silence check because a menu-bar write does notify. It is read both
        // through the getter and from the shortcut itself, to show that it is stored.
        EXPECT_FALSE(draft->isInMenuBar());
        EXPECT_FALSE(draft->shortcut().isInMenuBar);
    }
}

TEST(ShortcutDraftOptions, EachWriteOnALinkStoresItsOptionAloneAndAlwaysTells) {
    struct Row {
        const char* name;
        std::function<void(ShortcutDraft&)> write;
        // The edit the write should make, applied to a copy of the stored link. An empty lambda
        // states that the payload must come out unchanged.
        std::function<void(URLTarget&)> expected;
        // False marks a refused write, which must be silent as well as without effect.
        bool notifies = true;
    };
    // Zoom is not held in a range here: 7.5 is stored as 7.5, while NaN and infinity are refused.
    // The last row writes the 1.5 that is already there and still expects a notification, so these
    // setters do not compare before telling.
    const Row rows[] = {
        {"open mode", [](ShortcutDraft& d) { d.setOpenMode(OpenMode::system); },
         [](URLTarget& t) { t.openMode = OpenMode::system; }},
        {"browser", [](ShortcutDraft& d) { d.setBrowserBundleID("firefox"); },
         [](URLTarget& t) { t.browserBundleID = "firefox"; }},
        {"appearance", [](ShortcutDraft& d) { d.setPageAppearance(PageAppearance::forcedDark); },
         [](URLTarget& t) { t.pageAppearance = PageAppearance::forcedDark; }},
        {"new-window links", [](ShortcutDraft& d) { d.setNewWindowLinks(NewWindowLinks::thisPage); },
         [](URLTarget& t) { t.newWindowLinks = NewWindowLinks::thisPage; }},
        {"zoom as given", [](ShortcutDraft& d) { d.setPageZoom(7.5); }, [](URLTarget& t) { t.pageZoom = 7.5; }},
        {"zoom back to the default", [](ShortcutDraft& d) { d.setPageZoom(std::nullopt); },
         [](URLTarget& t) { t.pageZoom.reset(); }},
        {"zoom that is no number", [](ShortcutDraft& d) { d.setPageZoom(std::nan("")); }, [](URLTarget&) {}, false},
        {"infinite zoom", [](ShortcutDraft& d) { d.setPageZoom(infinity); }, [](URLTarget&) {}, false},
        {"agent", [](ShortcutDraft& d) { d.setUserAgent(BrowserAgent::iphoneSafari); },
         [](URLTarget& t) { t.userAgent = BrowserAgent::iphoneSafari; }},
        {"ads", [](ShortcutDraft& d) { d.setBlocksAds(false); }, [](URLTarget& t) { t.blocksAds = false; }},
        {"stays on top", [](ShortcutDraft& d) { d.setStaysOnTop(true); }, [](URLTarget& t) { t.staysOnTop = true; }},
        {"reloads", [](ShortcutDraft& d) { d.setReloadsOnOpen(true); }, [](URLTarget& t) { t.reloadsOnOpen = true; }},
        {"keeps playing", [](ShortcutDraft& d) { d.setKeepsPlaying(true); },
         [](URLTarget& t) { t.keepsPlaying = true; }},
        {"the value already stored", [](ShortcutDraft& d) { d.setPageZoom(1.5); }, [](URLTarget&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fields and draft are made anew for each row, so one option's write cannot hide another's
        // side effect.
        URLTarget fields;
        // Starting from 1.5 instead of the default separates the outcomes: a refused write leaves
        // 1.5, a reset leaves no value.
        fields.pageZoom = 1.5;
        // Seeded so that the comparison of whole payloads would catch an option that wrongly drops
        // the last page, as going private does on purpose.
        fields.lastVisitedURL = *URL::parse("https://example.org/b");
        Shortcut stored = draftLink("https://example.org", "E", fields);
        auto draft = openDraft(stored);
        DraftSignals signals(*draft);
        row.write(*draft);

        URLTarget expected = *stored.target.urlTarget();
        row.expected(expected);
        EXPECT_EQ(linkOf(*draft), expected);
        // On the map, count reports whether the key is present, not its number, so this proves
        // that a notification came but not how many.
        EXPECT_EQ(signals.counts().count("shortcut"), row.notifies ? 1u : 0u);
    }
}

// One draft runs through all the steps, and each step starts from the state the previous one left,
// so their order matters.
TEST(ShortcutDraftOptions, PrivacyAndAccountsTouchEachOther) {
    URLTarget fields;
    fields.sessionID = homeAccount;
    fields.lastVisitedURL = *URL::parse("https://example.org/b");
    auto draft = openDraft(draftLink("https://example.org", "E", fields));

    // Going private forgets the last page and keeps the account.
    draft->setIsPrivate(true);
    EXPECT_TRUE(draft->isPrivate());
    EXPECT_EQ(linkOf(*draft).lastVisitedURL, std::nullopt);
    EXPECT_EQ(draft->sessionID(), homeAccount);
    // No account keeps it private.
    draft->setSessionID(std::nullopt);
    EXPECT_TRUE(draft->isPrivate());
    EXPECT_EQ(draft->sessionID(), std::nullopt);
    // An account ends it.
    draft->setSessionID(homeAccount);
    EXPECT_FALSE(draft->isPrivate());
    EXPECT_EQ(draft->sessionID(), homeAccount);
    // Not private leaves the account as it is.
    draft->setIsPrivate(false);
    // The draft is already not private at this point, so this covers repeating the flag while an
    // account is set.
    EXPECT_EQ(draft->sessionID(), homeAccount);
}

TEST(ShortcutDraftOptions, ACustomAgentIsTrimmedAndRefusedWithControlCharacters) {
    struct Row {
        const char* name;
        std::string written;
        std::string read;
        // Separate from the text read back because blank input stores no value at all, yet the
        // getter still gives an empty string.
        std::optional<std::string> stored;
    };
    // Trimming comes before the control check: the line break after "(X11)" is cut off and the
    // text accepted, while one in the middle refuses the whole write and keeps "Before/1". Blank
    // text is not a refusal; it clears the stored agent. Malformed bytes are replaced, not
    // refused.
    const Row rows[] = {
        {"spaces and a line break around it", "  Agent/1.0 (X11)\n", "Agent/1.0 (X11)", "Agent/1.0 (X11)"},
        {"only spaces", "   ", "", std::nullopt},
        {"empty", "", "", std::nullopt},
        {"a control character inside", "Agent\x01/1.0", "Before/1", "Before/1"},
        {"a line break inside", "Agent\r\nX-Injected: 1", "Before/1", "Before/1"},
        {"a tab inside", "Agent\t1", "Before/1", "Before/1"},
        {"a C1 control inside", "Agent\u0085X", "Before/1", "Before/1"},
        {"bytes that are not UTF-8 are replaced", "Agent\xFF", "Agent\uFFFD", "Agent\uFFFD"},
        {"other scripts", " Агент/1 ", "Агент/1", "Агент/1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        URLTarget fields;
        // A value to fall back on, without which a refused write and a cleared one would look the
        // same.
        fields.customUserAgent = "Before/1";
        auto draft = openDraft(draftLink("https://example.org", "E", fields));
        draft->setCustomUserAgentText(row.written);
        EXPECT_EQ(draft->customUserAgentText(), row.read);
        EXPECT_EQ(linkOf(*draft).customUserAgent, row.stored);
    }
}

TEST(ShortcutDraftOptions, SizesStayBetweenTheSurfacesMinimumAndUnbounded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Lies within the limits of both surfaces, so seeing it again means the write was refused, not
    // adjusted.
    const ContentSize before(600, 700);
    struct Row {
        const char* name;
        std::optional<ContentSize> written;
        std::optional<ContentSize> panel;
        std::optional<ContentSize> window;
    };
    // Each side is held separately: -1 by 400 becomes 320 by 400 for the panel and 380 by 400 for
    // the window. The minimums are 320 by 240 and 380 by 300, and 1e9 comes down to 100000. A side
    // that is not finite refuses the whole size, even when the other side is fine.
    const Row rows[] = {
        {"a size in range", ContentSize(800, 900), ContentSize(800, 900), ContentSize(800, 900)},
        {"too small", ContentSize(100, 100), ContentSize(320, 240), ContentSize(380, 300)},
        {"too large", ContentSize(500, 1e9), ContentSize(500, 100000), ContentSize(500, 100000)},
        {"negative", ContentSize(-1, 400), ContentSize(320, 400), ContentSize(380, 400)},
        {"the default", std::nullopt, std::nullopt, std::nullopt},
        {"a width that is no number", ContentSize(nan, 400), before, before},
        {"an infinite height", ContentSize(400, infinity), before, before},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        URLTarget fields;
        fields.popoverSize = before;
        fields.windowSize = before;
        auto draft = openDraft(draftLink("https://example.org", "E", fields));
        // Both surfaces get the same input, so any difference in the results comes from their
        // minimums.
        draft->setPopoverSize(row.written);
        draft->setWindowSize(row.written);
        EXPECT_EQ(draft->popoverSize(), row.panel);
        EXPECT_EQ(draft->windowSize(), row.window);
    }
}

TEST(ShortcutDraftOptions, TheAppThatOpensAFileOrFolderKeepsItsKindAndBookmark) {
    for (Target::Kind kind : {Target::Kind::file, Target::Kind::folder}) {
        SCOPED_TRACE(std::string(title(kind)));
        auto draft = openDraft(draftOfKind(kind, "A"));
        DraftSignals signals(*draft);
        draft->setOpenWith("org.gnome.TextEditor");
        EXPECT_EQ(draft->openWith(), "org.gnome.TextEditor");
        EXPECT_EQ(draft->kind(), kind);
        // The opening app shares the file payload with the bookmark, so a write that rebuilt the
        // payload could lose it.
        EXPECT_EQ(draft->shortcut().target.fileTarget()->bookmark, draftBookmark);
        draft->setOpenWith(std::nullopt);
        EXPECT_EQ(draft->openWith(), std::nullopt);
        // Setting and clearing each notify once; at() throws if no such signal came.
        EXPECT_EQ(signals.counts().at("shortcut"), 2);
    }
}
