#pragma once
// An icon the person chose for a shortcut in place of its target's own: a
// system symbol by name, an emoji or a few letters, or a picture on the web.

#include "Support/Hashing.hpp"
#include "Support/JSONReader.hpp"
#include "Support/RawValue.hpp"
#include "Support/URL.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace vellquin {

class IconOverride {
public:
    // Its raw values are the "kind" texts of the JSON form.
    enum class Kind { symbol, emoji, image };

    // The characters a text icon is meant to hold; reading and writing
    // neither check nor cut it.
    static constexpr int textLimit = 3;

    static IconOverride symbol(std::string name);
    static IconOverride emoji(std::string text);
    static IconOverride image(URL address);

    Kind kind() const { return kind_; }
    // The symbol's name or the text; empty for a picture.
    const std::string& text() const { return text_; }
    // The picture's address; absent for a symbol or a text.
    const std::optional<URL>& imageURL() const { return url_; }

    // Whether the system has a symbol of this exact name.
    using SymbolTest = std::function<bool(std::string_view name)>;

    // Icon text as the person typed or picked it, trimmed of spaces and
    // tabs: an http or https address with a host is a picture, a name the
    // system has a symbol of is that symbol, anything else is its first
    // three characters. Nothing when the text is blank.
    static std::optional<IconOverride> parse(std::string_view text, const SymbolTest& hasSymbol);

    // Whether a colour tint can apply: a symbol, or a text of ASCII only.
    bool takesColour() const;

    static IconOverride fromJSON(const JSONReader& reader);
    Json toJSON() const;

    auto hashedFields() const { return std::tie(kind_, text_, url_); }
    friend bool operator==(const IconOverride&, const IconOverride&) = default;

private:
    IconOverride(Kind kind, std::string text, std::optional<URL> url)
        : kind_(kind), text_(std::move(text)), url_(std::move(url)) {}
    Kind kind_;
    std::string text_;
    std::optional<URL> url_;
};

template <>
struct RawValueCases<IconOverride::Kind> {
    static constexpr std::string_view typeName = "Kind";
    static constexpr std::array<std::pair<IconOverride::Kind, std::string_view>, 3> cases{{
        {IconOverride::Kind::symbol, "symbol"},
        {IconOverride::Kind::emoji, "emoji"},
        {IconOverride::Kind::image, "image"},
    }};
};

} // namespace vellquin
