// The rule file's kept digest in the blocking lists' cache over arbitrary
// bytes: reading never throws, a digest it finds is 64 lower-case hex
// digits, written and read back the same, and no other file's stamp finds it.
#include "Blocking/CompiledRulesCache.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CompiledRulesCache::FileStamp stamp{"/usr/share/vellquin/AdBlock/adblock-rules.json",
                                              2049, 1234567, 13421772, 1765700000123456789, 1765700000123456789};
    if (auto digest = CompiledRulesCache::digestIn(bytes, stamp)) {
        if (digest->size() != 64) abort();
        for (char c : *digest) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) abort();
        }
        if (CompiledRulesCache::digestIn(CompiledRulesCache::digestRecord(stamp, *digest), stamp) != digest) abort();
        CompiledRulesCache::FileStamp other = stamp;
        other.inode += 1;
        if (CompiledRulesCache::digestIn(bytes, other)) abort();
    }
    return 0;
}
