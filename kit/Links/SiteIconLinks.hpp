#pragma once
// Where a web page says its site's icons are: the <link> tags of its first
// bytes. The page comes from the network, so any bytes may arrive.

#include "Support/URL.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin::SiteIconLinks {

// The page's bytes as text: UTF-8 when they are, else ISO Latin 1 (which
// always decodes).
std::string pageText(std::string_view bytes);
// The reference resolved against the page's address; none when it does not
// resolve to an address.
std::optional<URL> resolved(std::string_view reference, const URL& base);
// The icon addresses a page declares, best first: "apple-touch-icon"
// links, then other icon links, then "shortcut" ones, each group in
// document order; only addresses whose scheme begins with "http".
std::vector<URL> iconLinks(std::string_view text, const URL& page);
// The quoted value of one attribute of one tag, none without one.
std::optional<std::string> attribute(std::string_view name, std::string_view tag);

} // namespace vellquin::SiteIconLinks
