#include "Links/WebAddress.hpp"

#include "Support/ReplacingOccurrences.hpp"
#include "Support/Unicode.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

namespace {

// ASCII case-insensitive search; the tags searched for have no letter whose
// Unicode folding differs from ASCII's.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
    // The needle must be given in lower case, because only the text is lowered before comparing. A
    // start beyond the end simply finds nothing.
    if (needle.empty() || text.size() < needle.size()) return std::string_view::npos;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

bool isLineBreak(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Joins the non-empty pieces of a text split by the predicate with one space.
template <class IsSeparator>
std::string collapse(const std::vector<std::string>& characters, IsSeparator isSeparator) {
    std::string out;
    bool pendingSpace = false;
    for (const std::string& c : characters) {
        if (isSeparator(c)) {
            // A separator only marks that a space is due, and only once something has been
            // written. So leading separators vanish, a run of them counts once, and trailing ones
            // are never written out.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

// Four decimal parts of 0 to 255, each without a leading zero.
std::optional<std::array<int, 4>> ipv4Parts(std::string_view host) {
    std::array<int, 4> parts{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            if (at >= host.size() || host[at] != '.') return std::nullopt;
            ++at;
        }
        std::size_t digits = 0;
        int value = 0;
        // Stopping after three digits keeps the value at 999 or less. In "1234.1.1.1" the first
        // part ends at 123, and the next round fails because it meets "4" where a dot must stand.
        while (at < host.size() && host[at] >= '0' && host[at] <= '9' && digits < 3) {
            value = value * 10 + (host[at] - '0');
            ++at;
            ++digits;
        }
        // At this point host[at - digits] is the part's first digit: "0" passes, "010" does not.
        if (digits == 0 || value > 255 || (digits > 1 && host[at - digits] == '0')) return std::nullopt;
        parts[i] = value;
    }
    // Anything left after the fourth part, such as a fifth one, means this is a name and not an
    // address.
    if (at != host.size()) return std::nullopt;
    return parts;
}

bool endsWithLabel(std::string_view host, std::string_view label) {
    // The label must follow a dot and may not be the whole host: "printer.local" matches "local",
    // while "mylocal" and "local" do not. The strict size test also keeps the index from going
    // below zero. The label must be given in lower case.
    if (host.size() <= label.size() || host[host.size() - label.size() - 1] != '.') return false;
    std::string lowered(host.substr(host.size() - label.size()));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered == label;
}

// Loopback, private-network and link-local hosts, and the names that stay on
// this computer or its network: such a server seldom has a certificate.
bool isLocalHost(std::string_view host) {
    // A URL host may carry an IPv6 literal in brackets; the tests below need it bare.
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    if (host == "localhost" || endsWithLabel(host, "localhost") || endsWithLabel(host, "local")) return true;
    if (std::optional<std::array<int, 4>> ip = ipv4Parts(host)) {
        const int a = (*ip)[0];
        const int b = (*ip)[1];
        return a == 127 || a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
               (a == 169 && b == 254) || (a == 100 && b >= 64 && b <= 127);
    }
    // Without a colon this is an ordinary name, so one that merely begins with hex letters such as
    // "fd00" is not read as IPv6 below.
    if (host.find(':') == std::string_view::npos) return false;
    // IPv6: loopback, unique local (fc00::/7) and link-local (fe80::/10).
    std::string lowered(host.substr(0, host.find('%')));
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lowered == "::1" || lowered == "0:0:0:0:0:0:0:1") return true;
    const std::size_t firstEnd = lowered.find(':');
    // An address starting with "::" has no first group to test, and a group has at most four hex
    // digits. This also ends the case where cutting at "%" left no colon, since npos is greater
    // than 4.
    if (firstEnd == 0 || firstEnd > 4) return false;
    // The masks keep just the prefix bits: fd12 & fe00 is fc00 and fe9a & ffc0 is fe80, so both
    // are local, while fec0 & ffc0 stays fec0 and is not.
    unsigned first = 0;
    for (char c : std::string_view(lowered).substr(0, firstEnd)) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit && (c < 'a' || c > 'f')) return false;
        first = first * 16 + static_cast<unsigned>(digit ? c - '0' : c - 'a' + 10);
    }
    // Only a full group counts: "fc::1" is 00fc.
    return firstEnd == 4 && ((first & 0xfe00) == 0xfc00 || (first & 0xffc0) == 0xfe80);
}

} // namespace

bool WebAddress::hasScheme(std::string_view trimmed) {
    std::size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view candidate = trimmed.substr(0, colon);
    if (candidate.starts_with("localhost")) return false;
    // A dotted name followed by a port ("example.com:8080/path") is a host:
    // taken as a scheme, it made a link nothing opens. Schemes with a dot
    // ("com.example.app:") never go on with digits alone.
    if (candidate.find('.') != std::string_view::npos) {
        std::string_view rest = trimmed.substr(colon + 1);
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        // The digits are a port only if the text ends there or a path, query or fragment follows.
        // "example.com:8080/path" stops at "/" after four digits and is a host;
        // "com.example.app:12ab" stops at "a" and stays a scheme.
        if (digits > 0 && (digits == rest.size() || rest[digits] == '/' || rest[digits] == '?' || rest[digits] == '#')) {
            return false;
        }
    }
    std::vector<std::string> characters = Unicode::characters(candidate);
    // The first character must be a letter, which is why "[::1]:8080" is not taken for a scheme
    // named "[".
    if (characters.empty() || !Unicode::isAlphabetic(Unicode::firstCodePoint(characters.front()))) return false;
    return std::all_of(characters.begin(), characters.end(), [](const std::string& c) {
        char32_t first = Unicode::firstCodePoint(c);
        return Unicode::isAlphabetic(first) || Unicode::isNumeric(first) || c == "+" || c == "-" || c == ".";
    });
}

std::optional<URL> WebAddress::normalize(std::string_view text) {
    std::string trimmed = Unicode::trimWhitespaceAndNewlines(text);
    if (trimmed.empty() || trimmed.find(' ') != std::string::npos) return std::nullopt;
    if (hasScheme(trimmed)) return URL::parse(trimmed);
    // A bracketed IPv6 literal ("[::1]:8080") is a host though it has no dot.
    if (trimmed.find('.') == std::string::npos && !trimmed.starts_with("localhost") && !trimmed.starts_with('[')) {
        return std::nullopt;
    }
    std::optional<URL> secure = URL::parse(std::string(blank) + trimmed);
    if (secure && secure->host() && isLocalHost(*secure->host())) return URL::parse("http://" + trimmed);
    return secure;
}

std::optional<std::string> WebAddress::title(std::string_view html, std::size_t limit) {
    limit = std::max<std::size_t>(limit, 1);
    std::size_t open = findIgnoringCase(html, "<title", 0);
    if (open == std::string_view::npos) return std::nullopt;
    // The 6 is the length of "<title"; searching for ">" from there steps over attributes in the
    // tag.
    std::size_t close = html.find('>', open + 6);
    if (close == std::string_view::npos) return std::nullopt;
    std::size_t end = findIgnoringCase(html, "</title", close + 1);
    if (end == std::string_view::npos) return std::nullopt;

    // The bytes are made valid UTF-8 before they are split into characters; a page cut short or in
    // another encoding may hold broken sequences.
    std::string raw = UTF8::makeValid(html.substr(close + 1, end - close - 1));
    // In this order, so that "&amp;lt;" ends as "<".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> references{{
        {"&amp;", "&"},
        {"&lt;", "<"},
        {"&gt;", ">"},
        {"&quot;", "\""},
        {"&#39;", "'"},
        {"&apos;", "'"},
        {"&nbsp;", " "},
    }};
    for (const auto& [from, to] : references) raw = replacingOccurrences(raw, from, to);

    // Line breaks go first, because joining around them can leave several spaces in a row: "a",
    // space, line break, space, "b" becomes "a" and "b" with three spaces between, which the
    // second pass makes one.
    std::vector<std::string> characters = Unicode::characters(raw);
    std::string lines =
        collapse(characters, [](const std::string& c) { return isLineBreak(Unicode::firstCodePoint(c)); });
    std::string spaced = collapse(Unicode::characters(lines), [](const std::string& c) { return c == " "; });
    std::string trimmed = Unicode::trimWhitespace(spaced);
    if (trimmed.empty()) return std::nullopt;
    if (Unicode::characterCount(trimmed) <= limit) return trimmed;
    // Trimming after the cut keeps a space from standing before the "…", which comes on top of the
    // limit: "Hello world" with a limit of 6 is cut to "Hello " and ends as "Hello…".
    return Unicode::trimWhitespace(Unicode::prefix(trimmed, limit)) + "…";
}

std::string WebAddress::suggestedName(const URL& url) {
    if (url.host() && !url.host()->empty()) {
        const std::string& host = *url.host();
        return host.starts_with("www.") ? host.substr(4) : host;
    }
    if (url.scheme()) return *url.scheme();
    return url.text();
}

} // namespace vellquin
