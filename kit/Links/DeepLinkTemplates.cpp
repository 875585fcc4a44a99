/*
 * Holds the catalogue of link templates. makeAll() joins the written-out rows for outside apps,
 * one complete link for each settings pane, and last a settings template whose pane is left blank.
 * all() builds that list on first use and hands out the same vector afterwards; offeredHere()
 * keeps a second list, copied from it without the settings app's entries. The lookups in
 * DeepLinkTemplate search all(), so a settings address is still recognised even though its
 * template is not offered.
 */
#include "Links/DeepLinkTemplates.hpp"

#include "Links/ServiceHosts.hpp"

#include <optional>
#include <string_view>

namespace vellquin {

namespace {

// The other platform's settings app: its panes open nowhere here.
constexpr std::string_view settingsApp = "com.apple.systempreferences";

// Makes a template without an icon; the pane entries in makeAll() fill the struct directly because
// they carry one. The values go in by position and must follow the member order of
// DeepLinkTemplate: several neighbours are strings, so two swapped ones would still compile. A
// nullopt placeholder makes the row a complete link, which matching() can find but reading()
// passes over.
DeepLinkTemplate row(std::string appName, std::string bundleID, std::string title, std::string address,
                     std::optional<std::string> placeholder, std::string suggestedName, bool typed) {
    return DeepLinkTemplate{std::move(appName),
                            std::move(bundleID),
                            std::move(title),
                            std::move(address),
                            std::move(placeholder),
                            std::move(suggestedName),
                            typed,
                            std::nullopt};
}

// The text in braces is more than a label: it is the key under which filled() looks up the value,
// and an ending of "number" keeps only the digits. "123 456 789" for "meeting number" therefore
// ends up as "confno=123456789". Renaming a blank changes the keys callers must supply. Titles
// must differ within one app, since the identity is bundle identifier plus title; "Open a note"
// may appear under both Obsidian and Bear because their identifiers differ.
std::vector<DeepLinkTemplate> core() {
    return {
        row("Slack", "com.tinyspeck.slackmacgap", "Open a channel", "slack://channel?team={workspace}&id={channel}",
            "in Slack, right-click the channel and choose Copy link", "Slack channel", false), // 1
        row("Slack", "com.tinyspeck.slackmacgap", "Message someone", "slack://user?team={workspace}&id={person}",
            "in Slack, right-click the person and choose Copy link", "Slack message", false), // 2
        row("Slack", "com.tinyspeck.slackmacgap", "Open a file", "slack://file?team={workspace}&id={file}",
            "in Slack, copy the file's link", "Slack file", false), // 3
        row("Slack", "com.tinyspeck.slackmacgap", "Open a workspace", "slack://open?team={workspace}",
            "paste your workspace's web address, " + std::string(ServiceHosts::slackExampleWorkspace), "Slack",
            true), // 4
        row("WhatsApp", "net.whatsapp.WhatsApp", "Message a number", "whatsapp://send?phone={phone number}",
            "the number with its country code; a + or spaces are fine", "WhatsApp", true), // 5
        row("WhatsApp", "net.whatsapp.WhatsApp", "Message a number, with the message ready",
            "whatsapp://send?phone={phone number}&text={message}",
            "the number, and the message to have waiting in the field", "WhatsApp", true), // 6
        row("Figma", "com.figma.Desktop", "Open a file", "figma://file/{file key}",
            "paste the file's web address and this fills itself in", "Figma file", false), // 7
        row("Notion", "notion.id", "Open a page", "notion://" + std::string(ServiceHosts::notionAppHost) + "/{page}",
            "paste the page's web address", "Notion page", false), // 8
        row("Zoom", "us.zoom.xos", "Join a meeting",
            "zoommtg://" + std::string(ServiceHosts::zoomWeb) + "/join?confno={meeting number}",
            "the meeting number, or paste the invitation's link", "Zoom meeting", true), // 9
        row("Telegram", "com.tdesktop.Telegram", "Open a person or channel", "tg://resolve?domain={username}",
            "the @name without its @, or paste a " + std::string(ServiceHosts::telegramShortLink) + " link", "Telegram",
            true), // 10
        row("Spotify", "com.spotify.client", "Open a playlist", "spotify:playlist:{playlist id}",
            "paste the playlist's web address", "Playlist", false), // 11
        row("Spotify", "com.spotify.client", "Open an album", "spotify:album:{album id}",
            "paste the album's web address", "Album", false), // 12
        row("Shortcuts", "com.apple.shortcuts", "Run a shortcut", "shortcuts://run-shortcut?name={name}",
            "the shortcut's name", "Run a shortcut", true), // 13
        row("Raycast", "com.raycast.macos", "Run a command", "raycast://extensions/{author/extension/command}",
            "author/extension/command", "Raycast command", true), // 14
        row("Obsidian", "md.obsidian", "Open a vault", "obsidian://open?vault={vault}", "the vault's name", "Obsidian",
            true), // 15
        row("Obsidian", "md.obsidian", "Open a note", "obsidian://open?vault={vault}&file={note}",
            "the vault's name, and the note's", "Note", true), // 16
        row("Bear", "net.shinyfrog.bear", "Open a note", "bear://x-callback-url/open-note?title={title}",
            "the note's title", "Bear note", true), // 17
        row("Visual Studio Code", "com.microsoft.VSCode", "Open a folder", "vscode://file/{path}", "the folder's path",
            "VS Code", true), // 18
        row("Things", "com.culturedcode.ThingsMac", "Open Today", "things:///show?id=today", std::nullopt, "Today",
            true), // 19
        row("Things", "com.culturedcode.ThingsMac", "Open the inbox", "things:///show?id=inbox", std::nullopt, "Inbox",
            true),                                                                                                 // 20
        row("Todoist", "com.todoist.mac.Todoist", "Open Today", "todoist://today", std::nullopt, "Todoist", true), // 21
        row("OmniFocus", "com.omnigroup.OmniFocus4", "Open the inbox", "omnifocus:///inbox", std::nullopt, "OmniFocus",
            true), // 22
        row("Microsoft Teams", "com.microsoft.teams2", "Chat with someone", "msteams:/l/chat/0/0?users={email}",
            "who the chat is with", "Teams", true), // 23
        row("Discord", "com.hnc.Discord", "Open a channel",
            "discord://" + std::string(ServiceHosts::discordWeb) + "/channels/{server}/{channel}",
            "the two ids in the channel's own link", "Discord", false), // 24
    };
}

std::vector<DeepLinkTemplate> makeAll() {
    std::vector<DeepLinkTemplate> all = core();
    for (const DeepLinkTemplates::SettingsPane& pane : DeepLinkTemplates::systemSettingsPanes()) {
        // The pane's title serves as both the template's title and its suggested name. Wi-Fi, for
        // one, becomes the complete link
        // "x-apple.systempreferences:com.apple.wifi-settings-extension".
        all.push_back(DeepLinkTemplate{"System Settings", std::string(settingsApp), pane.title,
                                       "x-apple.systempreferences:" + pane.identifier, std::nullopt, pane.title, true,
                                       IconOverride::symbol(pane.symbol)});
    }
    // "com.apple." is part of the literal text, so the value must leave it out or it would appear
    // twice. This template also fits the addresses of the panes added above: reading() gives
    // "Battery-Settings.extension" as the pane for the Battery link, while matching() finds the
    // Battery entry itself. A caller that wants the named entry has to ask matching() first.
    all.push_back(row("System Settings", std::string(settingsApp), "Another pane, by its identifier",
                      "x-apple.systempreferences:com.apple.{pane}",
                      "what follows com.apple. in the pane's identifier: Mouse-Settings.extension, say",
                      "System Settings", true));
    return all;
}

} // namespace

const std::vector<DeepLinkTemplates::SettingsPane>& DeepLinkTemplates::systemSettingsPanes() {
    // Each identifier is written in full, because makeAll() puts nothing but the scheme and its
    // colon before it. Titles must be unique here, as every pane gets the same bundle identifier
    // and the title alone tells their identities apart. The order of this list is also the order
    // of the panes in the catalogue.
    static const std::vector<SettingsPane> panes{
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
    return panes;
}

const std::vector<DeepLinkTemplate>& DeepLinkTemplates::all() {
    // The first call runs makeAll(), which in turn calls systemSettingsPanes(). Neither may call
    // all() again, since re-entering the initialisation of a local static is undefined behaviour.
    // The vector stays unchanged afterwards, so references and pointers to its entries remain
    // valid.
    static const std::vector<DeepLinkTemplate> all = makeAll();
    return all;
}

const std::vector<DeepLinkTemplate>& DeepLinkTemplates::offeredHere() {
    // The entries are copies, so the same template has a different address in this list than in
    // all(); compare by value or by id(), not by pointer.
    static const std::vector<DeepLinkTemplate> offered = [] {
        std::vector<DeepLinkTemplate> kept;
        for (const DeepLinkTemplate& t : all()) {
            // Tested on the bundle identifier, which drops the pane links and the row with the
            // open pane alike. The Shortcuts row has another identifier and stays.
            if (t.bundleID != settingsApp) kept.push_back(t);
        }
        return kept;
    }();
    return offered;
}

} // namespace vellquin
