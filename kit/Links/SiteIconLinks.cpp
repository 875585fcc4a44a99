/*
 * Finds icon addresses in a page's markup with regular expressions, not an HTML parser.
 * iconLinks() picks out the link tags, reads each one's href through attribute(), resolves it
 * against the page's address and sorts the results by rank. Match positions are byte offsets into
 * the checked UTF-8 copy, so they must be applied to that copy and not to the caller's text.
 */
#include "Links/SiteIconLinks.hpp"

#include <glib.h>

#include <algorithm>

namespace vellquin::SiteIconLinks {

namespace {

// GRegex reads UTF-8 only; other bytes become U+FFFD first.
std::string validUTF8(std::string_view text) {
    // A NUL byte counts as invalid here too, so such text takes the repair path.
    if (g_utf8_validate_len(text.data(), text.size(), nullptr)) return std::string(text);
    g_autofree gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    return std::string(valid);
}

} // namespace

// UTF-8 when the bytes are, else ISO Latin 1 (which always decodes).
std::string pageText(std::string_view bytes) {
    if (g_utf8_validate_len(bytes.data(), bytes.size(), nullptr)) return std::string(bytes);
    gsize written = 0;
    g_autofree gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "ISO-8859-1",
                                            nullptr, &written, nullptr);
    if (!converted) return {};
    // The length comes from the conversion, because a NUL byte in the page would otherwise cut the
    // text short.
    return std::string(converted, written);
}

std::optional<URL> resolved(std::string_view reference, const URL& base) {
    // The flag keeps percent escapes as written. On a page at "/docs/a.html", the reference
    // "icon.png" resolves to "/docs/icon.png" on the same host.
    g_autofree gchar* text = g_uri_resolve_relative(base.text().c_str(), std::string(reference).c_str(),
                                                    G_URI_FLAGS_ENCODED, nullptr);
    if (!text) return std::nullopt;
    return URL::parse(text);
}

std::vector<URL> iconLinks(std::string_view original, const URL& page) {
    const std::string checked = validUTF8(original);
    const std::string_view text = checked;
    g_autoptr(GRegex) pattern = g_regex_new("<link[^>]+>", G_REGEX_CASELESS, GRegexMatchFlags(0), nullptr);
    if (!pattern) return {};
    struct Ranked {
        int rank;
        URL url;
    };
    std::vector<Ranked> ranked;
    g_autoptr(GMatchInfo) match = nullptr;
    // The match info points into this text without copying it, so the checked string must outlive
    // the loop.
    g_regex_match_full(pattern, text.data(), static_cast<gssize>(text.size()), 0, GRegexMatchFlags(0), &match,
                       nullptr);
    while (match && g_match_info_matches(match)) {
        gint start = 0, end = 0;
        g_match_info_fetch_pos(match, 0, &start, &end);
        const std::string_view tag = text.substr(start, end - start);
        // The lower-case copy serves the keyword tests only; the href is read from the original
        // tag, since paths can be case-sensitive.
        std::string lower(tag);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return g_ascii_tolower(c); });
        if (lower.find("rel=") != std::string::npos && lower.find("icon") != std::string::npos) {
            if (const auto href = attribute("href", tag)) {
                const auto url = resolved(*href, page);
                const auto scheme = url ? url->schemeLowercased() : std::nullopt;
                // Drops addresses that resolve but cannot be fetched from the web, such as inline
                // "data:" images.
                if (url && scheme && scheme->starts_with("http")) {
                    // "apple-touch-icon" gives 0, a plain "icon" 1 and "shortcut icon" 2; lower
                    // ranks come first.
                    const int rank = lower.find("apple-touch-icon") != std::string::npos ? 0
                                     : lower.find("shortcut") != std::string::npos       ? 2
                                                                                         : 1;
                    ranked.push_back({rank, *url});
                }
            }
        }
        g_match_info_next(match, nullptr);
    }
    // The sort must be stable: equal ranks keep their document order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    std::vector<URL> urls;
    urls.reserve(ranked.size());
    for (auto& candidate : ranked) urls.push_back(std::move(candidate.url));
    return urls;
}

std::optional<std::string> attribute(std::string_view name, std::string_view original) {
    const std::string checked = validUTF8(original);
    const std::string_view tag = checked;
    // The name goes into the pattern unescaped, so it must hold no regex characters. Group 1 is
    // the value; unquoted and empty values do not match.
    const std::string source = std::string(name) + R"(\s*=\s*["']([^"']+)["'])";
    g_autoptr(GRegex) pattern = g_regex_new(source.c_str(), G_REGEX_CASELESS, GRegexMatchFlags(0), nullptr);
    if (!pattern) return std::nullopt;
    std::optional<std::string> value;
    g_autoptr(GMatchInfo) match = nullptr;
    if (g_regex_match_full(pattern, tag.data(), static_cast<gssize>(tag.size()), 0, GRegexMatchFlags(0), &match,
                           nullptr)) {
        gint start = 0, end = 0;
        if (g_match_info_fetch_pos(match, 1, &start, &end) && start >= 0) value = std::string(tag.substr(start, end - start));
    }
    return value;
}

} // namespace vellquin::SiteIconLinks
