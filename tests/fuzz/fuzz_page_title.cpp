// A fetched page body over arbitrary bytes: decoding never crashes and
// always gives UTF-8, and a title is never empty, never longer than the
// limit and its ellipsis, and always UTF-8.
#include "Browsing/PageTitleReader.hpp"
#include "Support/Unicode.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    if (!UTF8::isValid(PageTitleReader::decode(body.substr(0, 4096)))) abort();
    if (auto title = PageTitleReader::title(body)) {
        if (title->empty() || !UTF8::isValid(*title)) abort();
        if (Unicode::characterCount(*title) > PageTitleReader::titleLimit + 1) abort();
    }
    return 0;
}
