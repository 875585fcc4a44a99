// A site's icon or an override's picture over arbitrary bytes, as the
// network hands it over: decoding either refuses it or gives a surface of
// a size the app takes, which is written as PNG and decodes again to the
// same size.
#include "Features/Icons/SiteIconImage.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto image = SiteIconImage::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!image) return 0;
    const int width = image->get_width(), height = image->get_height();
    if (width <= 0 || height <= 0 || width > SiteIconImage::largestSide || height > SiteIconImage::largestSide) abort();
    const std::optional<std::string> png = SiteIconImage::png(image);
    if (!png) abort();
    const auto again = SiteIconImage::decode(*png);
    if (!again || again->get_width() != width || again->get_height() != height) abort();
    return 0;
}
