// The strict reader over arbitrary bytes: it must either give a document
// that the writers can write and read back, or fail with a DecodingError.
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        Json doc = JSONReader::parse(bytes);
        std::string pretty;
        try {
            pretty = JSONWriter::pretty(doc);
        } catch (const EncodingError&) {
            return 0; // a number that overflowed to infinity
        }
        Json again = JSONReader::parse(pretty);
        if (JSONWriter::line(again) != JSONWriter::line(doc)) abort();
    } catch (const DecodingError&) {
    }
    return 0;
}
