#include "Support/URL.hpp"

#include "Support/Unicode.hpp"

#include <glib.h>

#include <cstring>

namespace vellquin {

namespace {
std::optional<std::string> take(gchar* part) {
    if (!part) return std::nullopt;
    std::string out(part);
    g_free(part);
    return out;
}
} // namespace

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    std::string kept(text);
    gchar* scheme = nullptr;
    gchar* userinfo = nullptr;
    gchar* host = nullptr;
    gint port = -1;
    gchar* path = nullptr;
    gchar* query = nullptr;
    gchar* fragment = nullptr;
    GError* error = nullptr;
    auto flags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS);
    if (!g_uri_split(kept.c_str(), flags, &scheme, &userinfo, &host, &port, &path, &query, &fragment, &error)) {
        g_clear_error(&error);
        return std::nullopt;
    }
    URL url;
    url.text_ = std::move(kept);
    if (scheme) {
        std::size_t length = strlen(scheme);
        url.scheme_ = url.text_.substr(0, length);
        g_free(scheme);
    }
    url.userInfo_ = take(userinfo);
    url.host_ = take(host);
    if (port >= 0) url.port_ = port;
    url.path_ = take(path).value_or("");
    url.query_ = take(query);
    url.fragment_ = take(fragment);
    return url;
}

std::optional<std::string> URL::schemeLowercased() const {
    if (!scheme_) return std::nullopt;
    std::string out = *scheme_;
    for (char& c : out) c = static_cast<char>(g_ascii_tolower(c));
    return out;
}

URL URL::fromJSON(const JSONReader& reader) {
    const std::string& text = reader.stringValue();
    auto url = parse(text);
    if (!url) reader.fail("not a URL: " + text);
    return std::move(*url);
}

} // namespace vellquin
