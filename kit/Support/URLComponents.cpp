/*
 * Cuts a URL's path and query at their separators first and percent-decodes each piece afterwards,
 * so an encoded separator cannot split a piece; the host helpers work on plain text and return
 * views into it.
 */
#include "Support/URLComponents.hpp"

#include "Support/PercentEncoding.hpp"

namespace vellquin::URLComponents {

std::vector<std::string> pathSegments(const URL& url) {
    std::vector<std::string> out;
    std::string_view path = url.path();
    std::size_t start = 0;
    // For "/a//b%2Fc" the pieces are "", "a", "" and "b%2Fc"; the empty ones are skipped and the
    // result is "a", "b/c". The last piece sets start to size + 1, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.push_back(PercentEncoding::decodeOrKeep(path.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

std::vector<URLQueryItem> queryItems(const URL& url) {
    std::vector<URLQueryItem> out;
    if (!url.query() || url.query()->empty()) return out;
    std::string_view query = *url.query();
    std::size_t start = 0;
    // Empty items are kept, unlike empty path segments: "a=1&&b" gives a with "1", then an empty
    // name and b, both without a value.
    while (true) {
        std::size_t end = query.find('&', start);
        std::string_view item =
            query.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t equals = item.find('=');
        URLQueryItem parsed;
        parsed.name = PercentEncoding::decodeOrKeep(item.substr(0, equals));
        if (equals != std::string_view::npos) parsed.value = PercentEncoding::decodeOrKeep(item.substr(equals + 1));
        out.push_back(std::move(parsed));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::optional<std::string> firstValue(const URL& url, std::string_view name) {
    for (URLQueryItem& item : queryItems(url))
        if (item.name == name) return std::move(item.value);
    return std::nullopt;
}

bool isSubdomain(std::string_view host, std::string_view domain) {
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// Leading dots are skipped, so "..a.b" gives "a"; a host of dots alone gives an empty view. The
// result points into host's storage.
std::string_view firstLabel(std::string_view host) {
    while (host.starts_with('.')) host.remove_prefix(1);
    return host.substr(0, host.find('.'));
}

} // namespace vellquin::URLComponents
