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

const DeepLinkTemplate& row(const char* id) {
    for (const DeepLinkTemplate& t : DeepLinkTemplates::all())
        if (t.id() == id) return t;
    throw std::runtime_error(std::string("no catalogue row ") + id);
}

} // namespace

TEST(DeepLinkTemplate, EqualWhenEveryFieldIs) {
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
    EXPECT_EQ(std::hash<DeepLinkTemplate>{}(channel), std::hash<DeepLinkTemplate>{}(DeepLinkTemplate(channel)));
    EXPECT_EQ(channel.id(), "com.tinyspeck.slackmacgap/Open a channel");
    EXPECT_FALSE(channel.isComplete());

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
        DeepLinkTemplate changed = channel;
        changes[i](changed);
        EXPECT_NE(changed, channel);
    }
}

TEST(DeepLinkTemplate, BlankNames) {
    struct Row {
        const char* address;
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

TEST(DeepLinkTemplate, Filling) {
    const char* chat = "whatsapp://send?phone={phone number}&text={message}";
    struct Row {
        const char* name;
        std::string address;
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
        EXPECT_EQ(DeepLinkTemplate::filled(row.address, row.values), row.filled);
    }
}

TEST(DeepLinkTemplate, ValuesFromAFilledAddress) {
    const char* channel = "slack://channel?team={workspace}&id={channel}";
    struct Row {
        const char* name;
        std::string templateAddress;
        std::string address;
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
        EXPECT_EQ(DeepLinkTemplate::blanks(row.templateAddress, row.address), row.values);
    }
}

TEST(DeepLinkTemplate, ReadingAndMatchingAgainstTheCatalogue) {
    struct Row {
        const char* name;
        std::string address;
        std::optional<std::string> readAs; // id of the template reading gives
        Values values;
        std::optional<std::string> matchedAs; // id of the template matching gives
    };
    const char* const channel = "com.tinyspeck.slackmacgap/Open a channel";
    const char* const anyPane = "com.apple.systempreferences/Another pane, by its identifier";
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
        ASSERT_EQ(reading.has_value(), row.readAs.has_value());
        if (reading) {
            EXPECT_EQ(reading->linkTemplate.id(), *row.readAs);
            EXPECT_EQ(reading->blanks, row.values);
        }
        auto matched = DeepLinkTemplate::matching(row.address);
        ASSERT_EQ(matched.has_value(), row.matchedAs.has_value());
        if (matched) {
            EXPECT_EQ(matched->id(), *row.matchedAs);
        }
    }
}

TEST(DeepLinkTemplates, OutsideAppRows) {
    struct Row {
        const char* appName;
        const char* bundleID;
        const char* title;
        const char* address;
        std::optional<std::string> placeholder;
        const char* suggestedName;
        bool typed;
    };
    const Row rows[] = {
        {"Slack", "com.tinyspeck.slackmacgap", "Open a channel", "slack://channel?team={workspace}&id={channel}",
         "in Slack, right-click the channel and choose Copy link", "Slack channel", false},
        {"Slack", "com.tinyspeck.slackmacgap", "Message someone", "slack://user?team={workspace}&id={person}",
         "in Slack, right-click the person and choose Copy link", "Slack message", false},
        {"Slack", "com.tinyspeck.slackmacgap", "Open a file", "slack://file?team={workspace}&id={file}",
         "in Slack, copy the file's link", "Slack file", false},
        {"Slack", "com.tinyspeck.slackmacgap", "Open a workspace", "slack://open?team={workspace}",
         "paste your workspace's web address, yourteam.slack.com", "Slack", true},
        {"WhatsApp", "net.whatsapp.WhatsApp", "Message a number", "whatsapp://send?phone={phone number}",
         "the number with its country code; a + or spaces are fine", "WhatsApp", true},
        {"WhatsApp", "net.whatsapp.WhatsApp", "Message a number, with the message ready",
         "whatsapp://send?phone={phone number}&text={message}",
         "the number, and the message to have waiting in the field", "WhatsApp", true},
        {"Figma", "com.figma.Desktop", "Open a file", "figma://file/{file key}",
         "paste the file's web address and this fills itself in", "Figma file", false},
        {"Notion", "notion.id", "Open a page", "notion://www.notion.so/{page}", "paste the page's web address",
         "Notion page", false},
        {"Zoom", "us.zoom.xos", "Join a meeting", "zoommtg://zoom.us/join?confno={meeting number}",
         "the meeting number, or paste the invitation's link", "Zoom meeting", true},
        {"Telegram", "com.tdesktop.Telegram", "Open a person or channel", "tg://resolve?domain={username}",
         "the @name without its @, or paste a t.me link", "Telegram", true},
        {"Spotify", "com.spotify.client", "Open a playlist", "spotify:playlist:{playlist id}",
         "paste the playlist's web address", "Playlist", false},
        {"Spotify", "com.spotify.client", "Open an album", "spotify:album:{album id}", "paste the album's web address",
         "Album", false},
        {"Shortcuts", "com.apple.shortcuts", "Run a shortcut", "shortcuts://run-shortcut?name={name}",
         "the shortcut's name", "Run a shortcut", true},
        {"Raycast", "com.raycast.macos", "Run a command", "raycast://extensions/{author/extension/command}",
         "author/extension/command", "Raycast command", true},
        {"Obsidian", "md.obsidian", "Open a vault", "obsidian://open?vault={vault}", "the vault's name", "Obsidian",
         true},
        {"Obsidian", "md.obsidian", "Open a note", "obsidian://open?vault={vault}&file={note}",
         "the vault's name, and the note's", "Note", true},
        {"Bear", "net.shinyfrog.bear", "Open a note", "bear://x-callback-url/open-note?title={title}",
         "the note's title", "Bear note", true},
        {"Visual Studio Code", "com.microsoft.VSCode", "Open a folder", "vscode://file/{path}", "the folder's path",
         "VS Code", true},
        {"Things", "com.culturedcode.ThingsMac", "Open Today", "things:///show?id=today", std::nullopt, "Today", true},
        {"Things", "com.culturedcode.ThingsMac", "Open the inbox", "things:///show?id=inbox", std::nullopt, "Inbox",
         true},
        {"Todoist", "com.todoist.mac.Todoist", "Open Today", "todoist://today", std::nullopt, "Todoist", true},
        {"OmniFocus", "com.omnigroup.OmniFocus4", "Open the inbox", "omnifocus:///inbox", std::nullopt, "OmniFocus",
         true},
        {"Microsoft Teams", "com.microsoft.teams2", "Chat with someone", "msteams:/l/chat/0/0?users={email}",
         "who the chat is with", "Teams", true},
        {"Discord", "com.hnc.Discord", "Open a channel", "discord://discord.com/channels/{server}/{channel}",
         "the two ids in the channel's own link", "Discord", false},
    };
    const auto& all = DeepLinkTemplates::all();
    ASSERT_GT(all.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.bundleID + std::string("/") + row.title);
        const DeepLinkTemplate expected{row.appName,     row.bundleID,      row.title, row.address,
                                        row.placeholder, row.suggestedName, row.typed, std::nullopt};
        EXPECT_EQ(all[i], expected);
        EXPECT_EQ(all[i].isComplete(), !row.placeholder.has_value());
    }
}

TEST(DeepLinkTemplates, SettingsPaneRowsAndTheLastRow) {
    struct Row {
        const char* title;
        const char* identifier;
        const char* symbol;
        int minimumMajor;
    };
    const Row panes[] = {
        {"General", "com.apple.systempreferences.GeneralSettings", "gearshape", 13},
        {"Software Update", "com.apple.Software-Update-Settings.extension", "arrow.triangle.2.circlepath", 13},
        {"Storage", "com.apple.settings.Storage", "internaldrive", 13},
        {"AirDrop & Continuity", "com.apple.AirDrop-Handoff-Settings.extension", "dot.radiowaves.left.and.right", 13},
        {"Login Items & Extensions", "com.apple.LoginItems-Settings.extension", "puzzlepiece.extension", 13},
        {"Language & Region", "com.apple.Localization-Settings.extension", "globe", 13},
        {"Date & Time", "com.apple.Date-Time-Settings.extension", "clock", 13},
        {"Sharing", "com.apple.Sharing-Settings.extension", "square.and.arrow.up", 13},
        {"Time Machine", "com.apple.Time-Machine-Settings.extension", "clock.arrow.circlepath", 13},
        {"Startup Disk", "com.apple.Startup-Disk-Settings.extension", "externaldrive", 13},
        {"Touch ID & Password", "com.apple.Touch-ID-Settings.extension", "touchid", 13},
        {"Apple Intelligence & Siri", "com.apple.Siri-Settings.extension", "sparkles", 13},
        {"Battery", "com.apple.Battery-Settings.extension", "battery.100", 13},
        {"iCloud", "com.apple.systempreferences.AppleIDSettings:icloud", "icloud", 13},
        {"Users & Groups", "com.apple.Users-Groups-Settings.extension", "person.2", 13},
        {"Keyboard", "com.apple.Keyboard-Settings.extension", "keyboard", 13},
        {"Internet Accounts", "com.apple.Internet-Accounts-Settings.extension", "at", 13},
        {"Wi-Fi", "com.apple.wifi-settings-extension", "wifi", 13},
        {"Screen Time", "com.apple.Screen-Time-Settings.extension", "hourglass", 13},
        {"Network", "com.apple.Network-Settings.extension", "network", 13},
        {"Sound", "com.apple.Sound-Settings.extension", "speaker.wave.2", 13},
        {"Privacy & Security", "com.apple.settings.PrivacySecurity.extension", "hand.raised", 13},
        {"Wallpaper", "com.apple.Wallpaper-Settings.extension", "photo", 13},
        {"Spotlight", "com.apple.Spotlight-Settings.extension", "magnifyingglass", 26},
        {"Game Center", "com.apple.Game-Center-Settings.extension", "gamecontroller", 13},
        {"Menu Bar", "com.apple.ControlCenter-Settings.extension", "menubar.rectangle", 13},
        {"Appearance", "com.apple.Appearance-Settings.extension", "circle.lefthalf.filled", 13},
        {"Bluetooth", "com.apple.Bluetooth-Settings.extension", "b.circle", 13},
        {"Accessibility", "com.apple.Accessibility-Settings.extension", "accessibility", 13},
        {"Trackpad", "com.apple.Trackpad-Settings.extension", "rectangle.and.hand.point.up.left", 13},
        {"Displays", "com.apple.Displays-Settings.extension", "display", 13},
        {"Notifications", "com.apple.Notifications-Settings.extension", "bell", 13},
        {"Lock Screen", "com.apple.Lock-Screen-Settings.extension", "lock", 13},
        {"Wallet & Apple Pay", "com.apple.WalletSettingsExtension", "creditcard", 13},
        {"Focus", "com.apple.Focus-Settings.extension", "moon", 13},
        {"Desktop & Dock", "com.apple.Desktop-Settings.extension", "dock.rectangle", 13},
        {"Printers & Scanners", "com.apple.Print-Scan-Settings.extension", "printer", 13},
    };
    const auto& all = DeepLinkTemplates::all();
    // Every pane is kept here: the other platform's version filter means
    // nothing on Linux.
    ASSERT_EQ(all.size(), 24 + std::size(panes) + 1);
    ASSERT_EQ(DeepLinkTemplates::systemSettingsPanes().size(), std::size(panes));
    for (std::size_t i = 0; i < std::size(panes); ++i) {
        const Row& pane = panes[i];
        SCOPED_TRACE(pane.title);
        const auto& stored = DeepLinkTemplates::systemSettingsPanes()[i];
        EXPECT_EQ(stored.title, pane.title);
        EXPECT_EQ(stored.identifier, pane.identifier);
        EXPECT_EQ(stored.symbol, pane.symbol);
        EXPECT_EQ(stored.minimumMajor, pane.minimumMajor);
        const DeepLinkTemplate expected{"System Settings",
                                        "com.apple.systempreferences",
                                        pane.title,
                                        std::string("x-apple.systempreferences:") + pane.identifier,
                                        std::nullopt,
                                        pane.title,
                                        true,
                                        IconOverride::symbol(pane.symbol)};
        EXPECT_EQ(all[24 + i], expected);
    }
    EXPECT_EQ(all[24 + 23].title, "Spotlight");
    EXPECT_EQ(row("com.apple.systempreferences/iCloud").address,
              "x-apple.systempreferences:com.apple.systempreferences.AppleIDSettings:icloud");

    const DeepLinkTemplate last{"System Settings",
                                "com.apple.systempreferences",
                                "Another pane, by its identifier",
                                "x-apple.systempreferences:com.apple.{pane}",
                                "what follows com.apple. in the pane's identifier: Mouse-Settings.extension, say",
                                "System Settings",
                                true,
                                std::nullopt};
    EXPECT_EQ(all.back(), last);

    std::set<std::string> ids;
    for (const DeepLinkTemplate& t : all) EXPECT_TRUE(ids.insert(t.id()).second) << t.id();
    EXPECT_EQ(&DeepLinkTemplates::all(), &all); // made once
}
