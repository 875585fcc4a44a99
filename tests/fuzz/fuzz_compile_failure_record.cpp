// The record of a failed compilation in the blocking lists' cache over
// arbitrary bytes: reading never throws, and a failure it finds is written
// and read back the same.
#include "Blocking/CompiledRulesCache.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CompiledRulesCache::Form form{"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08", "2.50.1"};
    if (auto error = CompiledRulesCache::failureIn(bytes, form)) {
        if (CompiledRulesCache::failureIn(CompiledRulesCache::record(form, *error), form) != error) abort();
        const CompiledRulesCache::Form other{form.rulesDigest, "2.52.0"};
        if (CompiledRulesCache::failureIn(bytes, other)) abort();
    }
    return 0;
}
