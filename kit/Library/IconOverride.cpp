#include "Library/IconOverride.hpp"

#include "Support/Unicode.hpp"

#include <algorithm>

namespace vellquin {

namespace {
bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
} // namespace

IconOverride IconOverride::symbol(std::string name) {
    return IconOverride(Kind::symbol, std::move(name), std::nullopt);
}

IconOverride IconOverride::emoji(std::string text) {
    return IconOverride(Kind::emoji, std::move(text), std::nullopt);
}

IconOverride IconOverride::image(URL address) {
    return IconOverride(Kind::image, {}, std::move(address));
}

std::optional<IconOverride> IconOverride::parse(std::string_view text, const SymbolTest& hasSymbol) {
    std::string trimmed = Unicode::trimWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    // Only an address that will be fetched as a picture is taken for one:
    // "httpx:" or a host-less "http:" would be a picture that never shows.
    if (auto url = URL::parse(trimmed)) {
        auto scheme = url->schemeLowercased();
        if ((scheme == "http" || scheme == "https") && url->host() && !url->host()->empty()) return image(*url);
    }
    if (hasSymbol && hasSymbol(trimmed)) return symbol(trimmed);
    return emoji(Unicode::prefix(trimmed, textLimit));
}

bool IconOverride::takesColour() const {
    switch (kind_) {
    case Kind::symbol: return true;
    case Kind::emoji: return isASCII(text_);
    case Kind::image: return false;
    }
    return false;
}

IconOverride IconOverride::fromJSON(const JSONReader& reader) {
    std::string value = reader.get<std::string>("value");
    switch (reader.get<Kind>("kind")) {
    case Kind::symbol: return symbol(std::move(value));
    case Kind::emoji: return emoji(std::move(value));
    case Kind::image: break;
    }
    // Only a web address is fetched for a picture: the scheme must be http
    // or https itself, not merely begin with "http".
    auto url = URL::parse(value);
    auto scheme = url ? url->schemeLowercased() : std::nullopt;
    if (!scheme || (*scheme != "http" && *scheme != "https")) reader.failAt("value", "not a web address: " + value);
    return image(std::move(*url));
}

Json IconOverride::toJSON() const {
    return Json{{"kind", std::string(rawValue(kind_))}, {"value", url_ ? url_->text() : text_}};
}

} // namespace vellquin
