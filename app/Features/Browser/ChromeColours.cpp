#include "Features/Browser/ChromeColours.hpp"

#include "Support/Contrast.hpp"

#include <algorithm>
#include <cmath>

namespace vellquin {

namespace {

// How far the parts' grounds stand from the bar's, and the faint texts
// from the ink.
constexpr double addressShade = 0.06;
constexpr double tabShade = 0.1;
constexpr double findShade = 0.04;
constexpr double restingShare = 0.55;
constexpr double promptShare = 0.5;
// A little over what text needs, so the colours' rounding to whole bytes
// never takes them under it.
constexpr double least = Contrast::readable + 0.1;

// The theme's own red for each ink: dark on a light ground, light on a
// dark one.
const CSSColor redOnLight(0xc0 / 255.0, 0x1c / 255.0, 0x28 / 255.0, 1);
const CSSColor redOnDark(0xff / 255.0, 0x7b / 255.0, 0x63 / 255.0, 1);

bool lighter(const CSSColor& a, const CSSColor& b) { return Contrast::luminance(a) > Contrast::luminance(b); }

// The ground shaded towards the ink, as the theme shades a part; away from
// it where the ink would no longer read there.
CSSColor shaded(const CSSColor& ground, const CSSColor& ink, double share) {
    const CSSColor towards = Contrast::mixed(ground, ink, share);
    if (Contrast::ratio(ink, towards) >= least) return towards;
    return Contrast::mixed(ground, lighter(ink, ground) ? CSSColor(0, 0, 0, 1) : CSSColor(1, 1, 1, 1), share);
}

} // namespace

ChromeColours ChromeColours::of(const std::optional<CSSColor>& page, const Theme& theme) {
    const CSSColor window = Contrast::over(theme.window, CSSColor(1, 1, 1, 1));
    const CSSColor ground = page ? Contrast::over(*page, window) : window;
    const CSSColor ink = page ? Contrast::ink(ground) : Contrast::over(theme.text, ground);
    ChromeColours colours{ground, ink, shaded(ground, ink, addressShade), shaded(ground, ink, tabShade),
                          shaded(ground, ink, findShade), ink, ink, ink, ink};
    const auto faint = [&](double share, const CSSColor& on) {
        return Contrast::readableOn(Contrast::mixed(on, ink, share), on, ink, least);
    };
    colours.resting = faint(restingShare, colours.addressGround);
    colours.restingTab = faint(restingShare, ground);
    // One prompt colour for the find field and the address field.
    colours.prompt = Contrast::readableOn(faint(promptShare, colours.findGround), colours.addressGround, ink, least);
    const CSSColor red = page ? (lighter(ink, ground) ? redOnDark : redOnLight) : Contrast::over(theme.error, ground);
    colours.missed = Contrast::readableOn(red, colours.findGround, ink, least);
    return colours;
}

std::string ChromeColours::hex(const CSSColor& colour) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "#";
    for (double channel : {colour.red, colour.green, colour.blue, colour.alpha}) {
        const int value = static_cast<int>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
        text += digits[value / 16];
        text += digits[value % 16];
    }
    return text;
}

std::string ChromeColours::css(std::string_view chromeClass) const {
    std::string bar = ".";
    bar += chromeClass;
    std::string css;
    const auto rule = [&](const std::string& selectors, const CSSColor& colour, const char* property) {
        css += selectors;
        css += " { ";
        css += property;
        css += ": ";
        css += hex(colour);
        css += "; }\n";
    };
    rule(bar, ground, "background-color");
    rule(bar + " .browser-address", addressGround, "background-color");
    rule(bar + " .browser-tab.chosen", tabGround, "background-color");
    rule(bar + " .browser-find-row", findGround, "background-color");
    rule(bar + " .browser-address:not(.editing) entry text", resting, "color");
    rule(bar + " .browser-tab:not(.chosen) button.tab-title", restingTab, "color");
    rule(bar + " entry text > placeholder", prompt, "color");
    rule(bar + " .browser-find-row entry.missed, " + bar + " .browser-find-row entry.missed text, " + bar +
             " .browser-find-row label.find-missed",
         missed, "color");
    return css;
}

} // namespace vellquin
