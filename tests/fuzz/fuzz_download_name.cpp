// A download's suggested name over arbitrary bytes: the name it lands
// under, and every numbered form of it, is one component a folder can
// hold, and no two counters give the same name (the search for a free name
// always moves on).
#include "Support/DownloadName.hpp"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

using namespace vellquin;

namespace {

void check(const std::string& name) {
    if (name.empty() || name.size() > DownloadName::maxBytes) abort();
    if (name == "." || name == "..") abort();
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = DownloadName::base(std::string_view(reinterpret_cast<const char*>(data), size));
    check(name);
    std::set<std::string> numbered;
    for (unsigned counter : {2u, 3u, 10u, 4294967295u}) {
        const std::string next = DownloadName::numbered(name, counter);
        check(next);
        if (!numbered.insert(next).second) abort();
    }
    return 0;
}
