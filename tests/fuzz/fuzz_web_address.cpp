// Typed or pasted text and fetched HTML over arbitrary bytes: normalising,
// reading a page title, matching app links and reading deep links never
// crash, and every app link made holds no raw blank or control character.
#include "Links/AppLinks.hpp"
#include "Links/AppleShortcutLink.hpp"
#include "Links/DeepLinkTemplate.hpp"
#include "Links/WebAddress.hpp"
#include "Support/Unicode.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vellquin;

namespace {

const AppLinks::Hints hints{{{"T0ACME", "Acme", "acme"}}};

void checkAppLink(const URL& url) {
    auto matched = AppLinks::match(url, hints);
    if (!matched) return;
    if (const URL* link = matched->match.linkURL()) {
        for (unsigned char c : link->text())
            if (c <= 0x20 || c == 0x7F) abort();
        (void)AppLinks::suggestedName(*link, *matched->rule, hints);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto title = WebAddress::title(text, 60)) {
        if (title->empty() || Unicode::characterCount(*title) > 61) abort();
    }
    if (auto url = WebAddress::normalize(text)) {
        (void)WebAddress::suggestedName(*url);
        checkAppLink(*url);
    }
    if (auto url = URL::parse(text)) {
        checkAppLink(*url);
        (void)AppleShortcutLink::name(*url);
    }
    if (auto reading = DeepLinkTemplate::reading(text)) {
        (void)DeepLinkTemplate::filled(reading->linkTemplate.address, reading->blanks);
    }
    return 0;
}
