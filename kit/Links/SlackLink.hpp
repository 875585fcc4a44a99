#pragma once
// The chat service's web links turned into the chat app's own links.
//
// Web-client links (the client host, "/client/<team>/<conversation>") carry
// their team identifier. Workspace links (a workspace's subdomain of the web
// domain, "/archives/<id>", "/team/<id>", "/messages/<id>", "/files/...")
// name the workspace by subdomain, so its team identifier must be found
// among the known workspaces. App links:
//
//   slack://open?team=T            the workspace
//   slack://channel?team=T&id=I    a conversation
//   slack://user?team=T&id=I       a person (I begins with "U" or "W")
//   slack://file?team=T&id=I       a file
//
// Identifiers read from a web link are percent-encoded when put into an app
// link, so a decoded "&" or "#" cannot add fields to it.

#include "Links/SlackWorkspace.hpp"
#include "Support/URL.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct SlackLink {
    // A web-client link's app link; nothing for any other link.
    static std::optional<URL> deepLink(const URL& url);
    // A web-client link's app link, or else a workspace link's, when its
    // workspace is among those given.
    static std::optional<URL> deepLink(const URL& url, const std::vector<SlackWorkspace>& workspaces);
    // The first known workspace whose domain (case ignored) is the link's
    // subdomain.
    static std::optional<SlackWorkspace> workspace(const URL& url, const std::vector<SlackWorkspace>& workspaces);
    // Whether the link is a workspace link of a kind that converts once its
    // workspace is known. Looks at no workspace list.
    static bool needsWorkspaces(const URL& url);
    // For an app link: the workspace's name (else "Slack") with " Message",
    // " File" or " Channel" by the link's kind; nothing for another scheme.
    static std::optional<std::string> suggestedName(const URL& link, const std::vector<SlackWorkspace>& workspaces);

    // At least 6 characters, each an upper-case letter or a number.
    static bool isID(std::string_view text);
    // "user" for an ID beginning with "U" or "W", else "channel".
    static std::string_view verb(std::string_view id);
};

} // namespace vellquin
