#pragma once
// The colours of the browser's bar: its ground (a page's own colour, else
// the theme's window colour), the ink on it, and the texts made from the
// ink (the address at rest, a field's prompt, the find row's "Not found",
// the other tabs' titles) and the shades of its parts, each text reading at
// 4.5:1 or more on its ground whatever colour the page chose
// (Support/Contrast). On a page's colour the ink is black or white,
// whichever reads better; on the theme's own ground it is the theme's text
// colour. Pure.

#include "Support/CSSColor.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

struct ChromeColours {
    // The theme's colours the bar falls back on, and lies over where a
    // page's colour is translucent.
    struct Theme {
        CSSColor window;
        CSSColor text;
        CSSColor error;
    };

    CSSColor ground;
    CSSColor ink;
    // Shades of the ground that set parts apart: the address field, the
    // chosen tab, the find row.
    CSSColor addressGround;
    CSSColor tabGround;
    CSSColor findGround;
    // The address while it is not being typed in, and the titles of the
    // tabs not chosen: fainter than the ink.
    CSSColor resting;
    CSSColor restingTab;
    // A field's prompt ("Find on page").
    CSSColor prompt;
    // "Not found", and a field's text that found nothing.
    CSSColor missed;

    static ChromeColours of(const std::optional<CSSColor>& page, const Theme& theme);

    // The style rules that paint them, for the bar with that style class
    // (each bar has its own) and what is inside it.
    std::string css(std::string_view chromeClass) const;

    // "#rrggbbaa", channels clamped.
    static std::string hex(const CSSColor& colour);
};

} // namespace vellquin
