// A web page's first bytes as the icon discovery reads them: the text
// decodes whatever the bytes, and every icon address found has a scheme
// that begins with "http" (the loader takes http and https alone).
#include "Links/SiteIconLinks.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const URL page = *URL::parse("https://site.test/dir/page.html");
    const std::string text = SiteIconLinks::pageText(bytes);
    for (const URL& link : SiteIconLinks::iconLinks(text, page)) {
        const std::optional<std::string> scheme = link.schemeLowercased();
        if (!scheme || !scheme->starts_with("http")) abort();
    }
    (void)SiteIconLinks::attribute("href", bytes);
    return 0;
}
