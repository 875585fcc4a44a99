/*
 * Takes the shortcut's name out of a run link, giving up at the first part that has another form.
 */
#include "Links/AppleShortcutLink.hpp"

#include "Support/URLComponents.hpp"
#include "Support/Unicode.hpp"

namespace vellquin {

std::optional<std::string> AppleShortcutLink::name(const URL& url) {
    if (url.schemeLowercased() != "shortcuts") return std::nullopt;
    if (!url.host() || Unicode::lowercased(*url.host()) != "run-shortcut") return std::nullopt;
    if (!url.path().empty() && url.path() != "/") return std::nullopt;
    std::vector<URLQueryItem> items = URLComponents::queryItems(url);
    // A second item, as in "name=A&input=B", makes this return nothing.
    if (items.size() != 1 || items[0].name != "name") return std::nullopt;
    if (!items[0].value || items[0].value->empty()) return std::nullopt;
    return items[0].value;
}

} // namespace vellquin
