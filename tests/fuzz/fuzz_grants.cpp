// "grants.json" over arbitrary bytes: the reader either gives an index that
// writes and reads back to itself, or fails with a DecodingError.
#include "Storage/RootGrantIndex.hpp"
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        Json document = JSONReader::parse(bytes);
        RootGrantIndex index = JSONReader(document).as<RootGrantIndex>();
        std::string written = JSONWriter::pretty(index.toJSON());
        Json again = JSONReader::parse(written);
        if (JSONReader(again).as<RootGrantIndex>() != index) abort();
        if (JSONWriter::pretty(again) != written) abort();
    } catch (const DecodingError&) {
    }
    return 0;
}
