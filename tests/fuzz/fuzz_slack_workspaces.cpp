// The chat app's state file over arbitrary bytes: parsing never fails, every
// workspace has a team identifier, and each one writes and reads back.
#include "Links/SlackWorkspaces.hpp"
#include "Support/JSONWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const SlackWorkspace& workspace : SlackWorkspaces::parse(bytes)) {
        if (!workspace.id.starts_with('T')) abort();
        Json again = JSONReader::parse(JSONWriter::pretty(toJSON(workspace)));
        if (!(JSONReader(again).as<SlackWorkspace>() == workspace)) abort();
    }
    return 0;
}
