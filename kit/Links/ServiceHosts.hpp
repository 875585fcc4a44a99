#pragma once
// The web hosts of the outside services whose links the catalogues know,
// in one place: the deep-link catalogue writes some of them into app links
// and placeholders, and the app-link rules match web links against them.
// Lower-case, as host matching expects.

#include <string_view>

namespace vellquin::ServiceHosts {

// The chat service: its web domain, whose subdomains are workspaces, and the
// web client's host (a subdomain that is no workspace).
inline constexpr std::string_view slackDomain = "slack.com";
inline constexpr std::string_view slackClient = "app.slack.com";
inline constexpr std::string_view slackExampleWorkspace = "yourteam.slack.com";

inline constexpr std::string_view whatsAppShortLink = "wa.me";
inline constexpr std::string_view whatsAppWeb = "whatsapp.com";
inline constexpr std::string_view figmaWeb = "figma.com";
inline constexpr std::string_view zoomWeb = "zoom.us";
inline constexpr std::string_view spotifyWeb = "open.spotify.com";
inline constexpr std::string_view telegramShortLink = "t.me";
inline constexpr std::string_view telegramLongLink = "telegram.me";
// Matched with every subdomain; the app links name the web host itself.
inline constexpr std::string_view notionWeb = "notion.so";
inline constexpr std::string_view notionAppHost = "www.notion.so";
inline constexpr std::string_view notionPublished = "notion.site";
inline constexpr std::string_view teamsWeb = "teams.microsoft.com";
inline constexpr std::string_view discordWeb = "discord.com";

} // namespace vellquin::ServiceHosts
