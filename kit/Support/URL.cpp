#include "Support/URL.hpp"

#include "Support/Unicode.hpp"

#include <glib.h>

#include <cstring>

namespace vellquin {

namespace {
std::optional<std::string> copied(const gchar* part) {
    if (!part) return std::nullopt;
    return std::string(part);
}

// The text as a refusal quotes it: whole, its control characters escaped as
// JSON writes them. A NUL left in would end the sentence where it stands,
// since a refusal is read as a C string on its way to the assistant.
std::string escapedControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            static constexpr char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    std::string kept(text);
    g_autofree gchar* scheme = nullptr;
    g_autofree gchar* userinfo = nullptr;
    g_autofree gchar* host = nullptr;
    gint port = -1;
    g_autofree gchar* path = nullptr;
    g_autofree gchar* query = nullptr;
    g_autofree gchar* fragment = nullptr;
    auto flags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS);
    if (!g_uri_split(kept.c_str(), flags, &scheme, &userinfo, &host, &port, &path, &query, &fragment, nullptr)) {
        return std::nullopt;
    }
    URL url;
    url.text_ = std::move(kept);
    if (scheme) {
        std::size_t length = strlen(scheme);
        url.scheme_ = url.text_.substr(0, length);
    }
    url.userInfo_ = copied(userinfo);
    url.host_ = copied(host);
    if (port >= 0) url.port_ = port;
    url.path_ = copied(path).value_or("");
    url.query_ = copied(query);
    url.fragment_ = copied(fragment);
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
    if (!url) reader.fail("not a URL: " + escapedControls(text));
    return std::move(*url);
}

} // namespace vellquin
