#pragma once
// Pictures from the network or the icon cache, decoded into Cairo image
// surfaces (ARGB32, premultiplied) and written back as PNG.
//
// Decoding goes through GdkPixbuf, so every format its loaders read is
// accepted (PNG, ICO, GIF, JPEG, SVG, ...). A picture that declares more
// than largestSide pixels on a side is refused as soon as its header says
// so, before its pixels are allocated: a small compressed body may declare
// an enormous image.

#include <cairomm/surface.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellquin::SiteIconImage {

inline constexpr int largestSide = 2048;

// Null when the bytes make no image, or one of zero width, or one larger
// than largestSide on a side.
Cairo::RefPtr<Cairo::ImageSurface> decode(std::string_view bytes);

// The surface as PNG bytes; none when it cannot be encoded. Every PNG the
// app makes is written here, through Cairo itself: cairomm 1.16 frees its
// stream callback twice when one surface is written a second time.
std::optional<std::string> png(const Cairo::RefPtr<Cairo::ImageSurface>& image);

} // namespace vellquin::SiteIconImage
