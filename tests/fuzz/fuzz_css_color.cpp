// Colour texts from web pages over arbitrary bytes: a parse either gives
// nothing or a colour with finite channels whose darkness can be asked.
#include "Support/CSSColor.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto color = CSSColor::parse(text)) {
        for (double channel : {color->red, color->green, color->blue, color->alpha})
            if (!std::isfinite(channel)) abort();
        (void)color->isDark();
    }
    return 0;
}
