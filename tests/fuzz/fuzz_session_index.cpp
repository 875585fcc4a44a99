// "sessions.json" over arbitrary bytes, and the older accounts a library
// file carried: each reader either fails with a DecodingError or gives
// accounts that write and read back to themselves.
#include "Library/SessionIndex.hpp"
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Json document;
    try {
        document = JSONReader::parse(bytes);
    } catch (const DecodingError&) {
        return 0;
    }
    try {
        const SessionIndex index = JSONReader(document).as<SessionIndex>();
        const std::string written = JSONWriter::pretty(index.toJSON());
        Json again = JSONReader::parse(written);
        if (!(JSONReader(again).as<SessionIndex>() == index)) abort();
        if (JSONWriter::pretty(again) != written) abort();
    } catch (const DecodingError&) {
    }
    try {
        const SessionIndex::Legacy legacy = JSONReader(document).as<SessionIndex::Legacy>();
        if (legacy.sessions) {
            const SessionIndex index(*legacy.sessions);
            Json again = JSONReader::parse(JSONWriter::pretty(index.toJSON()));
            if (!(JSONReader(again).as<SessionIndex>() == index)) abort();
        }
    } catch (const DecodingError&) {
    }
    return 0;
}
