// A library file over arbitrary bytes: it either fails with a DecodingError,
// or reads to a library that is written and reads back to an equal value.
// The store's reader (straight from the parser's events where it can) gives
// the tree reader's library or its failure, word for word.
// What is read is repaired as the store does: afterwards nothing is left to
// repair, and every walk of the unrepaired tree ends.
#include "Library/Library.hpp"
#include "Support/JSONWriter.hpp"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

using namespace vellquin;

namespace {

// A private page keeps no last address once written.
void forgetPrivateAddresses(std::vector<Shortcut>& shortcuts) {
    for (Shortcut& shortcut : shortcuts) {
        if (URLTarget* web = shortcut.target.urlTarget(); web && web->isPrivate) web->lastVisitedURL.reset();
        if (GroupTarget* group = shortcut.target.groupTarget()) forgetPrivateAddresses(group->members);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<Library> fromStore;
    std::string storeFailure;
    try {
        fromStore = JSONReader::decode<Library>(bytes);
    } catch (const DecodingError& error) {
        storeFailure = error.what();
    }
    Library library;
    try {
        Json doc = JSONReader::parse(bytes);
        library = JSONReader(doc).as<Library>();
    } catch (const DecodingError& error) {
        if (fromStore || storeFailure != error.what()) abort();
        return 0;
    }
    if (!fromStore || !(*fromStore == library)) abort();
    // Written without an EncodingError, whatever was read.
    std::string written = JSONWriter::pretty(toJSON(library));
    Json again = JSONReader::parse(written);
    Library back = JSONReader(again).as<Library>();
    forgetPrivateAddresses(library.shortcuts);
    if (!(back == library)) abort();

    std::unordered_set<ID<Shortcut>> groups;
    for (const Shortcut& shortcut : library.allShortcuts()) {
        if (library.depth(shortcut.id) < 0) abort();
        if (shortcut.isGroup()) groups.insert(shortcut.id);
    }
    if (library.outline(groups).size() != library.allShortcuts().size()) abort();
    Library repaired = library;
    repaired.repair({});
    if (!repaired.validate({}).empty()) abort();
    return 0;
}
