// The chrome's rules that need no page: the link preview's shortening, the
// dark-bar rule, the chrome's heights, which tab shows as popups come and
// go, what Return in the address field may open, the history menus, the
// downloads mark's texts, a dialog card's buttons and keys, and the account
// mark.
#include "Features/Browser/BrowserChromeMarks.hpp"
#include "Features/Browser/BrowserChromeView.hpp"
#include "Features/Browser/BrowserDialogView.hpp"
#include "Features/Browser/BrowserDownload.hpp"
#include "Features/Browser/BrowserPageViewController.hpp"
#include "Features/Browser/ChromeColours.hpp"
#include "Features/Browser/LinkPreviewView.hpp"
#include "Support/Contrast.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(LinkPreviewRules, ShortensTheSchemeAndOneFinalSlash) {
    struct Row {
        const char* name;
        const char* link;
        const char* shown;
    } rows[] = {
        {"a secure host alone", "https://example.org/", "example.org"},
        {"a plain address with a path", "http://example.org/docs/intro/", "example.org/docs/intro"},
        {"two final slashes keep one", "https://example.org/a//", "example.org/a/"},
        {"a scheme in capitals stays", "HTTPS://example.org/", "HTTPS://example.org"},
        {"https then http both go", "https://http://x.org/", "x.org"},
        {"http then https: only the first goes", "http://https://x.org/", "https://x.org"},
        {"a mail address keeps its scheme", "mailto:someone@example.org", "mailto:someone@example.org"},
        {"a file-transfer address loses only its slash", "ftp://files.example.org/", "ftp://files.example.org"},
        {"the bare scheme", "https://", ""},
        {"a query and fragment stay", "https://example.org/?q=1#top", "example.org/?q=1#top"},
    };
    // The trace adds the row's name to a failure, and EXPECT lets the remaining rows run, so one
    // run shows which rules broke.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LinkPreviewView::shortenLink(row.link), row.shown);
    }
}

// Dark means that white ink has the higher contrast ratio on the colour. The turn lies between the
// greys 0x75 and 0x76: 0x74 gives about 4.67 with white against 4.49 with black, so it counts as
// dark although it is close to mid grey.
TEST(ChromeColourRules, WhiteOrBlackInkWhicheverReadsBetter) {
    struct Row {
        const char* name;
        std::optional<CSSColor> colour;
        // Empty is a third answer, not a form of false: without a page colour there is nothing to
        // judge, and the result must stay distinct from "light".
        std::optional<bool> dark;
    } rows[] = {
        {"no theme colour", std::nullopt, std::nullopt},
        {"black", CSSColor(0, 0, 0, 1), true},
        {"white", CSSColor(1, 1, 1, 1), false},
        // Mid grey reads at 5.3 with black and 3.9 with white.
        {"mid grey takes black", CSSColor(0.5, 0.5, 0.5, 1), false},
        {"a grey just darker than the turn takes white", CSSColor(0x74 / 255.0, 0x74 / 255.0, 0x74 / 255.0, 1), true},
        {"alpha plays no part", CSSColor(1, 1, 1, 0), false},
        {"saturated blue is dark", CSSColor(0, 0, 1, 1), true},
        {"yellow is light", CSSColor(1, 1, 0, 1), false},
        {"orange takes black", CSSColor(1, 0x95 / 255.0, 0, 1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserChromeView::isDarkBar(row.colour), row.dark);
    }
    // Without a page colour the result is a named colour that the GTK theme resolves, so it cannot
    // be parsed as a hex value.
    EXPECT_EQ(BrowserChromeView::backgroundColour(std::nullopt), "@theme_bg_color");
    // Each channel is scaled to a byte and rounded: 0.5 * 255 = 127.5 becomes 80 in hex. Alpha is
    // written out as the last two digits.
    EXPECT_EQ(BrowserChromeView::backgroundColour(CSSColor(1, 0.5, 0, 1)), "#ff8000ff");
    // Channels outside 0 to 1 end at the nearest limit: 2 gives ff and -1 gives 00, so the text
    // keeps two digits per channel.
    EXPECT_EQ(BrowserChromeView::backgroundColour(CSSColor(2, -1, 0, 0.5)), "#ff000080");
}

// Every text of the bar reads at 4.5 to 1 or more on its own ground, as
// drawn (each colour in whole bytes), whatever the page's colour and the
// theme: the find row's "Not found" was red on an orange bar.
TEST(ChromeColourRules, EveryTextOfTheBarReadsOnItsGround) {
    const auto hex = [](unsigned value) {
        return CSSColor(((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0, 1);
    };
    // Rounds a colour to bytes by writing it as "#rrggbbaa" and parsing the first seven characters
    // back. This also drops the alpha, so the ratio below is between opaque colours. A ratio taken
    // on the unrounded values could pass where the rounded ones fall just short.
    const auto asDrawn = [&](const CSSColor& colour) {
        return *CSSColor::parse(ChromeColours::hex(colour).substr(0, 7));
    };
    const ChromeColours::Theme light{hex(0xfafafa), hex(0x2e3436), hex(0xc01c28)};
    const ChromeColours::Theme dark{hex(0x242424), hex(0xffffff), hex(0xff7b63)};
    // The greys 0x75 and 0x77 stand on either side of the turn between white and black ink. There
    // even the better ink barely passes, at about 4.6 and 4.7, which leaves almost no room for a
    // tinted ground or a softened text.
    std::vector<std::optional<CSSColor>> pages{std::nullopt, hex(0xff9500), hex(0x777777), hex(0x757575),
                                               CSSColor(1, 0.58, 0, 0.5)};
    // Steps of 51 give six values per channel, both ends included, so 216 colours join the five
    // picked by hand.
    for (int r = 0; r <= 255; r += 51) {
        for (int g = 0; g <= 255; g += 51) {
            for (int b = 0; b <= 255; b += 51) pages.push_back(CSSColor(r / 255.0, g / 255.0, b / 255.0, 1));
        }
    }
    for (const ChromeColours::Theme& theme : {light, dark}) {
        for (const std::optional<CSSColor>& page : pages) {
            const ChromeColours colours = ChromeColours::of(page, theme);
            // Each pair is a text colour and a ground it is drawn on. The list is written by hand:
            // a new text or ground in the bar is checked only once its pair is added here.
            const std::pair<CSSColor, CSSColor> texts[] = {
                {colours.ink, colours.ground},         {colours.ink, colours.addressGround},
                {colours.ink, colours.tabGround},      {colours.ink, colours.findGround},
                {colours.resting, colours.addressGround}, {colours.restingTab, colours.ground},
                {colours.prompt, colours.findGround},  {colours.prompt, colours.addressGround},
                {colours.missed, colours.findGround},
            };
            // ASSERT ends the test at the first unreadable pair, as one bad rule could otherwise
            // fail for hundreds of page colours. The message gives the page colour, the text and
            // the ground needed to repeat the case.
            for (const auto& [text, ground] : texts) {
                ASSERT_GE(Contrast::ratio(asDrawn(text), asDrawn(ground)), Contrast::readable)
                    << (page ? ChromeColours::hex(*page) : std::string("the theme's own")) << " "
                    << ChromeColours::hex(text) << " on " << ChromeColours::hex(ground);
            }
        }
    }
    // Orange takes black ink and a dark red, as the light theme's.
    const ChromeColours orange = ChromeColours::of(hex(0xff9500), light);
    EXPECT_EQ(ChromeColours::hex(orange.ink), "#000000ff");
    // The class name passed in heads the selectors, which ties the rules to the widget that
    // carries that class.
    const std::string css = orange.css("browser-chrome-3");
    // The search is for the exact text, spacing included, so a change in how the rules are laid
    // out fails here even if the colours stay the same.
    EXPECT_NE(css.find(".browser-chrome-3 { background-color: #ff9500ff; }"), std::string::npos) << css;
    // Only the start of the rule is matched, because the red is worked out from the ground; the
    // loop above already checks that it can be read.
    EXPECT_NE(css.find(".browser-chrome-3 .browser-find-row label.find-missed { color: "), std::string::npos) << css;
}

// The heights add up from parts: 38 for the bar, 26 more once there are at least two tabs, and 28
// more while finding. With three tabs and the find row that is 38 + 26 + 28 = 92. Tabs beyond the
// second add nothing.
TEST(PageViewRules, ChromeHeights) {
    struct Row {
        bool finding;
        std::size_t tabs;
        int height;
    } rows[] = {{false, 0, 38}, {false, 1, 38}, {false, 2, 64}, {true, 1, 66}, {true, 3, 92}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.finding << " " << row.tabs);
        EXPECT_EQ(BrowserPageViewController::chromeHeight(row.finding, row.tabs), row.height);
    }
}

TEST(PageViewRules, TheChosenTabSurvivesOnlyPassesWithoutAPopupOpeningOrClosing) {
    // Replays a controller's passes: each step gives the tabs there are and
    // the chosen tab's position among them; the shown tab becomes the next
    // step's choice unless the person picks one.
    struct Step {
        const char* name;
        std::size_t tabs;
        // A position chosen by the person before this pass; empty leaves the choice from the
        // previous step in force.
        std::optional<std::size_t> picked;
        std::size_t shown;
    } steps[] = {
        {"the page alone", 1, std::nullopt, 0},
        {"a popup opens and shows", 2, std::nullopt, 1},
        {"the person picks the first tab, then a pass changes nothing", 2, 0, 0},
        {"a further popup moves to the newest", 3, std::nullopt, 2},
        {"it closes: the newest left shows", 2, std::nullopt, 1},
        {"the person picks the first again", 2, 0, 0},
        {"the popup closes", 1, std::nullopt, 0},
    };
    std::optional<std::size_t> chosen;
    // Starting from zero makes the first pass count as a change in the number of tabs, so it shows
    // the newest tab, which is the page itself.
    std::size_t lastCount = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The pick must be applied before the check for closed tabs, so that it too is dropped if
        // it lies past the end.
        if (step.picked) chosen = step.picked;
        // A chosen tab that closed is no longer among the tabs.
        if (chosen && *chosen >= step.tabs) chosen.reset();
        // A changed count shows the last tab whatever was chosen: going from 2 to 3 with tab 0
        // chosen gives 2. With the count unchanged at 2, the chosen tab 0 stays.
        std::size_t shown = BrowserPageViewController::tabToShow(chosen, step.tabs, lastCount);
        EXPECT_EQ(shown, step.shown);
        // Both values are stored only after the call, since the next pass compares its own count
        // with this one.
        chosen = shown;
        lastCount = step.tabs;
    }
}

TEST(AddressFieldRules, ReturnOpensOnlyWebAddresses) {
    struct Row {
        const char* typed;
        // Empty means that Return opens nothing. Otherwise this is the full address text, with the
        // capitals kept as typed.
        std::optional<std::string> opens;
    } rows[] = {
        {"example.org", "https://example.org"},
        {"  example.org/path  ", "https://example.org/path"},
        {"http://localhost:8080/x", "http://localhost:8080/x"},
        {"HTTPS://Example.org/", "HTTPS://Example.org/"},
        {"localhost:3000", "http://localhost:3000"},
        {"127.0.0.1:18641/a", "http://127.0.0.1:18641/a"},
        {"about:blank", "about:blank"},
        {"about:config", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"JavaScript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"data:text/html,<b>hi</b>", std::nullopt},
        {"ftp://files.example.org/", std::nullopt},
        {"two words", std::nullopt},
        {"word", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        std::optional<URL> destination = BrowserChromeView::addressDestination(row.typed);
        // The URL is turned into text inside an optional, so that a refusal and an opened address
        // go through the same comparison.
        EXPECT_EQ(destination ? std::optional<std::string>(destination->text()) : std::nullopt, row.opens);
    }
}

TEST(ChromeHistoryRules, MenusListTheTwelveNearestByTitleElseAddress) {
    std::vector<BrowserChromeView::HistoryEntry> entries;
    // Twenty entries exceed the limit of twelve, and entry 1 alone has no title, so one list shows
    // both the cut and the fallback to the address.
    for (int index = 0; index < 20; ++index) {
        std::string address = "https://example.org/" + std::to_string(index);
        entries.push_back({index == 1 ? "" : "Page " + std::to_string(index), address});
    }
    std::vector<std::string> titles = BrowserChromeView::historyTitles(entries);
    // This has to be an ASSERT: with a shorter list, reading titles[11] below would run past the
    // end.
    ASSERT_EQ(titles.size(), 12u);
    EXPECT_EQ(titles[0], "Page 0");
    EXPECT_EQ(titles[1], "https://example.org/1");
    EXPECT_EQ(titles[11], "Page 11");
    EXPECT_TRUE(BrowserChromeView::historyTitles({}).empty());
}

TEST(DownloadsMarkRules, HelpTextAndEntriesFollowTheDownloads) {
    // A download that has just been made already counts as running, so this helper needs no
    // further call, unlike the three below.
    auto running = [](const char* name) { return std::make_shared<BrowserDownload>(nullptr, name); };
    // Finishing with no file address still reads "Done", but the entry is disabled, as the
    // "gone.txt" row shows.
    auto done = [](const char* name, bool withFile) {
        auto download = std::make_shared<BrowserDownload>(nullptr, name);
        download->finished(withFile ? URL::parse(std::string("file:///tmp/") + name) : std::nullopt);
        return download;
    };
    auto failed = [](const char* name) {
        auto download = std::make_shared<BrowserDownload>(nullptr, name);
        download->failed("The connection was lost");
        return download;
    };
    auto stopped = [](const char* name) {
        auto download = std::make_shared<BrowserDownload>(nullptr, name);
        download->cancel();
        return download;
    };
    // The name has 296 + 4 = 300 characters. The expected short form keeps 29 from the front, an
    // ellipsis, the last 10 before the extension and then ".pdf", 44 characters in all. The
    // ellipsis takes three bytes in UTF-8, so a count in bytes would differ.
    const std::string longName = std::string(296, 'n') + ".pdf";
    std::string shortName = std::string(29, 'n');
    shortName += "…";
    shortName += std::string(10, 'n');
    shortName += ".pdf";
    struct Row {
        const char* name;
        std::vector<std::shared_ptr<BrowserDownload>> downloads;
        const char* help;
        // One line per entry; " (off)" when disabled, "--" a separator.
        std::vector<std::string> entries;
    };
    // Entries keep the order of the downloads, whether running or over. The separator and "Clear
    // Finished" come only when at least one download is over, so the rows with running ones alone
    // end without them. The direction control character is removed from the name shown.
    const Row rows[] = {
        {"none", {}, "Downloads", {}},
        {"one running without a length", {running("a.pdf")}, "Downloading…", {"Stop a.pdf  Downloading…"}},
        {"three running",
         {running("a"), running("b"), running("c")},
         "Downloading 3 files…",
         {"Stop a  Downloading…", "Stop b  Downloading…", "Stop c  Downloading…"}},
        {"two running and one done",
         {running("a"), done("c.zip", true), running("b")},
         "Downloading 2 files…",
         {"Stop a  Downloading…", "c.zip  Done", "Stop b  Downloading…", "--", "Clear Finished"}},
        {"all over, one without a file",
         {done("kept.txt", true), done("gone.txt", false), failed("d.bin"), stopped("e.iso")},
         "Downloads",
         {"kept.txt  Done", "gone.txt  Done (off)", "d.bin  Failed (off)", "e.iso  Stopped (off)", "--",
          "Clear Finished"}},
        {"a long name, shortened in its middle with its extension kept",
         {running(longName.c_str()), failed(longName.c_str())},
         "Downloading…",
         {"Stop " + shortName + "  Downloading…", shortName + "  Failed (off)", "--", "Clear Finished"}},
        {"a name turned around by a control character", {running("\u202Eexe.txt")}, "Downloading…",
         {"Stop exe.txt  Downloading…"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t count = 0;
        // The count comes from the downloads' own state, so the help text also checks that
        // finished, failed and cancelled ones stop counting as running.
        for (const auto& download : row.downloads) count += download->isRunning() ? 1 : 0;
        EXPECT_EQ(BrowserDownloadsMark::helpText(count), row.help);
        int cleared = 0;
        std::vector<std::string> entries;
        // The callback holds a reference to the counter, so the counter is declared before the
        // menu and outlives it.
        std::vector<MenuRow> menu = BrowserDownloadsMark::entries(row.downloads, [&] { ++cleared; });
        // The menu is flattened to plain texts so that titles, order, separators and the enabled
        // state are compared in one step.
        for (const MenuRow& entry : menu) {
            if (entry.kind == MenuRow::Kind::separator) {
                entries.push_back("--");
                continue;
            }
            entries.push_back(entry.title + (entry.isEnabled ? "" : " (off)"));
        }
        EXPECT_EQ(entries, row.entries);
        // The check for an empty menu must come first, as back() on an empty vector is undefined;
        // the "none" row gets here with no entries.
        if (!menu.empty() && menu.back().title == "Clear Finished") {
            // Runs the entry as a click would, which proves that the callback is wired to this row
            // and called once.
            menu.back().action();
            EXPECT_EQ(cleared, 1);
        }
    }
}

TEST(DialogCardRules, ButtonsAndKeysPerKind) {
    using D = BrowserDialog;
    using K = BrowserDialogView::KeyAnswer;
    using Rules = BrowserDialogView::Rules;
    struct Row {
        const char* name;
        D::Kind kind;
        // The values are given by position: the refusing button's title, the accepting one's, then
        // the answers for Return and for Escape. The two answers share a type, so swapping those
        // members would still compile and quietly change what these rows mean. An empty first
        // title means a card with one button.
        Rules rules;
    } rows[] = {
        {"alert: one button, no Escape", D::Alert{}, {std::nullopt, "OK", K::accept, K::none, true, true}},
        {"the app's notice: Escape puts it away", D::Notice{}, {std::nullopt, "OK", K::accept, K::accept, true, true}},
        {"confirm", D::Confirm{}, {"Cancel", "OK", K::accept, K::refuse, true, true}},
        {"prompt", D::Prompt{"abc"}, {"Cancel", "OK", K::accept, K::refuse, true, true}},
        {"sign-in", D::Credentials{}, {"Cancel", "Sign In", K::accept, K::refuse, true, true}},
        // Trust and the camera go only to a click: both keys refuse.
        {"certificate", D::Certificate{}, {"Cancel", "Continue", K::refuse, K::refuse, false, false}},
        {"permission", D::Permission{}, {"Don't Allow", "Allow", K::refuse, K::refuse, false, false}},
    };
    // Only the kind of dialog reaches the rules. A notice has no refusing button, so its Escape
    // accepts, whereas an alert's Escape does nothing and a confirm's refuses.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserDialogView::rules(row.kind), row.rules);
    }
}

TEST(AccountMarkRules, HelpTextPerAccount) {
    struct Row {
        const char* name;
        BrowserAccount account;
        // Empty means no mark at all, which differs from a mark with an empty text.
        std::optional<std::string> help;
    } rows[] = {
        {"the default account has no mark", BrowserAccount{}, std::nullopt},
        {"a private page", BrowserAccount{BrowserAccount::Kind::privateBrowsing, std::nullopt},
         "Private: nothing is kept"},
        {"a named account", BrowserAccount{BrowserAccount::Kind::session, Session(ID<Session>::make(), "Work")},
         "Using the Work session"},
        {"a name with a direction override",
         BrowserAccount{BrowserAccount::Kind::session, Session(ID<Session>::make(), "\u202EkroW")},
         "Using the kroW session"},
    };
    // The session's ID is made anew on each run and must not affect the text. The override
    // character is dropped and the letters stay as stored: "kroW" drawn right to left would read
    // as "Work" and pass for the other session.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BrowserAccountMark::helpText(row.account), row.help);
    }
}
