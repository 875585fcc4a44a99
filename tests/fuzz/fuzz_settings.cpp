// The preferences file over arbitrary bytes: every entry either is not
// understood or reads to a value that is stored and reads back the same;
// data entries are read as the hot keys kept there, which either hold no
// combo or one that is named and written back to itself.
#include "Keys/HotKeyCombo.hpp"
#include "Storage/PreferencesFile.hpp"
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
    if (!document.is_object()) return 0;
    for (const auto& [key, entry] : document.items()) {
        const std::optional<PreferenceValue> value = PreferencesFile::read(entry);
        if (!value) continue;
        const Json stored = JSONReader::parse(JSONWriter::pretty(PreferencesFile::entry(*value)));
        if (PreferencesFile::read(stored) != value) abort();
        const Bytes* kept = std::get_if<Bytes>(&*value);
        if (!kept) continue;
        const std::optional<HotKeyCombo> combo = HotKeyCombo::fromData(*kept);
        if (!combo) continue;
        (void)combo->display();
        (void)combo->x11Modifiers();
        const std::string text = JSONWriter::line(combo->toJSON());
        if (HotKeyCombo::fromData(Bytes(text.begin(), text.end())) != combo) abort();
    }
    return 0;
}
