// The draft of one shortcut: what it opens with, how a typed or pasted
// address is read against the app claim and the template catalogue, the
// blanks writing the address, the automatic name, and which writes notify.
#include "Core/EditorOpening.hpp"

#include "app/Features/Editor/DraftFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

using Values = DeepLinkTemplate::Values;

// A claim that answers from a table and counts the questions.
struct ScriptedClaim {
    // Keyed by the exact text of the parsed URL, so an answer must be entered in the form that
    // URL::text() gives back.
    std::map<std::string, ShortcutDraft::AppClaim> answers;
    // Held by shared pointer so that the copy captured in the function and the test's own object
    // count into the same number.
    std::shared_ptr<int> asked = std::make_shared<int>(0);

    // The answers are copied at the moment of this call, so fill the table first: an entry added
    // later does not reach a function already handed to a draft. The counter stays shared.
    ShortcutDraft::ClaimFunction function() const {
        return [answers = answers, asked = asked](const URL& url) -> std::optional<ShortcutDraft::AppClaim> {
            // Counted before the lookup, so a question without an answer counts too.
            ++*asked;
            auto found = answers.find(url.text());
            if (found == answers.end()) return std::nullopt;
            return found->second;
        };
    }
};

// Compares templates by their address text, which keeps the expected rows short and turns "no
// template" into nullopt.
std::optional<std::string> templateAddress(const ShortcutDraft& draft) {
    if (!draft.linkTemplate()) return std::nullopt;
    return draft.linkTemplate()->address;
}

} // namespace

TEST(ShortcutDraft, OpensWithTheAddressIconTextAndTemplateItsShortcutGives) {
    // Carries a template text beside an address that does not fit it, the case where the draft has
    // to rely on the stored text.
    const URLTarget withTemplateText{.templateAddress = std::optional<std::string>(slackChannel)};
    struct Row {
        const char* name;
        Shortcut shortcut;
        bool isNew;
        std::string address;
        std::string iconText;
        std::optional<std::string> linkTemplate;
        Values blanks;
    };
    const Row rows[] = {
        {"a blank link shows an empty field", draftBlankLink(), true, "", "", std::nullopt, {}},
        {"a web link", draftLink("https://example.org/a?b=c"), false, "https://example.org/a?b=c", "", std::nullopt, {}},
        {"a saved template link reads back", draftLink("slack://channel?team=T1&id=C2"), false,
         "slack://channel?team=T1&id=C2", "", slackChannel, {{"workspace", "T1"}, {"channel", "C2"}}},
        {"a new one is not read back", draftLink("slack://channel?team=T1&id=C2"), true,
         "slack://channel?team=T1&id=C2", "", std::nullopt, {}},
        {"the stored template text, blanks empty",
         draftLink("https://example.org", "", withTemplateText), false, "https://example.org", "", slackChannel, {}},
        {"an app", draftOfKind(Target::Kind::app), false, "", "", std::nullopt, {}},
        {"a file", draftOfKind(Target::Kind::file), false, "", "", std::nullopt, {}},
        {"a folder", draftOfKind(Target::Kind::folder), false, "", "", std::nullopt, {}},
        {"a group", draftOfKind(Target::Kind::group), false, "", "", std::nullopt, {}},
        {"a divider", draftOfKind(Target::Kind::divider), false, "", "", std::nullopt, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = openDraft(row.shortcut, row.isNew);
        EXPECT_EQ(draft->address(), row.address);
        EXPECT_EQ(draft->iconText(), row.iconText);
        EXPECT_EQ(templateAddress(*draft), row.linkTemplate);
        EXPECT_EQ(draft->blanks(), row.blanks);
        // Reading the template and blanks must not write back: both the working copy and the
        // original still equal what was passed in.
        EXPECT_EQ(draft->shortcut(), row.shortcut);
        EXPECT_EQ(draft->original(), row.shortcut);
        EXPECT_EQ(draft->isNew(), row.isNew);
        EXPECT_TRUE(draft->prefersAppLink());
        EXPECT_EQ(draft->appHint(), std::nullopt);
    }

    // Each kind of icon as the editor shows it.
    struct IconRow {
        IconOverride icon;
        std::string text;
    };
    // The text is whatever the icon holds: the symbol's name, the emoji's characters or the
    // image's address.
    for (const IconRow& row : {IconRow{IconOverride::symbol("star.fill"), "star.fill"},
                               IconRow{IconOverride::emoji("ABCD"), "ABCD"},
                               IconRow{IconOverride::image(*URL::parse("https://example.org/i.png")),
                                       "https://example.org/i.png"}}) {
        SCOPED_TRACE(row.text);
        // An app serves as well as a link here, since the icon sits on the shortcut and not in its
        // target.
        Shortcut shortcut = draftOfKind(Target::Kind::app);
        shortcut.icon = row.icon;
        EXPECT_EQ(openDraft(shortcut)->iconText(), row.text);
    }
}

TEST(ShortcutDraft, TheOpeningsTemplateAndHintReplaceWhatWasReadWithoutAdopting) {
    EXPECT_EQ(EditorOpening::plain, EditorOpening());
    EXPECT_EQ(EditorOpening::plain.linkTemplate, std::nullopt);
    EXPECT_EQ(EditorOpening::plain.appHint, std::nullopt);

    // Opened as a saved link, so the draft already holds the Slack template and its blanks before
    // the opening's template replaces the first of them.
    auto draft = openDraft(draftLink("slack://channel?team=T1&id=C2"));
    ScriptedClaim claim;
    draft->setAppClaim(claim.function());
    EditorOpening opening(catalogueTemplate("tg://resolve?domain={username}"), "Telegram");
    draft->setLinkTemplate(opening.linkTemplate);
    draft->setAppHint(opening.appHint);
    EXPECT_EQ(templateAddress(*draft), "tg://resolve?domain={username}");
    EXPECT_EQ(draft->appHint(), "Telegram");
    // Setting a template leaves the blanks alone, so they still carry the Slack names although the
    // new template asks for a username. The address stays too: it is rewritten when blanks are
    // typed, not when the template is set.
    EXPECT_EQ(draft->blanks(), (Values{{"workspace", "T1"}, {"channel", "C2"}}));
    EXPECT_EQ(draft->address(), "slack://channel?team=T1&id=C2");
    // No question to the claim shows that neither setter ran an adoption.
    EXPECT_EQ(*claim.asked, 0);

    // A plain opening holds no template, so passing its value on clears the one in place.
    draft->setLinkTemplate(EditorOpening::plain.linkTemplate);
    EXPECT_EQ(draft->linkTemplate(), std::nullopt);
}

TEST(ShortcutDraft, AnAddressIsAdoptedOnlyWhenItChanges) {
    auto draft = openDraft(draftBlankLink(), true);
    ScriptedClaim claim;
    draft->setAppClaim(claim.function());
    DraftSignals signals(*draft);

    draft->setAddress("example.org");
    // The bare host is enough: the text is read as an address without a scheme, and the claim is
    // asked once.
    EXPECT_EQ(*claim.asked, 1);
    EXPECT_EQ(signals.counts().at("address"), 1);
    draft->setAddress("example.org");
    // Equal text returns before both the adoption and the signal, so writing the field's own
    // content back costs nothing.
    EXPECT_EQ(*claim.asked, 1);
    EXPECT_EQ(signals.counts().at("address"), 1);
    // Text that is no address stays in the field and is not asked about.
    draft->setAddress("exam ple");
    // The space makes the text unreadable as an address, so adoption stops before the claim and
    // the count stays at 1.
    EXPECT_EQ(*claim.asked, 1);
    EXPECT_EQ(draft->address(), "exam ple");
}

TEST(ShortcutDraft, AdoptionReadsTheAppsLinkOrTheAddressWithoutTouchingTheAddress) {
    const std::string figmaWeb = "https://www.figma.com/file/AbC123/My-File";
    ScriptedClaim claim;
    // The answer gives the app's own link and a name to suggest; the web address it belongs to is
    // just the key.
    claim.answers.emplace(figmaWeb, ShortcutDraft::AppClaim::linking("Figma", *URL::parse("figma://file/AbC123"),
                                                                     "My File"));
    claim.answers.emplace("https://acme.slack.com/archives/C1",
                          ShortcutDraft::AppClaim::needing("Slack", AppLinks::Requirement::slackWorkspaces));

    // A blank new link has an automatic name, which is what lets the claim's suggestion through
    // further down.
    auto draft = openDraft(draftBlankLink(), true);
    draft->setAppClaim(claim.function());
    draft->setAddress(figmaWeb);
    EXPECT_EQ(draft->address(), figmaWeb);
    EXPECT_EQ(templateAddress(*draft), "figma://file/{file key}");
    EXPECT_EQ(draft->blanks(), (Values{{"file key", "AbC123"}}));
    EXPECT_EQ(draft->name(), "My File");
    EXPECT_EQ(draft->resolvedAddress(), "figma://file/AbC123");

    // A claim that waits for something leaves the template as it was.
    draft->setAddress("https://acme.slack.com/archives/C1");
    EXPECT_EQ(templateAddress(*draft), "figma://file/{file key}");
    EXPECT_EQ(draft->blanks(), (Values{{"file key", "AbC123"}}));

    // A link into an app typed as it stands reads as its template.
    draft->setAddress("tg://resolve?domain=durov");
    // The table has no entry for this address, so the claim answers nothing and the address itself
    // is matched against the catalogue.
    EXPECT_EQ(templateAddress(*draft), "tg://resolve?domain={username}");
    EXPECT_EQ(draft->blanks(), (Values{{"username", "durov"}}));

    // An address no app and no template takes is a link of its own: the
    // template and blanks of the earlier one go.
    draft->setAddress("https://example.org/page");
    EXPECT_EQ(draft->linkTemplate(), std::nullopt);
    EXPECT_EQ(draft->blanks(), Values{});
    // With no template left to fill, the URL to save is the typed address itself.
    EXPECT_EQ(draft->savedURL()->text(), "https://example.org/page");
}

TEST(ShortcutDraft, AdoptingAgainAsksTheClaimAgain) {
    const std::string chat = "https://app.slack.com/client/T0ACME/C0123456";
    ScriptedClaim pending;
    pending.answers.emplace(chat, ShortcutDraft::AppClaim::needing("Slack", AppLinks::Requirement::slackWorkspaces));
    auto draft = openDraft(draftBlankLink(), true);
    draft->setAppClaim(pending.function());
    draft->setAddress(chat);
    // A pending answer gives no link to match, and this draft had no earlier template to keep.
    EXPECT_EQ(draft->linkTemplate(), std::nullopt);

    // Once the workspaces are known the claim gives the app's link.
    ScriptedClaim known;
    known.answers.emplace(chat, ShortcutDraft::AppClaim::linking(
                                    "Slack", *URL::parse("slack://channel?team=T0ACME&id=C0123456"), "#general"));
    draft->setAppClaim(known.function());
    // Needed because the address has not changed: setting the same text again would return early,
    // without asking the new claim.
    draft->adopt();
    EXPECT_EQ(templateAddress(*draft), slackChannel);
    EXPECT_EQ(draft->blanks(), (Values{{"workspace", "T0ACME"}, {"channel", "C0123456"}}));
    EXPECT_EQ(draft->name(), "#general");
    // The app's link ends up in the template and blanks, while the field keeps the web address
    // that was pasted.
    EXPECT_EQ(draft->address(), chat);
}

TEST(ShortcutDraft, TypingIntoABlankWritesTheFilledAddress) {
    auto draft = openDraft(draftBlankLink(), true);
    draft->setLinkTemplate(catalogueTemplate(slackChannel));
    // With no blanks filled, the resolved address is the template text itself, placeholders
    // included.
    EXPECT_EQ(draft->resolvedAddress(), slackChannel);

    draft->setBlanks({{"workspace", "T1"}});
    // A blank that is not yet filled keeps its placeholder, so the address shows what is still
    // missing.
    EXPECT_EQ(draft->address(), "slack://channel?team=T1&id={channel}");
    EXPECT_EQ(templateAddress(*draft), slackChannel);

    draft->setBlanks({{"workspace", "T1"}, {"channel", " C 2 "}});
    // The value is trimmed and then percent-encoded: " C 2 " becomes "C 2" and then "C%202".
    EXPECT_EQ(draft->address(), "slack://channel?team=T1&id=C%202");
    // Writing the address from the blanks must not drop the template, or the next keystroke in a
    // blank would have nothing to fill.
    EXPECT_EQ(templateAddress(*draft), slackChannel);
    EXPECT_TRUE(draft->canFinish());
    // What is typed into a blank stays as typed, spaces and all, while the
    // address holds its filled form.
    EXPECT_EQ(draft->blanks(), (Values{{"workspace", "T1"}, {"channel", " C 2 "}}));
    auto number = openDraft(draftBlankLink(), true);
    number->setLinkTemplate(catalogueTemplate("whatsapp://send?phone={phone number}"));
    number->setBlanks({{"phone number", "+44 7700 "}});
    EXPECT_EQ(number->blanks(), (Values{{"phone number", "+44 7700 "}}));
    // A phone number is reduced to its digits: "+44 7700 " loses the plus sign and both spaces.
    EXPECT_EQ(number->address(), "whatsapp://send?phone=447700");

    // The same blanks again change nothing and tell no one.
    DraftSignals signals(*draft);
    draft->setBlanks({{"workspace", "T1"}, {"channel", " C 2 "}});
    EXPECT_TRUE(signals.counts().empty());
    EXPECT_EQ(draft->address(), "slack://channel?team=T1&id=C%202");

    // Blanks without a template write nothing.
    auto plain = openDraft(draftBlankLink(), true);
    plain->setBlanks({{"workspace", "T1"}});
    EXPECT_EQ(plain->address(), "");
}

TEST(ShortcutDraft, PastingTakesOnlyAnAddress) {
    struct Row {
        const char* text;
        bool taken;
        std::string address;
    };
    // A bare host gets https and localhost gets http, while spaces and line breaks around the text
    // are cut. A space inside, empty text or a single word without a dot is refused.
    const Row rows[] = {
        {"example.org/a", true, "https://example.org/a"},
        {"  https://example.org\n", true, "https://example.org"},
        {"localhost:3000", true, "http://localhost:3000"},
        {"two words.org", false, "tg://resolve?domain=durov"},
        {"", false, "tg://resolve?domain=durov"},
        {"word", false, "tg://resolve?domain=durov"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Starts from a link with a template and a filled blank, so a refused paste can be seen to
        // leave all three in place.
        auto draft = openDraft(draftLink("tg://resolve?domain=durov"));
        // Guards the checks below: without a template at the start, its absence after a paste
        // would prove nothing.
        ASSERT_TRUE(draft->linkTemplate());
        EXPECT_EQ(draft->paste(row.text), row.taken);
        EXPECT_EQ(draft->address(), row.address);
        // The pasted addresses match no template, so adopting them clears the old template and its
        // blanks.
        EXPECT_EQ(draft->linkTemplate().has_value(), !row.taken);
        EXPECT_EQ(draft->blanks().empty(), row.taken);
    }
}

TEST(ShortcutDraft, AnOfferedNameNeverReplacesATypedOne) {
    auto draft = openDraft(draftBlankLink(), true);
    draft->offerName("Example Domain");
    EXPECT_EQ(draft->name(), "Example Domain");
    // One offer replaces another.
    draft->offerName("Example");
    EXPECT_EQ(draft->name(), "Example");

    draft->setName("Mine");
    // Setting a name makes it the person's; from here offers are dropped until the name is
    // cleared.
    EXPECT_FALSE(draft->nameIsOurs());
    draft->offerName("Page title");
    EXPECT_EQ(draft->name(), "Mine");
    // Nor does adoption's suggestion.
    ScriptedClaim claim;
    // The suggestion would be "Zoom 123456789", so an adoption that skipped the ownership check
    // would show at once.
    claim.answers.emplace("https://zoom.us/j/123456789",
                          ShortcutDraft::AppClaim::linking(
                              "Zoom", *URL::parse("zoommtg://zoom.us/join?confno=123456789"), "Zoom 123456789"));
    draft->setAppClaim(claim.function());
    draft->setAddress("https://zoom.us/j/123456789");
    EXPECT_EQ(draft->name(), "Mine");

    // Clearing hands the name back to the draft, unlike writing an empty one at the end of this
    // test. The text is empty either way; what differs is who owns it.
    draft->clearName();
    EXPECT_EQ(draft->name(), "");
    draft->offerName("Page title");
    EXPECT_EQ(draft->name(), "Page title");

    // Even a typed name that happens to be empty is the person's.
    draft->setName("");
    draft->offerName("Other");
    EXPECT_EQ(draft->name(), "");
}

TEST(ShortcutDraft, TheAddressesOwnNameCountsAsAutomatic) {
    auto draft = openDraft(draftLink("https://www.example.org/a", "example.org"));
    EXPECT_TRUE(draft->nameIsOurs());
    draft->offerName("Example Domain");
    EXPECT_EQ(draft->name(), "Example Domain");

    // The same address with a name that does not come from it counts as typed, so the offer is
    // dropped.
    auto other = openDraft(draftLink("https://www.example.org/a", "Work"));
    EXPECT_FALSE(other->nameIsOurs());
    other->offerName("Example Domain");
    EXPECT_EQ(other->name(), "Work");
}

TEST(ShortcutDraft, TheDefaultClaimCountsEveryAppAndKnowsNoWorkspaces) {
    auto claim = ShortcutDraft::defaultClaim();
    auto needs = claim(*URL::parse("https://acme.slack.com/archives/C0123456"));
    ASSERT_TRUE(needs);
    // With no workspaces known, the Slack address cannot be turned into a link, so the claim names
    // the missing piece instead of returning nothing.
    EXPECT_EQ(*needs, ShortcutDraft::AppClaim::needing("Slack", AppLinks::Requirement::slackWorkspaces));

    auto link = claim(*URL::parse("https://zoom.us/j/123456789"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, ShortcutDraft::AppClaim::Kind::link);
    EXPECT_EQ(link->appName, "Zoom");
    EXPECT_EQ(link->link->text(), "zoommtg://zoom.us/join?confno=123456789");
    EXPECT_EQ(link->suggestedName, "Zoom 123456789");

    // Nothing at all, unlike the pending answer above, means that no app takes the address.
    EXPECT_EQ(claim(*URL::parse("https://example.org")), std::nullopt);
    // A new draft starts with it.
    auto draft = openDraft(draftBlankLink(), true);
    // No claim is set on this draft, so the pending requirement read next can come from the
    // default alone.
    draft->setAddress("https://acme.slack.com/archives/C0123456");
    auto pending = draft->pendingRequirement();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->appName, "Slack");
    EXPECT_EQ(pending->requirement, AppLinks::Requirement::slackWorkspaces);
}

TEST(ShortcutDraft, EqualWritesAreSilentAndWritesThroughTheShortcutAlwaysTell) {
    struct Row {
        const char* name;
        std::function<void(ShortcutDraft&)> write;
        // Compared as a whole, so an unexpected signal fails the row just as a missing one does.
        // The "any" entry rises with each named signal.
        std::map<std::string, int> counts;
    };
    // Fields the draft holds itself are compared first and stay silent when equal, as does
    // replacing the whole shortcut. Setters for a single part of the shortcut tell even when the
    // value is the same. The claim tells each time as well, since a std::function cannot be
    // compared with another. Refused and ignored writes are silent.
    const Row rows[] = {
        {"same address", [](ShortcutDraft& d) { d.setAddress("https://example.org"); }, {}},
        {"new address", [](ShortcutDraft& d) { d.setAddress("https://example.net"); }, {{"address", 1}, {"any", 1}}},
        {"same icon text", [](ShortcutDraft& d) { d.setIconText(""); }, {}},
        {"new icon text", [](ShortcutDraft& d) { d.setIconText("A"); }, {{"iconText", 1}, {"any", 1}}},
        {"same icon kind", [](ShortcutDraft& d) { d.setIconKind(std::nullopt); }, {}},
        {"new icon kind", [](ShortcutDraft& d) { d.setIconKind(IconOverride::Kind::emoji); },
         {{"iconKind", 1}, {"any", 1}}},
        {"same template", [](ShortcutDraft& d) { d.setLinkTemplate(std::nullopt); }, {}},
        {"new template", [](ShortcutDraft& d) { d.setLinkTemplate(catalogueTemplate(slackChannel)); },
         {{"template", 1}, {"any", 1}}},
        {"same hint", [](ShortcutDraft& d) { d.setAppHint(std::nullopt); }, {}},
        {"new hint", [](ShortcutDraft& d) { d.setAppHint("Slack"); }, {{"appHint", 1}, {"any", 1}}},
        {"same blanks", [](ShortcutDraft& d) { d.setBlanks({}); }, {}},
        {"same preference", [](ShortcutDraft& d) { d.setPrefersAppLink(true); }, {}},
        {"new preference", [](ShortcutDraft& d) { d.setPrefersAppLink(false); },
         {{"prefersAppLink", 1}, {"any", 1}}},
        {"a claim, every time", [](ShortcutDraft& d) { d.setAppClaim(d.appClaim()); }, {{"appClaim", 1}, {"any", 1}}},
        {"same shortcut", [](ShortcutDraft& d) { d.setShortcut(d.shortcut()); }, {}},
        {"same name", [](ShortcutDraft& d) { d.setName(d.name()); }, {{"shortcut", 1}, {"any", 1}}},
        {"same tint", [](ShortcutDraft& d) { d.setIconTint(std::nullopt); }, {{"shortcut", 1}, {"any", 1}}},
        {"same opacity", [](ShortcutDraft& d) { d.setIconOpacity(1.0); }, {{"shortcut", 1}, {"any", 1}}},
        {"same menu-bar flag", [](ShortcutDraft& d) { d.setIsInMenuBar(true); }, {{"shortcut", 1}, {"any", 1}}},
        {"same open mode", [](ShortcutDraft& d) { d.setOpenMode(std::nullopt); }, {{"shortcut", 1}, {"any", 1}}},
        {"an offered name", [](ShortcutDraft& d) { d.offerName("Example"); }, {{"shortcut", 1}, {"any", 1}}},
        {"an opacity refused", [](ShortcutDraft& d) { d.setIconOpacity(std::nan("")); }, {}},
        {"an app to open a link with is ignored", [](ShortcutDraft& d) { d.setOpenWith("org.gnome.Evince"); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto draft = openDraft(draftLink("https://example.org"));
        // Attached after opening, so signals from setting up the draft do not enter the counts.
        DraftSignals signals(*draft);
        row.write(*draft);
        EXPECT_EQ(signals.counts(), row.counts);
    }
}
