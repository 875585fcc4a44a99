// Tool arguments from an assistant against a small library (FuzzContext.hpp):
// the first byte picks a read or action tool, the rest are its arguments.
// Every call must answer JSON or refuse with a ToolError; nothing else may
// escape. A context keeping answers must answer the same bytes, twice.
#include "FuzzContext.hpp"
#include "Support/JSONReader.hpp"
#include "Tools/Action/ActionTools.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolError.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string>& read = ReadTools::names();
    const std::vector<std::string>& actions = ActionTools::names();
    const std::size_t pick = data[0] % (read.size() + actions.size() + 1);
    ToolProtocol::Arguments arguments;
    if (size > 1 || data[0] >= 128) arguments = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (pick < read.size()) {
            std::string answer = ReadTools::call(read[pick], arguments, fuzzing::context());
            if (!JSONReader::parse(answer).is_object()) abort();
            static const ToolContext keeping = [] {
                ToolContext context = fuzzing::context();
                context.answers = std::make_shared<AnswerCache>();
                return context;
            }();
            for (int call = 0; call < 2; ++call) {
                if (ReadTools::call(read[pick], arguments, keeping) != answer) abort();
            }
        } else if (pick < read.size() + actions.size()) {
            ActionTools::parse(actions[pick - read.size()], arguments, fuzzing::context());
        } else {
            ReadTools::call("no_such_tool", arguments, fuzzing::context());
            abort();
        }
    } catch (const ToolError&) {
    }
    return 0;
}
