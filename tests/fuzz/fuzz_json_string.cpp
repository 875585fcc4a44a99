// The writers' strings over arbitrary bytes (page titles, paths and names
// carry any): each must be the JSON library's own writing of the text made
// valid UTF-8, with "/" escaped by pretty() alone, whatever the length and
// wherever a character falls against the writer's chunks.
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/Unicode.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string expected = Json(UTF8::makeValid(text)).dump();
    if (JSONWriter::line(Json(text)) != expected) abort();
    if (JSONWriter::lineString(text) != expected) abort();
    for (std::size_t at = expected.find('/'); at != std::string::npos; at = expected.find('/', at + 2)) {
        expected.insert(at, 1, '\\');
    }
    if (JSONWriter::pretty(Json(text)) != expected) abort();
    return 0;
}
