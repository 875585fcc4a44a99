#pragma once
// The decoded parts of a URL that links are read from: path segments and
// query items. A part that does not percent-decode (a stray "%", bytes
// that are not UTF-8) is taken as written.

#include "Support/URL.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

struct URLQueryItem {
    std::string name;
    // Absent for an item written without "=".
    std::optional<std::string> value;

    friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

namespace URLComponents {

// The path split at "/", empty pieces left out, each piece decoded on its
// own (so an encoded "/" stays inside its segment).
std::vector<std::string> pathSegments(const URL& url);

// The query split at "&", each item at its first "="; names and values
// decoded, "+" kept as a plus sign. No query, or an empty one: no items.
std::vector<URLQueryItem> queryItems(const URL& url);

// The value of the first item with exactly that name; absent when there is
// no such item or that first one has no value.
std::optional<std::string> firstValue(const URL& url, std::string_view name);

// Whether host is a subdomain, at any depth, of domain: it ends with "."
// and domain ("www.figma.com" of "figma.com", not "notfigma.com" nor
// "figma.com" itself). Compared exactly; callers lower-case first.
bool isSubdomain(std::string_view host, std::string_view domain);

// A host's first label: the first non-empty piece between dots.
std::string_view firstLabel(std::string_view host);

} // namespace URLComponents
} // namespace vellquin
