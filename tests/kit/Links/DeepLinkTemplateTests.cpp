// Deep-link templates: the value, its blanks, filling and reading back, and
// the catalogue they are read against.
#include "Links/DeepLinkTemplate.hpp"
#include "Links/DeepLinkTemplates.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

using namespace vellquin;

namespace {

using Values = DeepLinkTemplate::Values;

// Searches the catalogue by id and returns a reference into it, which stays good because all()
// hands out the same object on each call. An unknown id throws, so a misspelt one ends the test
// with its name in the message instead of comparing against some other row. Loops that call their
// own variable row hide this function.
const DeepLinkTemplate& row(const char* id) {
    for (const DeepLinkTemplate& t : DeepLinkTemplates::all())
        if (t.id() == id) return t;
    throw std::runtime_error(std::string("no catalogue row ") + id);
}

} // namespace

// Checks equality from both sides: copies and default values are equal, and a change to any one
// field makes two templates differ.
TEST(DeepLinkTemplate, EqualWhenEveryFieldIs) {
    // Each field is set here, including the optional placeholder and icon, so that resetting or
    // replacing it below is a real change.
    const DeepLinkTemplate channel{
        .appName = "Slack",
        .bundleID = "com.tinyspeck.slackmacgap",
        .title = "Open a channel",
        .address = "slack://channel?team={workspace}&id={channel}",
        .placeholder = "Copy the channel's link",
        .suggestedName = "Channel",
        .typed = true,
        .icon = IconOverride::symbol("number"),
    };
    EXPECT_EQ(channel, DeepLinkTemplate(channel));
    EXPECT_EQ(DeepLinkTemplate{}, DeepLinkTemplate{}); // absent placeholders and icons are equal
    // Equal templates have to hash alike, or unordered containers would lose them. Nothing is
    // asked of the hashes of unequal ones, which may collide.
    EXPECT_EQ(std::hash<DeepLinkTemplate>{}(channel), std::hash<DeepLinkTemplate>{}(DeepLinkTemplate(channel)));
    // The id is the bundle identifier, a slash and the title. The app's name plays no part, so two
    // rows of one app need different titles.
    EXPECT_EQ(channel.id(), "com.tinyspeck.slackmacgap/Open a channel");
    // The address still holds {workspace} and {channel}, and a template with blanks left is not
    // complete.
    EXPECT_FALSE(channel.isComplete());

    // One entry for each way a field can differ; a field added to the template needs its own
    // entry. The icon appears twice: the emoji carries the same text as the symbol, so that entry
    // passes only if the kind of icon is compared, and the reset tells an absent icon from a
    // present one.
    const std::function<void(DeepLinkTemplate&)> changes[] = {
        [](DeepLinkTemplate& t) { t.appName = "Slack Beta"; },
        [](DeepLinkTemplate& t) { t.bundleID = "com.slack"; },
        [](DeepLinkTemplate& t) { t.title = "Open a chat"; },
        [](DeepLinkTemplate& t) { t.address = "slack://open"; },
        [](DeepLinkTemplate& t) { t.placeholder.reset(); },
        [](DeepLinkTemplate& t) { t.suggestedName = "Chat"; },
        [](DeepLinkTemplate& t) { t.typed = false; },
        [](DeepLinkTemplate& t) { t.icon = IconOverride::emoji("number"); },
        [](DeepLinkTemplate& t) { t.icon.reset(); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // Starts again from the untouched template. If changes piled up, the first difference
        // would keep all later comparisons unequal and hide a field left out of them.
        DeepLinkTemplate changed = channel;
        changes[i](changed);
        EXPECT_NE(changed, channel);
    }
}

// A blank runs from an opening brace to the next closing one, and its name is whatever lies
// between, spaces and slashes included.
TEST(DeepLinkTemplate, BlankNames) {
    struct Row {
        const char* address;
        // Names in order of first appearance, each once however often its blank occurs.
        std::vector<std::string> names;
    };
    const Row rows[] = {
        {"slack://channel?team={workspace}&id={channel}", {"workspace", "channel"}},
        {"x://{a}/{a}/{}", {"a"}},
        {"whatsapp://send?phone={phone number}", {"phone number"}},
        {"raycast://extensions/{author/extension/command}", {"author/extension/command"}},
        {"things:///show?id=today", {}},
        {"x://{open", {}},
        {"x://}{a}", {"a"}},
        {"x://{{a}}", {"{a"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(DeepLinkTemplate::blanks(row.address), row.names);
        EXPECT_EQ(DeepLinkTemplate::hasBlank(row.address), !row.names.empty());
    }
}

// Filling treats a value in one of two ways, chosen by the blank's name. If the name ends in
// lower-case number, only the value's digits are kept; otherwise the value is trimmed and
// percent-encoded. A value with nothing left after that leaves its blank standing.
TEST(DeepLinkTemplate, Filling) {
    // Joins a number blank and a text blank, so that one can be left open while the other is
    // filled.
    const char* chat = "whatsapp://send?phone={phone number}&text={message}";
    struct Row {
        const char* name;
        std::string address;
        // Keyed by blank name. A key the address has no blank for is ignored, as the last row
        // shows.
        Values values;
        std::string filled;
    };
    const Row rows[] = {
        {"number keeps its digits, message is encoded",
         chat,
         {{"phone number", "+49 170-123 45"}, {"message", "Hello there"}},
         "whatsapp://send?phone=4917012345&text=Hello%20there"},
        {"empty message leaves its blank",
         chat,
         {{"phone number", "4917012345"}, {"message", " \n"}},
         "whatsapp://send?phone=4917012345&text={message}"},
        {"missing message leaves its blank",
         chat,
         {{"phone number", "4917012345"}},
         "whatsapp://send?phone=4917012345&text={message}"},
        {"number without a digit leaves its blank",
         chat,
         {{"phone number", "+ -"}, {"message", "hi"}},
         "whatsapp://send?phone={phone number}&text=hi"},
        {"other scripts' digits count as numbers",
         "zoommtg://zoom.us/join?confno={meeting number}",
         {{"meeting number", "\u0661\u0662\u0663"}},
         "zoommtg://zoom.us/join?confno=\u0661\u0662\u0663"},
        {"plain characters go in unescaped",
         "vscode://file/{path}",
         {{"path", "/home/a/caf\u00e9-1.0_x~@:"}},
         "vscode://file//home/a/caf\u00e9-1.0_x~@:"},
        {"delimiters and braces are encoded",
         "obsidian://open?vault={vault}",
         {{"vault", "a b?c&d#e=f{g}"}},
         "obsidian://open?vault=a%20b%3Fc%26d%23e%3Df%7Bg%7D"},
        {"a value is trimmed",
         "bear://x-callback-url/open-note?title={title}",
         {{"title", "\t Notes \n"}},
         "bear://x-callback-url/open-note?title=Notes"},
        {"every occurrence of a blank", "x://{a}/{a}", {{"a", "v"}}, "x://v/v"},
        {"name ending in Number with a capital is no number blank", "x://{Number}", {{"Number", "a1"}}, "x://a1"},
        {"ill-formed bytes are replaced, then encoded", "x://{a}", {{"a", "a\xFF"}}, "x://a%EF%BF%BD"},
        {"no blanks: unchanged", "things:///show?id=today", {{"id", "x"}}, "things:///show?id=today"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The result is a plain string even when blanks remain, so a caller who needs a finished
        // link has to check it for blanks.
        EXPECT_EQ(DeepLinkTemplate::filled(row.address, row.values), row.filled);
    }
}

// The reverse of filling: the fixed text between the blanks is located in the address, and what
// lies between the pieces becomes the values.
TEST(DeepLinkTemplate, ValuesFromAFilledAddress) {
    const char* channel = "slack://channel?team={workspace}&id={channel}";
    struct Row {
        const char* name;
        std::string templateAddress;
        std::string address;
        // Nullopt means the address does not fit the template. An empty map means that it fits but
        // gives no values, as when the template has no blanks.
        std::optional<Values> values;
    };
    const Row rows[] = {
        {"both blanks", channel, "slack://channel?team=T1&id=C2", Values{{"workspace", "T1"}, {"channel", "C2"}}},
        {"an open blank gets no value", channel, "slack://channel?team={workspace}&id=C2", Values{{"channel", "C2"}}},
        {"an encoded open blank too", channel, "slack://channel?team=%7Bworkspace%7D&id=C2", Values{{"channel", "C2"}}},
        {"values stay as written", "x://{a}", "x://a%20b", Values{{"a", "a%20b"}}},
        {"extra text after the last literal", "x://{a}/end", "x://v/end/more", std::nullopt},
        {"missing literal", channel, "slack://channel?team=T1", std::nullopt},
        {"wrong start", channel, "slack://user?team=T1&id=C2", std::nullopt},
        {"empty value", channel, "slack://channel?team=&id=C2", std::nullopt},
        {"empty value at the end", channel, "slack://channel?team=T1&id=", std::nullopt},
        {"later blank of the same name wins", "x://{a}/{a}", "x://1/2", Values{{"a", "2"}}},
        {"no blanks, same address", "things:///show?id=today", "things:///show?id=today", Values{}},
        {"no blanks, other address", "things:///show?id=today", "things:///show?id=inbox", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Values come back exactly as the address spells them, so a%20b stays encoded at this
        // step. The decoding shows up in the results of reading() in the next test.
        EXPECT_EQ(DeepLinkTemplate::blanks(row.templateAddress, row.address), row.values);
    }
}

// Compares two lookups over the catalogue. Reading looks for a template with blanks that the
// address fits and returns its values; matching looks for a template whose address is the very
// same string. One address can satisfy both, either or neither.
TEST(DeepLinkTemplate, ReadingAndMatchingAgainstTheCatalogue) {
    struct Row {
        const char* name;
        std::string address;
        std::optional<std::string> readAs; // id of the template reading gives
        // Decoded values, unlike those of the two-argument blanks(). They are compared only when a
        // reading is expected, so rows without one leave the map empty.
        Values values;
        std::optional<std::string> matchedAs; // id of the template matching gives
    };
    const char* const channel = "com.tinyspeck.slackmacgap/Open a channel";
    // The catalogue's catch-all for settings panes. Its one blank takes whatever follows
    // com.apple., so it also fits the addresses of panes that have rows of their own.
    const char* const anyPane = "com.apple.systempreferences/Another pane, by its identifier";
    // The order of preference shows in the two WhatsApp rows. The one-blank template would also
    // fit the longer link, taking 4917012345&text=Hi%20there as the number, but the template with
    // two blanks wins. With +4917012345 the read fails, because filling keeps digits alone and
    // would drop the plus. The General pane is found by both lookups with different results:
    // matching gives its own row, reading gives the catch-all.
    const Row rows[] = {
        {"chat channel",
         "slack://channel?team=T1&id=C2",
         channel,
         {{"workspace", "T1"}, {"channel", "C2"}},
         std::nullopt},
        {"chat channel with its workspace still open",
         "slack://channel?team={workspace}&id=C2",
         channel,
         {{"channel", "C2"}},
         std::nullopt},
        {"the template itself matches, and reads with no values",
         "slack://channel?team={workspace}&id={channel}",
         channel,
         {},
         channel},
        {"two blanks win over one",
         "whatsapp://send?phone=4917012345&text=Hi%20there",
         "net.whatsapp.WhatsApp/Message a number, with the message ready",
         {{"phone number", "4917012345"}, {"message", "Hi there"}},
         std::nullopt},
        {"a value filling would change fails the read",
         "whatsapp://send?phone=+4917012345",
         std::nullopt,
         {},
         std::nullopt},
        {"one blank when only one fits",
         "whatsapp://send?phone=4917012345",
         "net.whatsapp.WhatsApp/Message a number",
         {{"phone number", "4917012345"}},
         std::nullopt},
        {"decoded values",
         "obsidian://open?vault=My%20Vault&file=A%20note",
         "md.obsidian/Open a note",
         {{"vault", "My Vault"}, {"note", "A note"}},
         std::nullopt},
        {"complete link is matched, not read",
         "things:///show?id=today",
         std::nullopt,
         {},
         "com.culturedcode.ThingsMac/Open Today"},
        {"a settings pane is matched, and read as the pane by identifier",
         "x-apple.systempreferences:com.apple.systempreferences.GeneralSettings",
         anyPane,
         {{"pane", "systempreferences.GeneralSettings"}},
         "com.apple.systempreferences/General"},
        {"a page in the note service",
         "notion://www.notion.so/Plans-0123abcd?pvs=4",
         "notion.id/Open a page",
         {{"page", "Plans-0123abcd?pvs=4"}},
         std::nullopt},
        {"unknown address", "https://example.com", std::nullopt, {}, std::nullopt},
        {"matching is exact", "THINGS:///show?id=today", std::nullopt, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto reading = DeepLinkTemplate::reading(row.address);
        // Stops the test when one side has a result and the other has not, since both optionals
        // are dereferenced below.
        ASSERT_EQ(reading.has_value(), row.readAs.has_value());
        if (reading) {
            EXPECT_EQ(reading->linkTemplate.id(), *row.readAs);
            EXPECT_EQ(reading->blanks, row.values);
        }
        // The comparison is of whole strings and heeds case, so THINGS: finds nothing. Blanks get
        // no special treatment either: an unfilled Slack address matches its own template.
        auto matched = DeepLinkTemplate::matching(row.address);
        ASSERT_EQ(matched.has_value(), row.matchedAs.has_value());
        if (matched) {
            EXPECT_EQ(matched->id(), *row.matchedAs);
        }
    }
}

// The links into outside apps, in the catalogue's order, as a person meets
// each: the app and what the row is called, what filling its blanks opens,
// the name the shortcut gets, the hint in the field (none where there is
// nothing to fill) and whether the values are typed or a link is pasted.
// The address filled reads back as the same row with the same values.
TEST(DeepLinkTemplates, EachOutsideAppLinkOpensWhatItsBlanksFillIn) {
    // One catalogue row together with sample values and everything expected of it. The id covers
    // the bundle identifier and the title, so neither has a column of its own.
    struct Row {
        const char* id;
        const char* appName;
        // One value for each blank, in a form filling leaves as it is. A phone number with a plus
        // or spaces would fill correctly but not read back equal.
        Values values;
        const char* opens;
        const char* suggestedName;
        // Does double duty below: its absence also states that the template has no blanks and is
        // complete.
        std::optional<std::string> hint;
        bool typed;
    };
    // Compared with the catalogue by index, so a row inserted or moved there has to be inserted or
    // moved here too. A new row also shifts the settings panes and changes the count of 24 in the
    // next test.
    const Row rows[] = {
        {"com.tinyspeck.slackmacgap/Open a channel", "Slack", {{"workspace", "T1"}, {"channel", "C2"}},
         "slack://channel?team=T1&id=C2", "Slack channel", "in Slack, right-click the channel and choose Copy link",
         false},
        {"com.tinyspeck.slackmacgap/Message someone", "Slack", {{"workspace", "T1"}, {"person", "U3"}},
         "slack://user?team=T1&id=U3", "Slack message", "in Slack, right-click the person and choose Copy link", false},
        {"com.tinyspeck.slackmacgap/Open a file", "Slack", {{"workspace", "T1"}, {"file", "F4"}},
         "slack://file?team=T1&id=F4", "Slack file", "in Slack, copy the file's link", false},
        {"com.tinyspeck.slackmacgap/Open a workspace", "Slack", {{"workspace", "T1"}}, "slack://open?team=T1",
         "Slack", "paste your workspace's web address, yourteam.slack.com", true},
        {"net.whatsapp.WhatsApp/Message a number", "WhatsApp", {{"phone number", "4917012345"}},
         "whatsapp://send?phone=4917012345", "WhatsApp", "the number with its country code; a + or spaces are fine",
         true},
        {"net.whatsapp.WhatsApp/Message a number, with the message ready", "WhatsApp",
         {{"phone number", "4917012345"}, {"message", "Hi"}}, "whatsapp://send?phone=4917012345&text=Hi", "WhatsApp",
         "the number, and the message to have waiting in the field", true},
        {"com.figma.Desktop/Open a file", "Figma", {{"file key", "AbC123"}}, "figma://file/AbC123", "Figma file",
         "paste the file's web address and this fills itself in", false},
        {"notion.id/Open a page", "Notion", {{"page", "Plans-0123abcd"}}, "notion://www.notion.so/Plans-0123abcd",
         "Notion page", "paste the page's web address", false},
        {"us.zoom.xos/Join a meeting", "Zoom", {{"meeting number", "123456789"}},
         "zoommtg://zoom.us/join?confno=123456789", "Zoom meeting", "the meeting number, or paste the invitation's link",
         true},
        {"com.tdesktop.Telegram/Open a person or channel", "Telegram", {{"username", "durov"}},
         "tg://resolve?domain=durov", "Telegram", "the @name without its @, or paste a t.me link", true},
        {"com.spotify.client/Open a playlist", "Spotify", {{"playlist id", "37i9dQ"}}, "spotify:playlist:37i9dQ",
         "Playlist", "paste the playlist's web address", false},
        {"com.spotify.client/Open an album", "Spotify", {{"album id", "4aawyAB"}}, "spotify:album:4aawyAB", "Album",
         "paste the album's web address", false},
        {"com.apple.shortcuts/Run a shortcut", "Shortcuts", {{"name", "Morning"}},
         "shortcuts://run-shortcut?name=Morning", "Run a shortcut", "the shortcut's name", true},
        {"com.raycast.macos/Run a command", "Raycast", {{"author/extension/command", "raycast/clipboard/open"}},
         "raycast://extensions/raycast/clipboard/open", "Raycast command", "author/extension/command", true},
        {"md.obsidian/Open a vault", "Obsidian", {{"vault", "Work"}}, "obsidian://open?vault=Work", "Obsidian",
         "the vault's name", true},
        {"md.obsidian/Open a note", "Obsidian", {{"vault", "Work"}, {"note", "Plans"}},
         "obsidian://open?vault=Work&file=Plans", "Note", "the vault's name, and the note's", true},
        {"net.shinyfrog.bear/Open a note", "Bear", {{"title", "Plans"}}, "bear://x-callback-url/open-note?title=Plans",
         "Bear note", "the note's title", true},
        {"com.microsoft.VSCode/Open a folder", "Visual Studio Code", {{"path", "/home/a/code"}},
         "vscode://file//home/a/code", "VS Code", "the folder's path", true},
        {"com.culturedcode.ThingsMac/Open Today", "Things", {}, "things:///show?id=today", "Today", std::nullopt, true},
        {"com.culturedcode.ThingsMac/Open the inbox", "Things", {}, "things:///show?id=inbox", "Inbox", std::nullopt,
         true},
        {"com.todoist.mac.Todoist/Open Today", "Todoist", {}, "todoist://today", "Todoist", std::nullopt, true},
        {"com.omnigroup.OmniFocus4/Open the inbox", "OmniFocus", {}, "omnifocus:///inbox", "OmniFocus", std::nullopt,
         true},
        {"com.microsoft.teams2/Chat with someone", "Microsoft Teams", {{"email", "a@example.com"}},
         "msteams:/l/chat/0/0?users=a@example.com", "Teams", "who the chat is with", true},
        {"com.hnc.Discord/Open a channel", "Discord", {{"server", "81"}, {"channel", "82"}},
         "discord://discord.com/channels/81/82", "Discord", "the two ids in the channel's own link", false},
    };
    const auto& all = DeepLinkTemplates::all();
    // Keeps all[i] in bounds. It is strictly greater because the settings panes follow these rows.
    ASSERT_GT(all.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const DeepLinkTemplate& link = all[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(link.id(), row.id);
        EXPECT_EQ(link.appName, row.appName);
        EXPECT_EQ(DeepLinkTemplate::filled(link.address, row.values), row.opens);
        // Together with the filled address above, this shows that the sample covers the blanks
        // exactly: a missing value would leave braces in the address, and a surplus one would make
        // the counts differ.
        EXPECT_EQ(DeepLinkTemplate::blanks(link.address).size(), row.values.size());
        EXPECT_EQ(link.suggestedName, row.suggestedName);
        EXPECT_EQ(link.placeholder, row.hint);
        // A hint is present exactly when there is something to fill in.
        EXPECT_EQ(link.isComplete(), !row.hint.has_value());
        EXPECT_EQ(link.typed, row.typed);
        // None of these rows brings an icon of its own, in contrast to the named settings panes,
        // which each carry a symbol.
        EXPECT_EQ(link.icon, std::nullopt);
        // A link without blanks cannot be read, only matched, so the way back to the row depends
        // on whether there were values.
        if (row.values.empty()) {
            ASSERT_TRUE(DeepLinkTemplate::matching(row.opens));
            EXPECT_EQ(DeepLinkTemplate::matching(row.opens)->id(), row.id);
        } else {
            auto reading = DeepLinkTemplate::reading(row.opens);
            ASSERT_TRUE(reading);
            EXPECT_EQ(reading->linkTemplate.id(), row.id);
            EXPECT_EQ(reading->blanks, row.values);
        }
    }
}

// Every pane of the other platform's settings app, in its order: what the
// pane's row opens and the symbol it shows, named after the pane. Their
// system versions mean nothing here, so every pane is offered, the one
// that came later too; then any other pane, by its identifier.
TEST(DeepLinkTemplates, EverySettingsPaneOpensByItsIdentifierWithItsSymbol) {
    // What a pane's row is expected to show. The title is used twice, as the end of the id and as
    // the suggested name.
    struct Pane {
        const char* title;
        const char* opens;
        const char* symbol;
    };
    // The order matters, since each entry is compared by index both with the catalogue and with
    // the stored list of panes.
    const Pane panes[] = {
        {"General", "x-apple.systempreferences:com.apple.systempreferences.GeneralSettings", "gearshape"},
        {"Software Update", "x-apple.systempreferences:com.apple.Software-Update-Settings.extension",
         "arrow.triangle.2.circlepath"},
        {"Storage", "x-apple.systempreferences:com.apple.settings.Storage", "internaldrive"},
        {"AirDrop & Continuity", "x-apple.systempreferences:com.apple.AirDrop-Handoff-Settings.extension",
         "dot.radiowaves.left.and.right"},
        {"Login Items & Extensions", "x-apple.systempreferences:com.apple.LoginItems-Settings.extension",
         "puzzlepiece.extension"},
        {"Language & Region", "x-apple.systempreferences:com.apple.Localization-Settings.extension", "globe"},
        {"Date & Time", "x-apple.systempreferences:com.apple.Date-Time-Settings.extension", "clock"},
        {"Sharing", "x-apple.systempreferences:com.apple.Sharing-Settings.extension", "square.and.arrow.up"},
        {"Time Machine", "x-apple.systempreferences:com.apple.Time-Machine-Settings.extension", "clock.arrow.circlepath"},
        {"Startup Disk", "x-apple.systempreferences:com.apple.Startup-Disk-Settings.extension", "externaldrive"},
        {"Touch ID & Password", "x-apple.systempreferences:com.apple.Touch-ID-Settings.extension", "touchid"},
        {"Apple Intelligence & Siri", "x-apple.systempreferences:com.apple.Siri-Settings.extension", "sparkles"},
        {"Battery", "x-apple.systempreferences:com.apple.Battery-Settings.extension", "battery.100"},
        {"iCloud", "x-apple.systempreferences:com.apple.systempreferences.AppleIDSettings:icloud", "icloud"},
        {"Users & Groups", "x-apple.systempreferences:com.apple.Users-Groups-Settings.extension", "person.2"},
        {"Keyboard", "x-apple.systempreferences:com.apple.Keyboard-Settings.extension", "keyboard"},
        {"Internet Accounts", "x-apple.systempreferences:com.apple.Internet-Accounts-Settings.extension", "at"},
        {"Wi-Fi", "x-apple.systempreferences:com.apple.wifi-settings-extension", "wifi"},
        {"Screen Time", "x-apple.systempreferences:com.apple.Screen-Time-Settings.extension", "hourglass"},
        {"Network", "x-apple.systempreferences:com.apple.Network-Settings.extension", "network"},
        {"Sound", "x-apple.systempreferences:com.apple.Sound-Settings.extension", "speaker.wave.2"},
        {"Privacy & Security", "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension", "hand.raised"},
        {"Wallpaper", "x-apple.systempreferences:com.apple.Wallpaper-Settings.extension", "photo"},
        {"Spotlight", "x-apple.systempreferences:com.apple.Spotlight-Settings.extension", "magnifyingglass"},
        {"Game Center", "x-apple.systempreferences:com.apple.Game-Center-Settings.extension", "gamecontroller"},
        {"Menu Bar", "x-apple.systempreferences:com.apple.ControlCenter-Settings.extension", "menubar.rectangle"},
        {"Appearance", "x-apple.systempreferences:com.apple.Appearance-Settings.extension", "circle.lefthalf.filled"},
        {"Bluetooth", "x-apple.systempreferences:com.apple.Bluetooth-Settings.extension", "b.circle"},
        {"Accessibility", "x-apple.systempreferences:com.apple.Accessibility-Settings.extension", "accessibility"},
        {"Trackpad", "x-apple.systempreferences:com.apple.Trackpad-Settings.extension",
         "rectangle.and.hand.point.up.left"},
        {"Displays", "x-apple.systempreferences:com.apple.Displays-Settings.extension", "display"},
        {"Notifications", "x-apple.systempreferences:com.apple.Notifications-Settings.extension", "bell"},
        {"Lock Screen", "x-apple.systempreferences:com.apple.Lock-Screen-Settings.extension", "lock"},
        {"Wallet & Apple Pay", "x-apple.systempreferences:com.apple.WalletSettingsExtension", "creditcard"},
        {"Focus", "x-apple.systempreferences:com.apple.Focus-Settings.extension", "moon"},
        {"Desktop & Dock", "x-apple.systempreferences:com.apple.Desktop-Settings.extension", "dock.rectangle"},
        {"Printers & Scanners", "x-apple.systempreferences:com.apple.Print-Scan-Settings.extension", "printer"},
    };
    // The one pane the other platform added in a later version.
    const std::string later = "Spotlight";
    // Two views of the same panes are checked side by side: the finished templates in the
    // catalogue and the stored entries with their bare identifier, symbol and version.
    const auto& all = DeepLinkTemplates::all();
    const auto& stored = DeepLinkTemplates::systemSettingsPanes();
    // The number of outside links listed in the previous test, and so the index of the first pane.
    // It changes whenever one of those is added or removed.
    const std::size_t outside = 24;
    // Has to hold before the loop, which indexes the stored list with the same i.
    ASSERT_EQ(stored.size(), std::size(panes));
    // The extra one is the catch-all pane at the end: 24 outside links, 37 panes and 1 make 62.
    // Because the total is exact, a pane held back for its version would fail here.
    ASSERT_EQ(all.size(), outside + std::size(panes) + 1);
    for (std::size_t i = 0; i < std::size(panes); ++i) {
        const Pane& pane = panes[i];
        // General sits at index 24 and Printers & Scanners at 60, which leaves 61 for the
        // catch-all.
        const DeepLinkTemplate& link = all[outside + i];
        SCOPED_TRACE(pane.title);
        EXPECT_EQ(link.id(), std::string("com.apple.systempreferences/") + pane.title);
        EXPECT_EQ(link.appName, "System Settings");
        EXPECT_EQ(link.address, pane.opens);
        EXPECT_TRUE(link.isComplete());
        EXPECT_EQ(link.placeholder, std::nullopt);
        EXPECT_EQ(link.suggestedName, pane.title);
        EXPECT_TRUE(link.typed);
        EXPECT_EQ(link.icon, IconOverride::symbol(pane.symbol));
        EXPECT_EQ(stored[i].title, pane.title);
        // The stored identifier comes without the scheme. Putting the two together has to give
        // exactly the address the template opens.
        EXPECT_EQ("x-apple.systempreferences:" + stored[i].identifier, pane.opens);
        EXPECT_EQ(stored[i].symbol, pane.symbol);
        // The version is kept with the pane, 26 for Spotlight and 13 for the others, though it
        // does not decide whether the pane is offered. As later is a std::string, the comparison
        // is of text and not of pointers.
        EXPECT_EQ(stored[i].minimumMajor, pane.title == later ? 26 : 13);
    }
    // This identifier holds a colon of its own, before icloud, and must survive whole; cutting the
    // address at its last colon would lose the pane.
    EXPECT_EQ(row("com.apple.systempreferences/iCloud").address,
              "x-apple.systempreferences:com.apple.systempreferences.AppleIDSettings:icloud");

    // The catch-all comes last, after the panes with names. It is the one settings row with a
    // blank, so it alone among them has a hint and is not complete.
    const DeepLinkTemplate& anyPane = all.back();
    EXPECT_EQ(anyPane.id(), "com.apple.systempreferences/Another pane, by its identifier");
    EXPECT_EQ(anyPane.appName, "System Settings");
    // The address already contains com.apple., so the value starts after it. Typing the whole
    // identifier would repeat that part.
    EXPECT_EQ(DeepLinkTemplate::filled(anyPane.address, {{"pane", "Mouse-Settings.extension"}}),
              "x-apple.systempreferences:com.apple.Mouse-Settings.extension");
    EXPECT_EQ(anyPane.placeholder,
              "what follows com.apple. in the pane's identifier: Mouse-Settings.extension, say");
    EXPECT_EQ(anyPane.suggestedName, "System Settings");
    EXPECT_TRUE(anyPane.typed);
    // With no particular pane known in advance, there is no symbol to show.
    EXPECT_EQ(anyPane.icon, std::nullopt);

    std::set<std::string> ids;
    // Ids must be unique over the whole catalogue, because a lookup such as row() returns the
    // first hit and would never reach a second row with the same id. insert() reports false for a
    // repeat, and the id is printed.
    for (const DeepLinkTemplate& t : all) EXPECT_TRUE(ids.insert(t.id()).second) << t.id();
    // Comparing addresses, not contents, shows that references into the catalogue stay usable from
    // one call to the next.
    EXPECT_EQ(&DeepLinkTemplates::all(), &all); // made once
}
