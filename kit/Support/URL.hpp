#pragma once
// A URL that keeps its text exactly as written. Components come from GLib's
// g_uri_split (encoded, no DNS rules, so relative references read too); the
// scheme is cut from the kept text, because GLib lower-cases it.

#include "Support/JSONReader.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class URL {
public:
    // Nothing for an empty text or one that GLib's parser refuses.
    static std::optional<URL> parse(std::string_view text);

    // The whole text as written.
    const std::string& text() const { return text_; }
    // The scheme as written (case kept), absent for a relative reference.
    const std::optional<std::string>& scheme() const { return scheme_; }
    // Lower-cased scheme, for comparisons.
    std::optional<std::string> schemeLowercased() const;
    // The host as it stands in the text (still percent-encoded), if any.
    const std::optional<std::string>& host() const { return host_; }
    const std::optional<std::string>& userInfo() const { return userInfo_; }
    std::optional<int> port() const { return port_; }
    // The path as written, possibly empty.
    const std::string& path() const { return path_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // JSON form: the text as a string. A text the parser refuses fails with
    // "not a URL: " and the text, its control characters (a NUL) escaped.
    static URL fromJSON(const JSONReader& reader);
    Json toJSON() const { return text_; }

    friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

private:
    std::string text_;
    std::optional<std::string> scheme_;
    std::optional<std::string> userInfo_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

} // namespace vellquin

template <>
struct std::hash<vellquin::URL> {
    std::size_t operator()(const vellquin::URL& u) const noexcept { return std::hash<std::string>{}(u.text()); }
};
