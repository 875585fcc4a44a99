// The plist argument of create_apple_shortcut over arbitrary text: it is
// either taken unchanged as a Shortcut or refused with a ToolError.
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Common/ToolError.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string plist(reinterpret_cast<const char*>(data), size);
    try {
        if (ServerTools::shortcutFile({"fuzz", std::nullopt, plist}) != plist) abort();
    } catch (const ToolError&) {
    }
    return 0;
}
