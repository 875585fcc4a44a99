// What a draft saves: typed input against the saved JSON, why a link is not
// kept yet, the address an app's claim saves, icons read from their text
// (and left alone when untouched), tints, opacity and the preview.
#include "Features/Opening/AppLinkResolver.hpp"
#include "Features/Opening/SlackWorkspaceStore.hpp"

#include "app/Features/Editor/DraftFixtures.hpp"
#include "kit/Storage/TemporaryFolder.hpp"

#include "Links/WebAddress.hpp"
#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Typing = std::function<void(ShortcutDraft&)>;

// The expected JSON of the app link test spells out this UUID, so the two must change together.
const ID<Session> workAccount(*UUID::parse("0E3C1A2B-5D6E-4F70-8192-A3B4C5D6E7F8"));
// The number in the path is the meeting number. It comes back in the app's link and in the name
// the draft gives itself.
const char* const zoomWeb = "https://zoom.us/j/123456789";

// Every page option set, as the editor's controls set them.
void setEveryOption(ShortcutDraft& draft) {
    // The private switch is not set here; the app link test checks it on a draft of its own. The
    // values reappear in that test's expected JSON, so a new option here needs a key there too.
    draft.setOpenMode(OpenMode::window);
    draft.setSessionID(workAccount);
    draft.setPopoverSize(ContentSize(500, 600));
    draft.setWindowSize(ContentSize(900, 700));
    draft.setStaysOnTop(true);
    draft.setReloadsOnOpen(true);
    draft.setKeepsPlaying(true);
    draft.setPageZoom(1.25);
    draft.setUserAgent(BrowserAgent::chrome);
    draft.setCustomUserAgentText("X/1");
    draft.setPageAppearance(PageAppearance::dark);
    draft.setBlocksAds(false);
    draft.setNewWindowLinks(NewWindowLinks::browser);
    draft.setBrowserBundleID("firefox");
}

// Turns an icon into text, so that a table can hold an icon or its absence in one column. The word
// "none" cannot be mistaken for an icon, whose JSON is an object.
std::string iconJSON(const std::optional<IconOverride>& icon) {
    return icon ? JSONWriter::line(icon->toJSON()) : "none";
}

} // namespace

// Each row opens a draft on a shortcut, types into it and compares the whole saved JSON, so a key
// too many fails as surely as one too few.
TEST(ShortcutDraftFinishing, TypedInputAndTheSavedShortcut) {
    struct Row {
        const char* name;
        Shortcut start;
        Typing typing;
        std::string saved;
    };
    const Row rows[] = {
        {"a name is trimmed of spaces", draftBlankLink(),
         [](ShortcutDraft& d) {
             // An address typed without a scheme is saved with https. The spaces round the name
             // go.
             d.setAddress("example.org");
             d.setName("  Work  ");
         },
         R"({"isInMenuBar":true,"name":"Work","target":{"kind":"url","url":"https://example.org"}})"},
        {"a line break is kept", draftBlankLink(),
         [](ShortcutDraft& d) {
             // Trimming takes spaces and tabs but not line breaks: "\tWork\n" loses its tab and
             // keeps its newline.
             d.setAddress("example.org");
             d.setName("\tWork\n");
         },
         R"({"isInMenuBar":true,"name":"Work\n","target":{"kind":"url","url":"https://example.org"}})"},
        {"a blank-named loopback link", draftBlankLink(),
         [](ShortcutDraft& d) {
             d.setAddress("http://127.0.0.1:8080/status");
             d.setName(" \t ");
         },
         R"({"isInMenuBar":true,"name":"127.0.0.1","target":{"kind":"url","url":"http://127.0.0.1:8080/status"}})"},
        {"a blank name takes the host without www", draftBlankLink(),
         [](ShortcutDraft& d) { d.setAddress("www.example.org/a"); },
         R"({"isInMenuBar":true,"name":"example.org","target":{"kind":"url","url":"https://www.example.org/a"}})"},
        {"a link that cannot be saved keeps its address and is a Link", draftLink("https://example.org"),
         [](ShortcutDraft& d) { d.setAddress("nothing"); },
         R"({"isInMenuBar":true,"name":"Link","target":{"kind":"url","url":"https://example.org"}})"},
        {"a filled template", draftBlankLink(),
         [](ShortcutDraft& d) {
             // The address is made from the template with the blank filled in, and the number is
             // reduced to its digits: "+44 7700 900123" becomes 447700900123. The template is
             // saved beside the address.
             d.setLinkTemplate(catalogueTemplate("whatsapp://send?phone={phone number}"));
             d.setBlanks({{"phone number", "+44 7700 900123"}});
             d.setName("Mum");
         },
         R"({"isInMenuBar":true,"name":"Mum","target":{"kind":"url","template":"whatsapp://send?phone={phone number}",)"
         R"("url":"whatsapp://send?phone=447700900123"}})"},
        {"a pasted address drops the template", draftLink("tg://resolve?domain=durov", "Durov"),
         [](ShortcutDraft& d) { d.paste("example.org"); },
         R"({"isInMenuBar":true,"name":"Durov","target":{"kind":"url","url":"https://example.org"}})"},
        {"a blank group", draftOfKind(Target::Kind::group), [](ShortcutDraft& d) { d.setName("\t"); },
         R"({"isInMenuBar":true,"name":"Group","target":{"kind":"group","members":[]}})"},
        {"a blank divider stays blank", draftOfKind(Target::Kind::divider), [](ShortcutDraft& d) { d.setName("   "); },
         R"({"isInMenuBar":true,"name":"","target":{"kind":"divider"}})"},
        {"a heading is trimmed", draftOfKind(Target::Kind::divider), [](ShortcutDraft& d) { d.setName(" Home "); },
         R"({"isInMenuBar":true,"name":"Home","target":{"kind":"divider"}})"},
        {"a blank app", draftOfKind(Target::Kind::app), [](ShortcutDraft& d) { d.setName(""); },
         R"({"isInMenuBar":true,"name":"App","target":{"bundleID":"org.gnome.Calculator","kind":"app"}})"},
        {"a blank file", draftOfKind(Target::Kind::file, "Report"), [](ShortcutDraft& d) { d.setName(" "); },
         R"({"isInMenuBar":true,"name":"File","target":{"bookmark":{"data":"AQID","displayPath":"/home/a/Report.pdf"},)"
         R"("kind":"file"}})"},
        {"a blank folder opening with an app", draftOfKind(Target::Kind::folder, "Docs"),
         [](ShortcutDraft& d) {
             // An empty name takes the title of the kind, here "Folder", as it does for the group,
             // app and file rows. A divider is the exception, since its name may stay empty.
             d.setName("");
             d.setOpenWith("org.gnome.Nautilus");
         },
         R"({"isInMenuBar":true,"name":"Folder","target":{"bookmark":{"data":"AQID","displayPath":"/home/a/Report.pdf"},)"
         R"("kind":"folder","openWith":"org.gnome.Nautilus"}})"},
        {"out of the menu bar", draftOfKind(Target::Kind::app, "Calc"), [](ShortcutDraft& d) { d.setIsInMenuBar(false); },
         R"({"isInMenuBar":false,"name":"Calc","target":{"bundleID":"org.gnome.Calculator","kind":"app"}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second argument tells the draft that its link was just made blank. It is true for
        // the rows whose address is still the blank one. Other kinds have no URL target, so that
        // is tested before the address is read.
        auto draft = openDraft(row.start, row.start.target.urlTarget() &&
                                              row.start.target.urlTarget()->url.text() == WebAddress::blank);
        row.typing(*draft);
        EXPECT_EQ(savedJSON(draft->finished()), row.saved);
        // The ID is not part of the compared JSON, so it is checked here: saving must not give the
        // shortcut a new one.
        EXPECT_EQ(draft->finished().id, row.start.id);
    }
}

TEST(ShortcutDraftFinishing, EveryReasonALinkIsNotKeptYet) {
    struct Row {
        const char* name;
        Typing typing;
        bool canFinish;
        // Empty although the link cannot be kept means that the editor says nothing, as when no
        // address has been typed yet.
        std::optional<std::string> reason;
    };
    const auto withTemplate = [](const char* address, DeepLinkTemplate::Values blanks) {
        // The blanks are copied into the closure, because the table keeps it long after this call
        // has returned.
        return [address, blanks](ShortcutDraft& d) {
            d.setLinkTemplate(catalogueTemplate(address));
            d.setBlanks(blanks);
        };
    };
    // The reason names a single open blank but only counts several. The Slack template has two:
    // with none filled the text says 2 fields, with the workspace filled it names the channel, and
    // with both the link can be kept. A "+" holds no digit, so the phone number still counts as
    // empty.
    const Row rows[] = {
        {"no address yet", [](ShortcutDraft&) {}, false, std::nullopt},
        {"only spaces and tabs", [](ShortcutDraft& d) { d.setAddress(" \t "); }, false, std::nullopt},
        {"a word without a dot", [](ShortcutDraft& d) { d.setAddress("intranet"); }, false,
         "Not kept yet: this is not an address that can be opened."},
        {"a space inside", [](ShortcutDraft& d) { d.setAddress("example.org/a b"); }, false,
         "Not kept yet: this is not an address that can be opened."},
        {"localhost is an address", [](ShortcutDraft& d) { d.setAddress("localhost"); }, true, std::nullopt},
        {"one blank open", withTemplate("tg://resolve?domain={username}", {}), false,
         "Not kept yet: username is still empty."},
        {"a blank named with a space", withTemplate("whatsapp://send?phone={phone number}", {{"phone number", "+"}}),
         false, "Not kept yet: phone number is still empty."},
        {"two blanks open", withTemplate(slackChannel, {}), false, "Not kept yet: 2 fields is still empty."},
        {"one of two filled", withTemplate(slackChannel, {{"workspace", "T1"}}), false,
         "Not kept yet: channel is still empty."},
        {"all filled", withTemplate(slackChannel, {{"workspace", "T1"}, {"channel", "C2"}}), true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Opened as a link made blank, which is half of what isBlankLink asks; the other half is
        // that it cannot be saved.
        auto draft = openDraft(draftBlankLink(), true);
        row.typing(*draft);
        EXPECT_EQ(draft->canFinish(), row.canFinish);
        EXPECT_EQ(draft->notKeptReason(), row.reason);
        // A link made blank and still not savable is deleted when the
        // editor closes.
        EXPECT_EQ(draft->isBlankLink(), !row.canFinish);
    }

    // Every other kind can be kept, whatever its address.
    for (Target::Kind kind : {Target::Kind::app, Target::Kind::file, Target::Kind::folder, Target::Kind::group,
                              Target::Kind::divider}) {
        SCOPED_TRACE(std::string(title(kind)));
        auto draft = openDraft(draftOfKind(kind));
        // A kind without a URL must ignore the typed text altogether: it does not block saving,
        // gives no reason and yields no normalised address.
        draft->setAddress("not an address");
        EXPECT_TRUE(draft->canFinish());
        EXPECT_EQ(draft->notKeptReason(), std::nullopt);
        EXPECT_FALSE(draft->isBlankLink());
        EXPECT_EQ(draft->normalizedURL(), std::nullopt);
    }
    // A saved link that loses its address is not a blank link.
    auto saved = openDraft(draftLink("https://example.org"));
    // This draft was opened without the blank flag, so losing the address makes it unsavable but
    // does not mark it for deletion.
    saved->setAddress("");
    EXPECT_FALSE(saved->canFinish());
    EXPECT_FALSE(saved->isBlankLink());
}

TEST(ShortcutDraftFinishing, AnAppClaimedLinkIsSavedInTheAppsFormUnlessOpenInIsOff) {
    struct Row {
        const char* name;
        bool prefersAppLink;
        std::string saved;
        bool isWebLink;
    };
    // Saving the app's form drops openMode, sessionID, both sizes, staysOnTop, reloadsOnOpen and
    // keepsPlaying. Zoom level, user agent, appearance, ad blocking, new window links and the
    // browser stay in both forms. The template is saved in both rows too, even where the address
    // remains the web one.
    const Row rows[] = {
        {"the app's link, its page options reset", true,
         R"({"isInMenuBar":true,"name":"Zoom 123456789","target":{"blocksAds":false,"browserBundleID":"firefox",)"
         R"("customUserAgent":"X/1","kind":"url","newWindowLinks":"browser","pageAppearance":"dark","pageZoom":1.25,)"
         R"("template":"zoommtg://zoom.us/join?confno={meeting number}",)"
         R"("url":"zoommtg://zoom.us/join?confno=123456789","userAgent":"chrome"}})",
         false},
        {"the web address as typed, options kept", false,
         R"({"isInMenuBar":true,"name":"Zoom 123456789","target":{"blocksAds":false,"browserBundleID":"firefox",)"
         R"("customUserAgent":"X/1","keepsPlaying":true,"kind":"url","newWindowLinks":"browser","openMode":"window",)"
         R"("pageAppearance":"dark","pageZoom":1.25,"popoverSize":{"height":600,"width":500},"reloadsOnOpen":true,)"
         R"("sessionID":"0E3C1A2B-5D6E-4F70-8192-A3B4C5D6E7F8","staysOnTop":true,)"
         R"("template":"zoommtg://zoom.us/join?confno={meeting number}","url":"https://zoom.us/j/123456789",)"
         R"("userAgent":"chrome","windowSize":{"height":700,"width":900}}})",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = openDraft(draftBlankLink(), true);
        // The options are set before the address, so the claim meets a draft that already carries
        // them all.
        setEveryOption(*draft);
        draft->setAddress(zoomWeb);
        draft->setPrefersAppLink(row.prefersAppLink);
        // The app's link is reported in both rows. The preference decides which address is saved,
        // not whether the claim is found.
        auto link = draft->appLink();
        // The link is dereferenced below, so the test must stop if there is none.
        ASSERT_TRUE(link);
        EXPECT_EQ(link->appName, "Zoom");
        EXPECT_EQ(link->link.text(), "zoommtg://zoom.us/join?confno=123456789");
        EXPECT_EQ(draft->pendingRequirement(), std::nullopt);
        // No name was typed, so "Zoom 123456789" in the expected JSON comes from the claim and not
        // from the host.
        EXPECT_EQ(savedJSON(draft->finished()), row.saved);
        EXPECT_EQ(draft->isWebLink(), row.isWebLink);
    }

    // The private switch is one of the four.
    auto draft = openDraft(draftBlankLink(), true);
    draft->setIsPrivate(true);
    draft->setAddress(zoomWeb);
    // The reset happens in the saved copy and not in the draft. Turning the preference off below
    // brings the private flag back without setting it again.
    EXPECT_FALSE(draft->finished().target.urlTarget()->isPrivate);
    draft->setPrefersAppLink(false);
    EXPECT_TRUE(draft->finished().target.urlTarget()->isPrivate);
}

TEST(ShortcutDraftFinishing, ALinkWaitingForWhatItsAppNeedsIsNoWebPageYet) {
    auto draft = openDraft(draftBlankLink(), true);
    draft->setAddress("https://acme.slack.com/archives/C0123456");
    // Slack claims the address, but its link cannot be built without the workspaces. The draft
    // therefore has no app link, names what is needed and would save the web address for now.
    EXPECT_EQ(draft->appLink(), std::nullopt);
    EXPECT_EQ(draft->pendingRequirement(),
              (ShortcutDraft::PendingRequirement{"Slack", AppLinks::Requirement::slackWorkspaces}));
    EXPECT_EQ(draft->savedURL()->text(), "https://acme.slack.com/archives/C0123456");
    // While the requirement is open, the link counts as neither an app link nor a web page.
    // Turning the preference off settles it as a web page at once.
    EXPECT_FALSE(draft->isWebLink());
    draft->setPrefersAppLink(false);
    EXPECT_TRUE(draft->isWebLink());
    // An address no app claims is a web page either way.
    draft->setPrefersAppLink(true);
    draft->setAddress("example.org");
    EXPECT_TRUE(draft->isWebLink());
    // A link into an app is not.
    draft->setAddress("tg://resolve?domain=durov");
    EXPECT_FALSE(draft->isWebLink());
}

TEST(ShortcutDraftFinishing, TheResolversClaimCountsOnlyInstalledApps) {
    // Each object is built on the one before it, and the draft takes its claim from the resolver.
    // Declared in this order, the draft goes first and the resolver outlives it.
    TemporaryFolder folder;
    ManualExecutor executor;
    PreferencesFile preferences(folder / "settings.json", executor);
    SlackWorkspaceStore slack(preferences);
    // Only Zoom counts as installed, so its address is claimed and one of another app is not.
    AppLinkResolver resolver(slack, [](const std::string& id) { return id == "us.zoom.xos"; });

    auto draft = openDraft(draftBlankLink(), true);
    // Replaces the claim the draft was opened with, before there is an address for it to read.
    draft->setAppClaim(resolver.claims());
    draft->setAddress(zoomWeb);
    EXPECT_EQ(draft->savedURL()->text(), "zoommtg://zoom.us/join?confno=123456789");
    // Figma is not installed, so the web address is saved as pasted, and no template stays behind
    // from the Zoom link.
    draft->paste("https://www.figma.com/file/AbC123/My-File");
    EXPECT_EQ(draft->savedURL()->text(), "https://www.figma.com/file/AbC123/My-File");
    EXPECT_EQ(draft->linkTemplate(), std::nullopt);
}

TEST(ShortcutDraftFinishing, IconTextIsReadWhenItChanges) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<IconOverride::Kind> kind;
        std::string icon;
    };
    // Four people joined by zero width joiners are seven code points but one visible character.
    // The cut to three counts visible characters, so the family and "AB" fit and the "C" goes.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    // Without a chosen kind the text decides. A name in the registry is a symbol, and an http or
    // https address with a host is a picture, whatever the case of its scheme. The rest is letters
    // cut to three, so "moon.stars.fill" ends as "moo". A chosen kind overrides this: "house"
    // becomes "hou" as letters and stays whole as a symbol.
    const Row rows[] = {
        {"a symbol with spaces around it", " star.fill ", std::nullopt, R"({"kind":"symbol","value":"star.fill"})"},
        {"letters cut to three", "Hello", std::nullopt, R"({"kind":"emoji","value":"Hel"})"},
        {"a picture in capitals", "HTTPS://example.org/a.png", std::nullopt,
         R"({"kind":"image","value":"HTTPS://example.org/a.png"})"},
        {"a family emoji and letters", family + "ABC", std::nullopt,
         R"({"kind":"emoji","value":")" + family + R"(AB"})"},
        {"a name the registry lacks", "moon.stars.fill", std::nullopt, R"({"kind":"emoji","value":"moo"})"},
        {"a picture without a host", "https:///a.png", std::nullopt, R"({"kind":"emoji","value":"htt"})"},
        {"a scheme that only begins with http", "httpx://example.org/a.png", std::nullopt,
         R"({"kind":"emoji","value":"htt"})"},
        {"blank", " \t", std::nullopt, "none"},
        {"letters the picker's letter tab chose", "house", IconOverride::Kind::emoji, R"({"kind":"emoji","value":"hou"})"},
        {"a symbol the symbol tab chose", "house", IconOverride::Kind::symbol, R"({"kind":"symbol","value":"house"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = openDraft(draftOfKind(Target::Kind::app, "Calc"));
        draft->setIconText(row.text);
        // An empty kind leaves the choice to the text; the last two rows set one, as the picker's
        // tabs do.
        draft->setIconKind(row.kind);
        EXPECT_EQ(iconJSON(draft->finished().icon), row.icon);
    }
}

TEST(ShortcutDraftFinishing, OpeningAndSavingKeepsTheIconAsStored) {
    struct Row {
        const char* name;
        IconOverride icon;
        Shortcut shortcut;
    };
    // Reading these icons afresh from their text would change several of them: "ABCD" would lose
    // its last letter, and the letters "house" would turn into the symbol of that name. They
    // survive only because untouched text is not read again.
    const Row rows[] = {
        {"a symbol the registry lacks", IconOverride::symbol("no.such.symbol"), draftOfKind(Target::Kind::app, "A")},
        {"four letters", IconOverride::emoji("ABCD"), draftOfKind(Target::Kind::group, "G")},
        {"letters with spaces", IconOverride::emoji(" AB "), draftOfKind(Target::Kind::file, "F")},
        {"a picture", IconOverride::image(*URL::parse("https://example.org/i.png")),
         draftLink("https://example.org", "E")},
        {"letters named like a symbol", IconOverride::emoji("house"), draftOfKind(Target::Kind::app, "A")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shortcut stored = row.shortcut;
        stored.icon = row.icon;
        auto draft = openDraft(stored);
        EXPECT_EQ(draft->finished().icon, row.icon);
        // Opening alone must not make the draft count as changed.
        EXPECT_FALSE(draft->hasChanges());
        // Choosing the tab of the kind it already is changes nothing either.
        draft->setIconKind(row.icon.kind());
        EXPECT_EQ(draft->finished().icon, row.icon);
        // Typing the same text again does not count as a change.
        std::string text = draft->iconText();
        // The text really does change and then returns. The draft has to compare it with the
        // stored text; a mere note that something was typed would lose the icon here.
        draft->setIconText("x");
        draft->setIconText(text);
        EXPECT_EQ(draft->finished().icon, row.icon);
    }

    // Another tab reads the same text as its own kind.
    Shortcut stored = draftOfKind(Target::Kind::app, "A");
    stored.icon = IconOverride::symbol("star.fill");
    auto draft = openDraft(stored);
    draft->setIconKind(IconOverride::Kind::emoji);
    // Read as letters, "star.fill" is cut to its first three. This time the kind differs from the
    // stored one, so the draft has a change.
    EXPECT_EQ(draft->finished().icon, IconOverride::emoji("sta"));
    EXPECT_TRUE(draft->hasChanges());
}

TEST(ShortcutDraftFinishing, ATintThatCannotShowIsDropped) {
    const IconTint red = IconTint::colour("#FF3B30");
    const IconTint mono = IconTint::monochrome();
    struct Row {
        const char* name;
        Target::Kind kind;
        std::string iconText;
        IconTint tint;
        // Whether the tint is still there in the saved shortcut; the draft itself holds on to it
        // in either case.
        bool kept;
    };
    // Colour is kept on symbols, plain letters and dividers, and dropped on pictures, emoji and an
    // app's own icon. Monochrome goes the other way: kept on those three, dropped on symbols and
    // dividers. An empty text stands for no icon override.
    const Row rows[] = {
        {"monochrome on a symbol", Target::Kind::app, "star.fill", mono, false},
        {"colour on a symbol", Target::Kind::app, "star.fill", red, true},
        {"colour on a picture", Target::Kind::app, "https://example.org/i.png", red, false},
        {"monochrome on a picture", Target::Kind::app, "https://example.org/i.png", mono, true},
        {"colour on letters", Target::Kind::app, "AB", red, true},
        {"colour on an emoji", Target::Kind::app, "\U0001F680", red, false},
        {"monochrome on an emoji", Target::Kind::app, "\U0001F680", mono, true},
        {"colour on the app's own icon", Target::Kind::app, "", red, false},
        {"monochrome on the app's own icon", Target::Kind::app, "", mono, true},
        {"colour on a divider", Target::Kind::divider, "", red, true},
        {"monochrome on a divider", Target::Kind::divider, "", mono, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = openDraft(draftOfKind(row.kind, "A"));
        draft->setIconText(row.iconText);
        draft->setIconTint(row.tint);
        // The draft still reports the tint that was chosen, even one that will not be saved.
        // Dropping it is left to finished(), so the choice is not lost while the icon is being
        // edited.
        EXPECT_EQ(draft->iconTint(), row.tint);
        EXPECT_EQ(draft->finished().iconTint, row.kept ? std::optional<IconTint>(row.tint) : std::nullopt);
    }
}

TEST(ShortcutDraftFinishing, OpacityStaysInItsRangeAndShowsAsAWholePercentage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double written;
        // Full opacity is stored as no value at all, while the draft reads that back as 1.0. The
        // two columns therefore differ in the first two rows.
        std::optional<double> stored;
        double read;
        std::string shown;
    };
    // Finite values are held between 0.05 and 1: 1.2 comes down to 1 and stores nothing, and both
    // 0.01 and -3 go up to 0.05. The text rounds to a whole percentage, so 0.125 is 12.5 and shows
    // as 13%, while the stored value keeps its fraction.
    const Row rows[] = {
        {"over the top stores none", 1.2, std::nullopt, 1.0, "100%"},
        {"the right end stores none", 1.0, std::nullopt, 1.0, "100%"},
        {"under the left end", 0.01, 0.05, 0.05, "5%"},
        {"the left end", 0.05, 0.05, 0.05, "5%"},
        {"negative", -3, 0.05, 0.05, "5%"},
        {"a half", 0.5, 0.5, 0.5, "50%"},
        {"a half percent rounds away from zero", 0.125, 0.125, 0.125, "13%"},
        {"not a number is refused", nan, 0.5, 0.5, "50%"},
        {"infinity is refused", infinity, 0.5, 0.5, "50%"},
        {"minus infinity is refused", -infinity, 0.5, 0.5, "50%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shortcut divider = draftOfKind(Target::Kind::divider);
        // Starting at a half tells a refused value apart from a clamped one: a refusal leaves 0.5,
        // where clamping would give 0.05 or nothing.
        divider.iconOpacity = 0.5;
        auto draft = openDraft(divider);
        draft->setIconOpacity(row.written);
        EXPECT_EQ(draft->shortcut().iconOpacity, row.stored);
        EXPECT_EQ(draft->iconOpacity(), row.read);
        EXPECT_EQ(ShortcutDraft::opacityText(draft->iconOpacity()), row.shown);
        // The saved shortcut must agree with the draft, so saving neither clamps again nor writes
        // out a full opacity.
        EXPECT_EQ(draft->finished().iconOpacity, row.stored);
    }
}

TEST(ShortcutDraftFinishing, AnotherAddressForgetsTheLastVisitedPage) {
    URLTarget fields;
    fields.lastVisitedURL = *URL::parse("https://example.org/deep/page");
    Shortcut stored = draftLink("https://example.org", "Example", fields);

    auto same = openDraft(stored);
    // The page survives a save in which nothing was touched.
    EXPECT_EQ(same->finished().target.urlTarget()->lastVisitedURL, fields.lastVisitedURL);
    EXPECT_FALSE(same->hasChanges());
    same->setAddress("example.org");
    EXPECT_EQ(same->finished().target.urlTarget()->lastVisitedURL, fields.lastVisitedURL);

    auto moved = openDraft(stored);
    // A different host is a different address, so the page visited under the old one is not saved
    // with it.
    moved->setAddress("https://example.net");
    EXPECT_EQ(moved->finished().target.urlTarget()->lastVisitedURL, std::nullopt);
    // An address that cannot be saved leaves the link as it was.
    moved->setAddress("nothing");
    // The stored address is saved again in this case, and its last visited page comes back with
    // it. The earlier move must therefore not have wiped the page from the draft.
    EXPECT_EQ(moved->finished().target.urlTarget()->lastVisitedURL, fields.lastVisitedURL);
}

TEST(ShortcutDraftFinishing, ATemplateWithOpenBlanksIsPreviewedByItsScheme) {
    auto draft = openDraft(draftBlankLink(), true);
    draft->setLinkTemplate(catalogueTemplate(slackChannel));
    // With blanks open there is no address to build, so the preview has the scheme alone. What
    // would be saved is still the blank address the link began with.
    EXPECT_EQ(draft->previewed().target.urlTarget()->url.text(), "slack://");
    EXPECT_EQ(draft->finished().target.urlTarget()->url.text(), "https://");

    auto spotify = openDraft(draftBlankLink(), true);
    // This template has no slashes after its scheme, yet the preview takes the same form as
    // Slack's: scheme, colon and two slashes.
    spotify->setLinkTemplate(catalogueTemplate("spotify:playlist:{playlist id}"));
    EXPECT_EQ(spotify->previewed().target.urlTarget()->url.text(), "spotify://");

    // Once both blanks are filled, the preview and the saved link are one and the same. The
    // workspace goes into "team" and the channel into "id".
    draft->setBlanks({{"workspace", "T1"}, {"channel", "C2"}});
    EXPECT_EQ(draft->previewed(), draft->finished());
    EXPECT_EQ(draft->finished().target.urlTarget()->url.text(), "slack://channel?team=T1&id=C2");

    // Without a template the preview is what would be saved.
    auto app = openDraft(draftOfKind(Target::Kind::app, "Calc"));
    app->setIconText("AB");
    EXPECT_EQ(app->previewed(), app->finished());
}
