// "bars.json" over arbitrary bytes: the reader either fails with a
// DecodingError or gives an index that writes and reads back to itself;
// its file names are judged without touching the disk, and a fresh file
// name is one no bar uses.
#include "Library/BarIndex.hpp"
#include "Storage/LibraryFiles.hpp"
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BarIndex index;
    try {
        Json document = JSONReader::parse(bytes);
        index = JSONReader(document).as<BarIndex>();
    } catch (const DecodingError&) {
        return 0;
    }
    const std::string written = JSONWriter::pretty(index.toJSON());
    Json again = JSONReader::parse(written);
    if (!(JSONReader(again).as<BarIndex>() == index)) abort();
    if (JSONWriter::pretty(again) != written) abort();

    if (index.bars.empty()) return 0;
    (void)index.active();
    for (const Bar& bar : index.bars) {
        if (LibraryFiles::isUsable(index.bars, bar) && !LibraryFiles::isSystemName(bar.file)) abort();
    }
    const std::string fresh = index.unusedFileName();
    if (!LibraryFiles::isSystemName(fresh)) abort();
    for (const Bar& bar : index.bars) {
        if (bar.file == fresh) abort();
    }
    return 0;
}
