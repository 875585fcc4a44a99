#pragma once
// Text that reads on a coloured ground, by WCAG 2's measure: the contrast
// ratio of two colours' relative luminances, from 1 (the same) to 21
// (black on white), of which body text needs 4.5. Colours are sRGB with
// channels from 0 to 1; a translucent one is first laid over its ground.
// Pure.

#include "Support/CSSColor.hpp"

namespace vellquin::Contrast {

// What body text needs.
inline constexpr double readable = 4.5;

// WCAG 2's relative luminance of an opaque colour, 0 (black) to 1 (white).
double luminance(const CSSColor& colour);
// The contrast ratio of two opaque colours.
double ratio(const CSSColor& a, const CSSColor& b);
// The colour laid over an opaque ground, opaque.
CSSColor over(const CSSColor& colour, const CSSColor& ground);
// From `from` towards `to` by `share` (0: from, 1: to), opaque.
CSSColor mixed(const CSSColor& from, const CSSColor& to, double share);

// Black or white, whichever reads better on the ground: on any ground one
// of them reads at 4.58 or more.
CSSColor ink(const CSSColor& ground);
// `wanted` (a red for "not found", the ink made faint), moved towards
// `ink` only as far as it must to read at `least` on the ground; `ink`
// itself when even that does not.
CSSColor readableOn(const CSSColor& wanted, const CSSColor& ground, const CSSColor& ink, double least = readable);

} // namespace vellquin::Contrast
