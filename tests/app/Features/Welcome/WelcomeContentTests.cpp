// What the introduction's steps say and make, apart from the widgets: the
// tally (also under a German locale, which groups digits), the number-key
// lessons for each preset, the rows of the kinds step and the side lists,
// and the shortcuts those rows make.
#include "Features/Welcome/WelcomeContent.hpp"

#include "Keys/HotKeyCombo.hpp"
#include "Keys/KeyCodes.hpp"
#include "Links/WebAddress.hpp"

#include "app/GermanLocale.hpp"
#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale>
#include <sstream>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Wraps the shortcuts in a library of the current schema version, so the tests state just the
// entries they care about.
Library libraryOf(std::vector<Shortcut> shortcuts) { return Library(Library::currentSchemaVersion, std::move(shortcuts)); }

// Makes count web shortcuts named page0, page1 and so on. A count of zero gives an empty list.
std::vector<Shortcut> links(std::size_t count) {
    std::vector<Shortcut> made;
    for (std::size_t i = 0; i < count; ++i) made.push_back(webShortcut("page" + std::to_string(i)));
    return made;
}

// Runs the tally's test with the German locale of the base fixture in force, under a suite name of
// its own.
class WelcomeTallyInGerman : public GermanLocale {};

TEST_F(WelcomeTallyInGerman, TheTallyCountsTopLevelEntriesWithoutGroupingDigits) {
    // The locale really groups, so a grouped number would show here.
    std::ostringstream grouped;
    // The stream takes the global locale, the one that careless number formatting would pick up.
    grouped.imbue(std::locale());
    grouped << 1200;
    // Guards the rows with 1200 below: in a locale that doesn't group digits they would pass
    // without proving anything.
    ASSERT_EQ(grouped.str(), "1.200");

    // Five links, a divider and a group make seven top-level entries. The group's three children
    // must not be added, or the tally would say ten.
    std::vector<Shortcut> seven = links(5);
    seven.push_back(Shortcut::divider("Work"));
    seven.push_back(groupShortcut("Tools", links(3)));
    struct Row {
        const char* name;
        Library library;
        // Counts the bar in view as well, while the sentence names the others: 4 bars read as "3
        // more", 1501 as "1500 more", and 2 as "1 more bar" in the singular.
        std::size_t bars;
        std::string tally;
    };
    // An empty library gets a sentence without a number, even with three bars. A single entry is
    // spelt out as "One" and leaves out the other bars too. From the seven-entry rows on, the
    // other bars are mentioned when there is more than one.
    const Row rows[] = {
        {"an empty bar", libraryOf({}), 3, "You know where it lives and how to reach it."},
        {"one shortcut, three bars", libraryOf(links(1)), 3, "One shortcut in your bar."},
        {"a lone group of five", libraryOf({groupShortcut("Five", links(5))}), 1, "One shortcut in your bar."},
        {"three in one bar", libraryOf(links(3)), 1, "3 shortcuts in your bar."},
        {"seven (a divider and a group among them), two bars", libraryOf(seven), 2,
         "7 shortcuts in this bar, and 1 more bar behind the app's icon."},
        {"seven, four bars", libraryOf(seven), 4, "7 shortcuts in this bar, and 3 more bars behind the app's icon."},
        {"1200 in one bar", libraryOf(links(1200)), 1, "1200 shortcuts in your bar."},
        {"1200, and 1500 bars", libraryOf(links(1200)), 1501,
         "1200 shortcuts in this bar, and 1500 more bars behind the app's icon."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WelcomeContent::tally(row.library, row.bars), row.tally);
    }
}

TEST(WelcomeContentTest, LessonsNameTheKeysInForceOrSayTheyAreOff) {
    using namespace ModifierFlags;
    const std::string off = "The number keys are off. Settings › Number keys turns them on and says which pair they are.";
    struct Row {
        const char* name;
        DigitKeys preset;
        // Matters for the custom preset alone: the last row passes Ctrl and Alt with the keys off,
        // and they must stay off.
        std::uint64_t custom;
        std::string cap; // empty: numbering is off
        std::string first;
        std::optional<std::string> note;
    };
    // The extra modifier is one the pair doesn't hold yet: Alt if it is free, Ctrl when Alt is
    // taken, and Shift when both are. A set of three leaves no room for an extra, so it has no
    // note. The digits 1 to 9 reach the first nine icons, so the extra modifier with 1 is the
    // tenth. The custom sets that count as off here are a single modifier and two pairs without
    // Ctrl.
    const Row rows[] = {
        {"Ctrl and Super, the default", DigitKeys::controlCommand, 0, "Ctrl+Super", "Ctrl+Super+1",
         "Add Alt for the nine after that: Alt+Ctrl+Super+1 is the tenth icon."},
        {"Alt and Super", DigitKeys::optionCommand, 0, "Alt+Super", "Alt+Super+1",
         "Add Ctrl for the nine after that: Ctrl+Alt+Super+1 is the tenth icon."},
        {"Shift and Ctrl", DigitKeys::shiftControl, 0, "Ctrl+Shift", "Ctrl+Shift+1",
         "Add Alt for the nine after that: Alt+Ctrl+Shift+1 is the tenth icon."},
        {"custom Ctrl and Alt", DigitKeys::custom, control | option, "Ctrl+Alt", "Ctrl+Alt+1",
         "Add Shift for the nine after that: Shift+Ctrl+Alt+1 is the tenth icon."},
        {"custom Ctrl, Alt and Super: no extra", DigitKeys::custom, control | option | command, "Ctrl+Alt+Super",
         "Ctrl+Alt+Super+1", std::nullopt},
        {"custom Ctrl, Alt and Shift: no extra", DigitKeys::custom, control | option | shift, "Ctrl+Alt+Shift",
         "Ctrl+Alt+Shift+1", std::nullopt},
        {"custom, one modifier", DigitKeys::custom, control, "", "", std::nullopt},
        {"custom Shift and Super", DigitKeys::custom, shift | command, "", "", std::nullopt},
        {"custom Alt and Shift", DigitKeys::custom, option | shift, "", "", std::nullopt},
        {"off, whatever the custom set", DigitKeys::off, control | option, "", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Goes through the same two steps for each row: the preset and custom mask are resolved to
        // the keys in force, then the lessons are worded from that result.
        const WelcomeContent::Lessons lessons = WelcomeContent::lessons(NumberKeys::resolved(row.preset, row.custom));
        // With the keys off, the explanation is the one text checked; the row's empty cap and
        // first have nothing to be compared with.
        if (row.cap.empty()) {
            EXPECT_EQ(lessons.off, off);
            continue;
        }
        // The off text and the lessons exclude each other, so a preset in force must leave this
        // empty.
        EXPECT_EQ(lessons.off, std::nullopt);
        EXPECT_EQ(lessons.heldCap, row.cap);
        EXPECT_EQ(lessons.heldText, "Hold these for a moment. Every icon says which number it is.");
        EXPECT_EQ(lessons.pressText, "Still holding, press one. " + row.first + " opens the first icon.");
        EXPECT_EQ(lessons.extraNote, row.note);
    }
}

TEST(WelcomeContentTest, RowsSayWhatTheyMakeInLinuxTerms) {
    using Kind = WelcomeContent::Kind;
    using Row = WelcomeContent::Row;
    const std::vector<std::pair<Kind, Row>> expected{
        {Kind::website, {"globe", "A website", "Opens in a panel under its own icon"}},
        {Kind::app, {"square.grid.2x2", "An app", "Any app installed on this computer"}},
        {Kind::fileOrFolder, {"folder", "A file or a folder", "One document, or a folder to open in the file manager"}},
        {Kind::group, {"rectangle.stack", "A group", "Several of these behind one icon"}},
        {Kind::intoApp,
         {"arrow.turn.down.right", "Into an app",
          "A WhatsApp chat, a Telegram channel, a Zoom meeting: straight to that screen"}},
    };
    // Flattened into pairs so that one comparison checks the kinds, their texts and their order
    // together.
    std::vector<std::pair<Kind, Row>> kinds;
    for (const WelcomeContent::KindRow& kind : WelcomeContent::kinds(std::nullopt)) kinds.emplace_back(kind.kind, kind.row);
    EXPECT_EQ(kinds, expected);
    // A desktop whose file manager has a name of its own.
    EXPECT_EQ(WelcomeContent::kinds("Quill Folders")[2].row.note, "One document, or a folder to open in Quill Folders");

    EXPECT_EQ(WelcomeContent::appRow({"Zoom", "us.zoom.xos", {}, true}),
              (Row{"checkmark.circle", "Zoom", "On this computer"}));
    // An app that isn't installed still gets a row; the symbol and the note change, the title
    // doesn't.
    EXPECT_EQ(WelcomeContent::appRow({"Zoom", "us.zoom.xos", {}, false}),
              (Row{"circle.dashed", "Zoom", "Not installed here, and the link still works when it is"}));
}

TEST(WelcomeContentTest, TheIntoAnAppNoteNamesOnlyAppsTheAppListOffers) {
    // Index 4 is the into-an-app row, as the order in the test above fixes it.
    const std::string note = WelcomeContent::kinds(std::nullopt)[4].row.note;
    // Installed nowhere: what the list offers every person.
    const std::vector<DeepLinkCatalog::App> apps = DeepLinkCatalog::apps([](const std::string&) { return false; });
    // Keeps the part before the colon, the list of examples, which is then split at its commas: "A
    // WhatsApp chat", " a Telegram channel", " a Zoom meeting".
    std::istringstream examples(note.substr(0, note.find(':')));
    std::string example;
    int named = 0;
    while (std::getline(examples, example, ',')) {
        // " a Zoom meeting": the app's name is the second word.
        std::istringstream words(example);
        // Reading with >> skips the space left after each comma, so the article comes first
        // whether or not the example begins with a space.
        std::string article;
        std::string app;
        words >> article >> app;
        ++named;
        // Being in the list isn't enough: the app must also have at least one template on offer,
        // or the note would promise a screen that cannot be chosen.
        EXPECT_TRUE(std::any_of(apps.begin(), apps.end(),
                                [&](const DeepLinkCatalog::App& a) { return a.name == app && !a.offered().empty(); }))
            << app << " is named but not offered";
    }
    // Without this count, a note reworded to hold no examples, or fewer of them, would pass
    // unnoticed.
    EXPECT_EQ(named, 3);
}

// Builds a Zoom template. Title and suggested name differ on purpose, so the tests can tell which
// of them ends up in a row's title, its note or the shortcut's name.
DeepLinkTemplate screen(const std::string& title, bool typed, std::optional<IconOverride> icon = std::nullopt) {
    DeepLinkTemplate made;
    made.appName = "Zoom";
    made.bundleID = "us.zoom.xos";
    made.title = title;
    made.address = "zoommtg://zoom.us/join?confno={meeting}";
    made.suggestedName = title + " name";
    // Decides whether the template is offered: the tests below expect the untyped "Not offered" to
    // be left out.
    made.typed = typed;
    made.icon = std::move(icon);
    return made;
}

TEST(WelcomeContentTest, AnAppsScreensAreItsOpenRowItsCopiedLinkRowAndItsOfferedTemplates) {
    // The link rules name Zoom's own id, so an installed Zoom reads links.
    const std::vector<DeepLinkCatalog::Entry> entries{{screen("Join a meeting", true)},
                                                      {screen("Not offered", false)},
                                                      {screen("Start one", true)}};
    struct Row {
        const char* name;
        DeepLinkCatalog::App app;
        std::vector<std::string> titles;
    };
    // Two things vary: whether the app is installed and whether a link rule names its id. An
    // installed app gets its open row, and the copied-link row as well if it has a rule. Typed
    // templates are listed in either case, because a link can be made before the app is there.
    // With none of these, the list is empty.
    const Row rows[] = {
        {"installed and reading links", {"Zoom", "us.zoom.xos", entries, true},
         {"Open Zoom", "A link copied in Zoom", "Join a meeting", "Start one"}},
        {"installed, no rule of its own", {"Notes", "org.example.Notes", {}, true}, {"Open Notes"}},
        {"not installed", {"Zoom", "us.zoom.xos", entries, false}, {"Join a meeting", "Start one"}},
        {"not installed and nothing offered", {"Zoom", "us.zoom.xos", {}, false}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> titles;
        for (const WelcomeContent::Screen& each : WelcomeContent::screens(row.app)) titles.push_back(each.row.title);
        EXPECT_EQ(titles, row.titles);
    }

    const std::vector<WelcomeContent::Screen> zoom = WelcomeContent::screens({"Zoom", "us.zoom.xos", entries, true});
    // Stops the test before the indexing below could read past the end.
    ASSERT_EQ(zoom.size(), 4u);
    EXPECT_EQ(zoom[0].row, (WelcomeContent::Row{"arrow.up.forward.app", "Open Zoom", "The app itself, nowhere in particular"}));
    EXPECT_EQ(zoom[0].target, Target::app(AppTarget("us.zoom.xos")));
    EXPECT_EQ(zoom[0].name, "Zoom");
    EXPECT_EQ(zoom[0].opening, EditorOpening::plain);

    // The target shared by the copied-link row and the template row: both start from the blank
    // address, and the editor's opening carries what sets them apart.
    const Target blank = Target::url(URLTarget{*URL::parse(WebAddress::blank)});
    EXPECT_EQ(zoom[1].row, (WelcomeContent::Row{"link", "A link copied in Zoom", "The screen says where the link is, step by step"}));
    EXPECT_EQ(zoom[1].target, blank);
    EXPECT_EQ(zoom[1].name, "Zoom");
    // There is no template here, just the app's name, so the opening differs from both the plain
    // one and a template's.
    EXPECT_EQ(zoom[1].opening, EditorOpening(std::nullopt, "Zoom"));

    EXPECT_EQ(zoom[2].row, (WelcomeContent::Row{"arrow.turn.down.right", "Join a meeting", "Join a meeting name"}));
    // The template's own address, with its {meeting} placeholder, must not become the target. The
    // template travels in the opening instead.
    EXPECT_EQ(zoom[2].target, blank);
    EXPECT_EQ(zoom[2].name, "Join a meeting name");
    EXPECT_EQ(zoom[2].opening, EditorOpening(entries[0].linkTemplate));
}

TEST(WelcomeContentTest, AMadeShortcutIsNewShownAndTakesOnlyATemplatesIcon) {
    const std::optional<IconOverride> video = IconOverride::symbol("video.fill");
    const Shortcut withTemplate = WelcomeContent::made(*WelcomeContent::blankLink(), "Meeting",
                                                       EditorOpening(screen("Join a meeting", true, video)));
    // The icon comes from the template inside the opening. The name is the one passed in,
    // "Meeting", and not the template's suggested name.
    EXPECT_EQ(withTemplate.icon, video);
    EXPECT_EQ(withTemplate.name, "Meeting");
    EXPECT_TRUE(withTemplate.isInMenuBar);
    // Tint and opacity stay unset even when the template brings an icon.
    EXPECT_EQ(withTemplate.iconTint, std::nullopt);
    EXPECT_EQ(withTemplate.iconOpacity, std::nullopt);

    // A plain opening has no template to take an icon from, and an empty name is accepted as it
    // is.
    const Shortcut plain = WelcomeContent::made(*WelcomeContent::blankLink(), "", EditorOpening::plain);
    EXPECT_EQ(plain.icon, std::nullopt);
    EXPECT_NE(plain.id, withTemplate.id) << "a fresh id each time";
    // Checked before the dereference below, as a target that isn't a URL gives a null pointer.
    ASSERT_TRUE(plain.target.urlTarget());
    EXPECT_EQ(*plain.target.urlTarget(), URLTarget{*URL::parse("https://")}) << "every option absent";
}

} // namespace
