// The nine rows of the app-link table: hosts, copy steps, and for each app
// the conversion of its web links and the naming of the result.
#include "Links/AppLinks.hpp"
#include "Links/ServiceHosts.hpp"
#include "Links/SlackLink.hpp"
#include "Support/PercentEncoding.hpp"
#include "Support/URLComponents.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>
#include <array>

namespace vellquin {

namespace {

using Match = AppLinks::Match;
using Hints = AppLinks::Hints;
// A value read from the web link, made safe to put into the app link.
using PercentEncoding::encodeLinkValue;

// Text that does not parse as a URL gives no match, so the converters can hand over what they
// assembled without checking it themselves.
std::optional<Match> linkTo(const std::string& text) {
    if (auto url = URL::parse(text)) return Match::link(std::move(*url));
    return std::nullopt;
}

// Judges the character by its first code point; further code points in the same string are not
// looked at.
bool isNumberCharacter(const std::string& c) {
    return Unicode::isNumeric(Unicode::firstCodePoint(c));
}

// N is deduced, so lists of different lengths share this one search. The comparison is exact:
// "Track" is not "track".
template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& options) {
    return std::find(options.begin(), options.end(), text) != options.end();
}

// The order matters: a link that can be built with the workspaces at hand is returned first. Only
// when that fails is the caller told that workspaces are needed, and any other address gives no
// match.
std::optional<Match> slack(const URL& url, const Hints& hints) {
    if (auto link = SlackLink::deepLink(url, hints.slackWorkspaces)) return Match::link(std::move(*link));
    if (SlackLink::needsWorkspaces(url)) return Match::needs(AppLinks::Requirement::slackWorkspaces);
    return std::nullopt;
}

std::optional<Match> whatsApp(const URL& url, const Hints&) {
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    // The "phone" item wins over the path; without it the first path segment is taken, as in
    // "/447700900123". With neither, the source is empty and the length test below ends the
    // conversion.
    std::string source =
        URLComponents::firstValue(url, "phone").value_or(segments.empty() ? std::string() : segments.front());
    std::string digits = Unicode::numbersOnly(source);
    // At least seven digits are required: "447700" is refused, "4477009" goes on.
    if (Unicode::characterCount(digits) <= 6) return std::nullopt;
    std::string text = "whatsapp://send?phone=" + encodeLinkValue(digits);
    // An empty message is treated like an absent one, so the link gets no bare "&text=".
    if (auto message = URLComponents::firstValue(url, "text"); message && !message->empty())
        text += "&text=" + PercentEncoding::encode(*message);
    return linkTo(text);
}

std::optional<Match> figma(const URL& url, const Hints&) {
    static constexpr std::array<std::string_view, 5> kinds{"file", "design", "board", "proto", "slides"};
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    if (segments.size() < 2 || !isOneOf(segments[0], kinds)) return std::nullopt;
    std::string text = "figma://file/" + encodeLinkValue(segments[1]);
    if (auto node = URLComponents::firstValue(url, "node-id")) text += "?node-id=" + encodeLinkValue(*node);
    return linkTo(text);
}

std::optional<Match> zoom(const URL& url, const Hints&) {
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    if (segments.size() < 2 || segments[0] != "j") return std::nullopt;
    std::vector<std::string> characters = Unicode::characters(segments[1]);
    // One character that is not numeric refuses the whole link, so "/j/my-room" gives no match
    // while "/j/123456789" becomes "confno=123456789".
    if (!std::all_of(characters.begin(), characters.end(), isNumberCharacter)) return std::nullopt;
    std::string text =
        "zoommtg://" + std::string(ServiceHosts::zoomWeb) + "/join?confno=" + encodeLinkValue(segments[1]);
    // The password changes its item name from "pwd" in the web link to "pwd" in the app link only
    // by position: it must follow confno, since it is joined with "&".
    if (auto password = URLComponents::firstValue(url, "pwd")) text += "&pwd=" + encodeLinkValue(*password);
    return linkTo(text);
}

std::optional<Match> spotify(const URL& url, const Hints&) {
    static constexpr std::array<std::string_view, 6> kinds{"track", "album", "playlist", "artist", "show", "episode"};
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    // A leading segment such as "intl-de" would stand where the kind is expected. It is removed
    // before the length test, so "/intl-de/track/abc" gives "spotify:track:abc" and
    // "/intl-de/track" is refused for want of an id.
    if (!segments.empty() && segments[0].starts_with("intl-")) segments.erase(segments.begin());
    if (segments.size() < 2 || !isOneOf(segments[0], kinds)) return std::nullopt;
    return linkTo("spotify:" + segments[0] + ":" + encodeLinkValue(segments[1]));
}

std::optional<Match> telegram(const URL& url, const Hints&) {
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    if (segments.empty() || segments[0].starts_with('+')) return std::nullopt;
    // Letters, numbers and underscores are let through; a name like "some-name" is refused at the
    // hyphen. Only the first segment is checked and used, so "/name/42" resolves to "name".
    for (const std::string& c : Unicode::characters(segments[0])) {
        char32_t first = Unicode::firstCodePoint(c);
        if (!Unicode::isAlphabetic(first) && !Unicode::isNumeric(first) && c != "_") return std::nullopt;
    }
    return linkTo("tg://resolve?domain=" + encodeLinkValue(segments[0]));
}

std::optional<Match> notion(const URL& url, const Hints&) {
    // The host is dereferenced below, so an address without one has to leave here.
    if (!url.host() || url.host()->empty()) return std::nullopt;
    // Only the scheme changes; host, path and query are carried over as the URL gives them.
    std::string text = "notion://" + *url.host() + url.path();
    if (url.query()) text += "?" + *url.query();
    return linkTo(text);
}

std::optional<Match> teams(const URL& url, const Hints&) {
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    if (segments.empty() || segments[0] != "l") return std::nullopt;
    // No slashes are added after the scheme, because the path brings its own: "/l/chat/0?x=1"
    // becomes "msteams:/l/chat/0?x=1".
    std::string text = "msteams:" + url.path();
    if (url.query()) text += "?" + *url.query();
    return linkTo(text);
}

std::optional<Match> discord(const URL& url, const Hints&) {
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    if (segments.empty() || segments[0] != "channels") return std::nullopt;
    // The path is kept whole, so "/channels/1/2" keeps both ids; the query is left out.
    return linkTo("discord://" + std::string(ServiceHosts::discordWeb) + url.path());
}

// The value of a query item of the app link, prefixed.
AppLinks::Name queryName(std::string item, std::string prefix) {
    // The closure owns its item and prefix, since it is kept in a rule long after this call
    // returns. It is given the finished app link, not the web link, so the item must be one that
    // the rule's converter writes.
    return [item = std::move(item), prefix = std::move(prefix)](const URL& link,
                                                                const Hints&) -> std::optional<std::string> {
        // With "phone" and "WhatsApp +", a link holding phone=447700900123 is named "WhatsApp
        // +447700900123". Without the item there is no name.
        if (auto value = URLComponents::firstValue(link, item)) return prefix + *value;
        return std::nullopt;
    };
}

} // namespace

// Each row joins a converter to the hosts it serves and to a naming function, or nullptr where the
// link yields no name. Converter and name go together: if zoom stopped writing "confno", its row
// would lose its names. Slack has its own lambda because its names also draw on the workspaces in
// the hints.
std::vector<AppLinks::Rule> AppLinks::makeRules() {
    using namespace ServiceHosts;
    // Built from the same constant as the row's host, so the example shown to the person follows
    // the host if that changes.
    const std::string whatsAppExample = std::string(whatsAppShortLink).append("/447700900123");
    return {
        Rule{"Slack",
             "com.tinyspeck.slackmacgap",
             {},
             {std::string(slackDomain)},
             {"In Slack, right-click the channel, the person or the file you want.", "Choose Copy link.",
              "Paste it above. What it opens is read from the link."},
             slack,
             [](const URL& link, const Hints& hints) { return SlackLink::suggestedName(link, hints.slackWorkspaces); }},
        Rule{"WhatsApp",
             "net.whatsapp.WhatsApp",
             {},
             {std::string(whatsAppShortLink), std::string(whatsAppWeb)},
             {"Type " + std::string(whatsAppShortLink) +
                  "/ and the number with its country code, no + and no spaces: " + whatsAppExample + ".",
              "Or paste a link WhatsApp shared, from a chat's info screen.",
              "A message to have waiting can come with it: the screen under Into an App › WhatsApp asks for one."},
             whatsApp,
             queryName("phone", "WhatsApp +")},
        Rule{"Figma",
             "com.figma.Desktop",
             {},
             {std::string(figmaWeb)},
             {"Open the file in Figma and click Share, at the top right.", "Choose Copy link.",
              "Paste it above. The file's key is read from it."},
             figma,
             nullptr},
        Rule{"Zoom",
             "us.zoom.xos",
             {},
             {std::string(zoomWeb)},
             {"Open the meeting's invitation, in Mail or Calendar.",
              "Copy the Join link; it carries the passcode when there is one.", "Paste it above."},
             zoom,
             queryName("confno", "Zoom ")},
        Rule{
            "Spotify",
            "com.spotify.client",
            {},
            {std::string(spotifyWeb)},
            {"In Spotify, right-click a playlist, an album or a song.", "Choose Share › Copy link.", "Paste it above."},
            spotify,
            nullptr},
        Rule{"Telegram",
             "com.tdesktop.Telegram",
             {"ru.keepcoder.Telegram"},
             {std::string(telegramShortLink), std::string(telegramLongLink)},
             {"In Telegram, open the person's or the channel's info.",
              "Copy the " + std::string(telegramShortLink) + " link there, or note the @name.",
              "Paste the link above, or the @name without its @."},
             telegram,
             queryName("domain", "")},
        Rule{"Notion",
             "notion.id",
             {},
             {std::string(notionWeb), std::string(notionPublished)},
             {"Open the page in Notion and click Share, at the top right.", "Choose Copy link.", "Paste it above."},
             notion,
             nullptr},
        Rule{"Microsoft Teams",
             "com.microsoft.teams2",
             {},
             {std::string(teamsWeb)},
             {"In Teams, open the chat's or the channel's own menu, the three dots.", "Choose Copy link.",
              "Paste it above."},
             teams,
             nullptr},
        Rule{"Discord",
             "com.hnc.Discord",
             {},
             {std::string(discordWeb)},
             {"In Discord, right-click the channel.", "Choose Copy Link.",
              "Paste it above. The server and the channel are read from it."},
             discord,
             nullptr},
    };
}

} // namespace vellquin
