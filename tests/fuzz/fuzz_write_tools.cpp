// A write tool's arguments from an assistant against a small library
// (FuzzContext.hpp): the first byte picks the tool, the rest are its
// arguments. Every call either refuses with a ToolError or gives a review
// whose answer, under every outcome, is JSON that reads back to itself.
#include "FuzzContext.hpp"
#include "Support/JSONReader.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Write/WriteTools.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string>& names = WriteTools::names();
    const std::size_t pick = data[0] % names.size();
    ToolProtocol::Arguments arguments;
    if (size > 1 || data[0] >= 128) arguments = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<WriteTools::Called> called;
    try {
        called = WriteTools::call(names[pick], arguments, fuzzing::context(), "fuzz");
    } catch (const ToolError&) {
        return 0;
    }
    for (WriteTools::Outcome outcome : {WriteTools::Outcome::waiting, WriteTools::Outcome::applied,
                                        WriteTools::Outcome::declined}) {
        const WriteTools::Answer answer = WriteTools::answer(called->proposal, called->review, outcome, {"left out"});
        const std::string text = answer.encoded();
        if (!(JSONReader(JSONReader::parse(text)).as<WriteTools::Answer>() == answer)) abort();
    }
    return 0;
}
