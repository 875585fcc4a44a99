// Filter lists as the build reads them, over arbitrary bytes: every rule the
// converter gives is a trigger with a filter and an action with a type, the
// cap holds, and the result writes as JSON.
#include "Blocking/FilterListConverter.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    FilterListConverter converter(64);
    converter.add(text);
    const nlohmann::json rules = converter.rules();
    if (!rules.is_array()) abort();
    std::size_t blocking = 0;
    for (const auto& rule : rules) {
        if (!rule.contains("trigger") || !rule["trigger"].is_object() || !rule["trigger"].contains("url-filter"))
            abort();
        if (!rule.contains("action") || !rule["action"].contains("type") || !rule["action"]["type"].is_string())
            abort();
        if (rule["action"]["type"] == "block") ++blocking;
    }
    if (blocking > 64) abort();
    (void)rules.dump();
    return 0;
}
