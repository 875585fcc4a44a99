/*
 * Rewrites chat web links as app links from their host and path segments. The longer deepLink()
 * tries the web-client form first, since that carries its team identifier, and only then finds the
 * workspace by subdomain. needsWorkspaces() applies the same host test without a list, so a caller
 * can ask beforehand whether a list could help. Hosts are lower-cased before any comparison.
 */
#include "Links/SlackLink.hpp"

#include "Links/ServiceHosts.hpp"
#include "Support/PercentEncoding.hpp"
#include "Support/URLComponents.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>
#include <array>

namespace vellquin {

namespace {

std::optional<std::string> lowercasedHost(const URL& url) {
    if (!url.host() || url.host()->empty()) return std::nullopt;
    return Unicode::lowercased(*url.host());
}

using PercentEncoding::encodeLinkValue;

// The web client's host is itself a subdomain of the service; without the second test, "app" would
// be looked up as a workspace.
bool isWorkspaceHost(std::string_view host) {
    return URLComponents::isSubdomain(host, ServiceHosts::slackDomain) && host != ServiceHosts::slackClient;
}

std::optional<URL> link(std::string_view verb, std::string_view team, std::optional<std::string_view> id) {
    std::string text = "slack://" + std::string(verb) + "?team=" + encodeLinkValue(team);
    if (id) text += "&id=" + encodeLinkValue(*id);
    return URL::parse(text);
}

} // namespace

// Counts characters, not bytes. "C024BE7LH" passes; "threads" is long enough but fails for its
// lower-case letters.
bool SlackLink::isID(std::string_view text) {
    std::vector<std::string> characters = Unicode::characters(text);
    if (characters.size() < 6) return false;
    return std::all_of(characters.begin(), characters.end(), [](const std::string& c) {
        return Unicode::isUppercaseCharacter(c) || Unicode::isNumeric(Unicode::firstCodePoint(c));
    });
}

std::string_view SlackLink::verb(std::string_view id) {
    return (id.starts_with('U') || id.starts_with('W')) ? "user" : "channel";
}

std::optional<URL> SlackLink::deepLink(const URL& url) {
    auto host = lowercasedHost(url);
    if (!host || *host != ServiceHosts::slackClient) return std::nullopt;
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    if (segments.size() < 2 || segments[0] != "client" || !segments[1].starts_with('T')) return std::nullopt;
    const std::string& team = segments[1];
    // "/client/T024BE7LH/C024BE7LH" opens the conversation, while "/client/T024BE7LH/threads" has
    // no identifier third and opens just the workspace.
    if (segments.size() >= 3 && isID(segments[2])) return link(verb(segments[2]), team, segments[2]);
    return link("open", team, std::nullopt);
}

std::optional<SlackWorkspace> SlackLink::workspace(const URL& url, const std::vector<SlackWorkspace>& workspaces) {
    auto host = lowercasedHost(url);
    if (!host || !isWorkspaceHost(*host)) return std::nullopt;
    std::string_view subdomain = URLComponents::firstLabel(*host);
    // The host is already lower-cased, so only the stored domain needs folding here.
    for (const SlackWorkspace& workspace : workspaces)
        if (Unicode::lowercased(workspace.domain) == subdomain) return workspace;
    return std::nullopt;
}

std::optional<URL> SlackLink::deepLink(const URL& url, const std::vector<SlackWorkspace>& workspaces) {
    if (auto client = deepLink(url)) return client;
    auto known = workspace(url, workspaces);
    if (!known) return std::nullopt;
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    // A bare workspace address names no conversation, so it opens the workspace.
    if (segments.empty()) return link("open", known->id, std::nullopt);
    const std::string& first = segments[0];
    if (first == "archives" || first == "team" || first == "messages") {
        if (segments.size() < 2 || !isID(segments[1])) return std::nullopt;
        // The verb follows the identifier, not the path word. Later segments are not carried over:
        // "/archives/C024BE7LH/p1700" gives the conversation alone.
        return link(verb(segments[1]), known->id, segments[1]);
    }
    if (first == "files") {
        // The file's identifier has no fixed place, so every segment is tried. In
        // "/files/U024BE7LH/F024BE7LH/plan.pdf" the person's identifier is passed over for its
        // first letter.
        for (const std::string& segment : segments)
            if (segment.starts_with('F') && isID(segment)) return link("file", known->id, segment);
    }
    return std::nullopt;
}

bool SlackLink::needsWorkspaces(const URL& url) {
    auto host = lowercasedHost(url);
    if (!host || !isWorkspaceHost(*host)) return false;
    std::vector<std::string> segments = URLComponents::pathSegments(url);
    if (segments.empty()) return true;
    // Keep this list in step with the branches of deepLink(). Just the first segment is looked at,
    // so "/archives" alone answers true although it converts to nothing.
    static constexpr std::array<std::string_view, 4> kinds{"archives", "team", "messages", "files"};
    return std::find(kinds.begin(), kinds.end(), segments[0]) != kinds.end();
}

std::optional<std::string> SlackLink::suggestedName(const URL& link, const std::vector<SlackWorkspace>& workspaces) {
    if (link.scheme() != "slack") return std::nullopt;
    std::string base = "Slack";
    if (auto team = URLComponents::firstValue(link, "team")) {
        for (const SlackWorkspace& workspace : workspaces) {
            if (workspace.id == *team) {
                base = workspace.name;
                break;
            }
        }
    }
    // In an app link the verb stands where a host would, so the host tells the kind; "open" falls
    // through to the bare name.
    const std::string host = link.host().value_or("");
    if (host == "user") return base + " Message";
    if (host == "file") return base + " File";
    if (host == "channel") return base + " Channel";
    return base;
}

} // namespace vellquin
